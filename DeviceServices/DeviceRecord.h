#pragma once

#include "AMDevice.h"
#include "DeviceDetails.h"
#include "DeviceWorkFolder.h"

#include <QString>

#include <memory>
#include <mutex>

class LogManager;

// The device record every part receives: the device object, the device
// information read when the record was made, the registry key (the serial
// number) and the working folder. Shared: a worker that still holds a record
// after the device left keeps it alive, and its device calls then fail.
class DeviceRecord {
public:
    // Reads the device information (which talks to the device several
    // times) and makes the working folder.
    explicit DeviceRecord(std::shared_ptr<AMDevice> device);
    DeviceRecord(const DeviceRecord &) = delete;
    DeviceRecord &operator=(const DeviceRecord &) = delete;

    const std::shared_ptr<AMDevice> &deviceHandle() const { return _deviceHandle; }
    DeviceDetails *deviceInfo() const { return _deviceInfo.get(); }
    DeviceWorkFolder *workFolder() const { return workFolder_.get(); }
    QString uniqueKey() const;
    void setUniqueKey(const QString &key);

    // The picture kind of a device in the feedback windows: 4 for an iPad, 3
    // for an iPhone, 2 for an iPod, 3 otherwise (a null record included).
    static int pictureKind(const std::shared_ptr<DeviceRecord> &record);

private:
    std::shared_ptr<AMDevice> _deviceHandle;
    std::unique_ptr<DeviceDetails> _deviceInfo;
    mutable std::mutex keyMutex_;
    QString _uniqueKey;
    std::unique_ptr<DeviceWorkFolder> workFolder_;
    LogManager *logHandle;
};

using DeviceRecordPtr = std::shared_ptr<DeviceRecord>;
