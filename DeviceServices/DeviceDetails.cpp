/*
 * Gathers a device's details once at construction: whether the root file service opens, and the
 * text fields of AMDevice::getDeviceInfo, including the family code looked up from the product
 * type. Disk and battery figures are instead read from the device on every call. Each reading is
 * stored into an atomic field, so the latest value can be read from other threads. The root
 * directory connection is owned here and closed when it is replaced or when the object is
 * destroyed.
 */
#include "DeviceDetails.h"


namespace {

const QString kDiskUsage = QStringLiteral("com.apple.disk_usage");
const QString kBattery = QStringLiteral("com.apple.mobile.battery");

// Product types per family code; a row lists at most four types (the
// unused slots are null).
struct FamilyRow {
    int code;
    const char *text;
    // Rows are searched in order; the final code-0 row has no types and is matched only by
    // familyString.
    const char *productTypes[4];
};

const FamilyRow kFamilyTable[] = {
    {1001, "iPod_Touch_1", {"iPod1,1"}},
    {1002, "iPod_Touch_2", {"iPod2,1"}},
    {1003, "iPod_Touch_3", {"iPod3,1"}},
    {1004, "iPod_Touch_4", {"iPod4,1"}},
    {1005, "iPod_Touch_5", {"iPod5,1"}},
    {2001, "iPhone", {"iPhone1,1"}},
    {2002, "iPhone_3G", {"iPhone1,2"}},
    {2003, "iPhone_3GS", {"iPhone2,1"}},
    {2004, "iPhone_4", {"iPhone3,1", "iPhone3,2", "iPhone3,3"}},
    {2005, "iPhone_4S", {"iPhone4,1"}},
    {2006, "iPhone_5", {"iPhone5,1", "iPhone5,2"}},
    {2007, "iPhone_5C", {"iPhone5,3", "iPhone5,4"}},
    {2008, "iPhone_5S", {"iPhone6,1", "iPhone6,2"}},
    {2009, "iPhone_6", {"iPhone7,2"}},
    {2010, "iPhone_6_Plus", {"iPhone7,1"}},
    {3001, "iPad_1", {"iPad1,1"}},
    {3002, "iPad_2", {"iPad2,1", "iPad2,2", "iPad2,3", "iPad2,4"}},
    {3003, "The_New_iPad", {"iPad3,1", "iPad3,2", "iPad3,3"}},
    {3004, "iPad_4", {"iPad3,4"}},
    {3005, "iPad_Air", {"iPad4,1", "iPad4,2", "iPad4,3"}},
    {3006, "iPad_Air2", {"iPad5,3", "iPad5,4"}},
    {4001, "iPad_mini", {"iPad2,5", "iPad2,6", "iPad2,7"}},
    {4002, "iPad_mini_2", {"iPad4,4", "iPad4,5"}},
    {4003, "iPad_mini_3", {"iPad4,7", "iPad4,8", "iPad4,9"}},
    {0, "iPod_Unknown", {}},
};

// A 64-bit number from a device value; 0 for a missing or non-numeric one.
qint64 toBytes(const QVariant &value)
{
    bool ok = false;
    const qint64 n = value.toLongLong(&ok);
    // For example, "abc" or an invalid variant gives 0, and "1024" gives 1024.
    return ok ? n : 0;
}

} // namespace

DeviceDetails::DeviceDetails(std::shared_ptr<AMDevice> device) : _device(std::move(device))
{
    // With no device nothing is opened or read, and every field keeps its default.
    if (!_device)
        return;
    // Only a jailbroken device offers the root file service.
    _rootDir = AFCRootDirectory::open(_device);
    _isJailbreak = _rootDir != nullptr;
    _isIOSDevice = true;

    deviceBaseInfo = _device->getDeviceInfo();
    // A key missing from the info map becomes a null string rather than the text of an invalid
    // variant.
    auto text = [&](const char *key) {
        const QVariant v = deviceBaseInfo.value(QString::fromLatin1(key));
        return v.isValid() ? v.toString() : QString();
    };
    _airSync = deviceBaseInfo.value(QStringLiteral("AirSync")).toBool();
    _deviceName = text("DeviceName");
    _productVersion = text("ProductVersion");
    _deviceClass = text("DeviceClass");
    _firmwareVersion = text("FirmwareVersion");
    _serialNumber = text("SerialNumber");
    _firewireID = text("FirewireID");
    _serialNumberForHashing = text("SerialNumberForHashing");
    _productType = text("ProductType");
    _phoneNumber = text("PhoneNumber");
    _uniqueChipID = text("UniqueDeviceID");
    _deviceColor = text("DeviceColor");
    _activationState = text("ActivationState");
    _bluetoothAddress = text("BluetoothAddress");
    _regionInfo = text("RegionInfo");
    _simStatus = text("SIMStatus");
    _timeZone = text("TimeZone");
    // A missing offset reads as 0.
    _timeZoneOffsetFromUTC = deviceBaseInfo.value(QStringLiteral("TimeZoneOffsetFromUTC")).toInt();
    _wifiAddress = text("WiFiAddress");
    _family = familyOfProductType(_productType);
}

DeviceDetails::~DeviceDetails()
{
    if (_rootDir)
        _rootDir->close();
}

void DeviceDetails::setRootDir(std::unique_ptr<AFCDirectoryAccess> rootDir)
{
    // The previous root connection is closed before it is replaced, so two connections are never
    // held at once.
    if (_rootDir)
        _rootDir->close();
    _rootDir = std::move(rootDir);
}

int DeviceDetails::familyOfProductType(const QString &productType)
{
    for (const FamilyRow &row : kFamilyTable) {
        for (const char *type : row.productTypes) {
            // Unused slots are null and skipped; for example "iPhone5,3" returns 2007, and a type
            // in no row falls through to 0.
            if (type && productType == QLatin1String(type))
                return row.code;
        }
    }
    return 0;
}

QString DeviceDetails::familyString(int family)
{
    for (const FamilyRow &row : kFamilyTable) {
        // Code 0 matches the last row and gives "iPod_Unknown"; a code in no row, such as 9999,
        // gives "Unknown".
        if (row.code == family)
            return QString::fromLatin1(row.text);
    }
    return QStringLiteral("Unknown");
}

bool DeviceDetails::refreshDiskUsage()
{
    if (!_device)
        return false;
    // True only when the device answers the calculate request with exactly this text; any other
    // reply, or none, gives false.
    return _device->deviceValueForKey(QStringLiteral("CalculateDiskUsage"), kDiskUsage).toString() ==
           QLatin1String("OkilyDokily");
}

qint64 DeviceDetails::diskUsage(const char *key, std::atomic<qint64> &field)
{
    if (!_device)
        return 0;
    // The refresh result is ignored: the figure is read even when the recalculation was not
    // confirmed, so it may be an older one.
    refreshDiskUsage();
    const qint64 bytes = toBytes(_device->deviceValueForKey(QString::fromLatin1(key), kDiskUsage));
    // Each call goes to the device and overwrites the cached field, so the field holds the last
    // value read.
    field.store(bytes);
    return bytes;
}

qint64 DeviceDetails::totalDataAvailable() { return diskUsage("TotalDataAvailable", _totalDataAvailable); }
qint64 DeviceDetails::totalDiskCapacity() { return diskUsage("TotalDiskCapacity", _totalDiskCapacity); }
// This reads the same key as totalDiskCapacity but stores it into a separate field.
qint64 DeviceDetails::totalSize() { return diskUsage("TotalDiskCapacity", _totalSize); }
qint64 DeviceDetails::totalDataCapacity() { return diskUsage("TotalDataCapacity", _totalDataCapacity); }
qint64 DeviceDetails::totalSystemAvailable() { return diskUsage("TotalSystemAvailable", _totalSystemAvailable); }
qint64 DeviceDetails::totalSystemCapacity() { return diskUsage("TotalSystemCapacity", _totalSystemCapacity); }
qint64 DeviceDetails::mobileApplicationUsage()
{
    return diskUsage("MobileApplicationUsage", _mobileApplicationUsage);
}

qint64 DeviceDetails::availableFreeSpace()
{
    // Never negative: a device with less than the reserve has no room.
    const qint64 free = std::max<qint64>(0, totalDataAvailable() - kFreeSpaceReserve);
    // For example, when totalDataAvailable is 100 bytes more than kFreeSpaceReserve the result is
    // 100, and any figure below the reserve gives 0.
    _availableFreeSpace.store(free);
    return free;
}

bool DeviceDetails::isBatteryCharging()
{
    // Without a device, or when the value is missing, this reads as not charging.
    const bool charging =
        _device && _device->deviceValueForKey(QStringLiteral("BatteryIsCharging"), kBattery).toBool();
    _isBarreyCharging.store(charging);
    return charging;
}

qint32 DeviceDetails::currentCapacity()
{
    const qint32 level =
        _device ? _device->deviceValueForKey(QStringLiteral("BatteryCurrentCapacity"), kBattery).toInt() : 0;
    _currentCapacity.store(level);
    return level;
}
