/*
 * Builds a device record by reading its device information and making its working folder, and
 * guards the record's registry key with a mutex so it can be read and set from different threads.
 */
#include "DeviceRecord.h"

#include "LogManager.h"

// Members initialise in declaration order, so the details read the handle after it is moved in,
// and the folder reads the serial number from those details.
DeviceRecord::DeviceRecord(std::shared_ptr<AMDevice> device)
    : _deviceHandle(std::move(device)), _deviceInfo(std::make_unique<DeviceDetails>(_deviceHandle)),
      workFolder_(std::make_unique<DeviceWorkFolder>(this, _deviceInfo->serialNumber())), logHandle(&LogManager::singleton())
{
}

QString DeviceRecord::uniqueKey() const
{
    std::lock_guard lock(keyMutex_);
    return _uniqueKey;
}

void DeviceRecord::setUniqueKey(const QString &key)
{
    std::lock_guard lock(keyMutex_);
    _uniqueKey = key;
}

int DeviceRecord::pictureKind(const std::shared_ptr<DeviceRecord> &record)
{
    const QString type = record ? record->deviceInfo()->productType() : QString();
    if (type.contains(QLatin1String("iPad")))
        return 4;
    if (type.contains(QLatin1String("iPhone")))
        return 3;
    if (type.contains(QLatin1String("iPod")))
        return 2;
    return 3;
}
