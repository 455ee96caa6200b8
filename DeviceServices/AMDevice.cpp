/*
 * Wraps one platform device handle behind a recursive mutex so that worker threads can share it.
 * deviceFrom probes the handle with a single connect and disconnect, then caches identity values.
 * Each value read goes through valueLocked, which opens a connection and session only when none is
 * open and closes only what it opened. checkStatus is the single place where a platform status
 * becomes lasterror_, the passcode mark or the cached problem_. After forgetDevice clears device_,
 * every connect or session call is fed the gone status instead of reaching the platform.
 */
#include "AMDevice.h"

#include "LogManager.h"

using namespace MobileDeviceStatus;

std::shared_ptr<AMDevice> AMDevice::deviceFrom(const AMDeviceRef &handle)
{
    std::shared_ptr<AMDevice> d(new AMDevice(handle));
    if (!d->deviceConnect()) {
        LogManager::singleton().writeWarnLog(QString::asprintf("Failed to create AMDevice: %s", d->lasterror().toUtf8().constData()));
        // Clearing the handle before the last owner drops makes the destructor's
        // applicationWillTerminate return at once, so a device that never connected gets no
        // session or disconnect calls.
        d->device_.reset();
        return nullptr;
    }
    // The connection was only a probe; dropping it lets each later read see connected_ false and
    // open and close a connection of its own.
    d->deviceDisconnect();
    // Each read opens and closes its own connection and session; on a
    // locked device they all fail and the device is marked.
    d->deviceName_ = d->deviceValueForKey(QStringLiteral("DeviceName")).toString();
    // A device that broke its protocol fails every call: nothing more to read.
    if (!d->problem().isEmpty())
        return d;
    d->udid_ = d->deviceValueForKey(QStringLiteral("UniqueDeviceID")).toString();
    d->productType_ = d->deviceValueForKey(QStringLiteral("ProductType")).toString();
    d->deviceClass_ = d->deviceValueForKey(QStringLiteral("DeviceClass")).toString();
    d->productVersion_ = d->deviceValueForKey(QStringLiteral("ProductVersion")).toString();
    d->serialNumber_ = d->deviceValueForKey(QStringLiteral("SerialNumber")).toString();
    // Capacity comes from the disk-usage domain and is kept as the raw variant, without conversion
    // to a number.
    d->totalDiskCapacity_ =
        d->deviceValueForKey(QStringLiteral("TotalDiskCapacity"), QStringLiteral("com.apple.disk_usage"));
    return d;
}

AMDevice::~AMDevice() { applicationWillTerminate(); }

bool AMDevice::checkStatus(std::uint32_t status, const char *call)
{
    // The mutex is recursive because every *Locked helper calls this while its caller already
    // holds the lock.
    std::lock_guard lock(mutex_);
    if (status == kSuccess) {
        lasterror_.clear();
        return true;
    }
    // For example, status 255 from the connect call leaves "AMDeviceConnect failed: ff".
    const QString hex = QString::number(status, 16);
    if (needsPersonOnDevice(status)) {
        isNeedInputPassCode_ = true;
        needInputStatus_ = status;
    }
    // Only the first fault is kept, and it is read while the handle still exists, so problem() can
    // still report it after forgetDevice.
    if (isDeviceFault(status) && problem_.isEmpty())
        problem_ = AMDeviceCopyProblem(device_);
    lasterror_ = QStringLiteral("%1 failed: %2").arg(QString::fromLatin1(call), hex);
    return false;
}

bool AMDevice::connectLocked()
{
    // A forgotten device goes through checkStatus with the gone status, so lasterror_ and the
    // fault check are updated as for a real failure.
    if (!device_)
        return checkStatus(kDeviceGone, "AMDeviceConnect");
    if (!checkStatus(AMDeviceConnect(device_), "AMDeviceConnect"))
        return false;
    connected_ = true;
    lasterror_.clear();
    return true;
}

bool AMDevice::disconnectLocked()
{
    const bool ok = device_ ? checkStatus(AMDeviceDisconnect(device_), "AMDeviceDisconnect")
                            : checkStatus(kDeviceGone, "AMDeviceDisconnect");
    if (ok)
        connected_ = false;
    return ok;
}

bool AMDevice::startSessionLocked()
{
    const bool ok = device_ ? checkStatus(AMDeviceStartSession(device_), "AMDeviceStartSession")
                            : checkStatus(kDeviceGone, "AMDeviceStartSession");
    if (ok)
        insession_ = true;
    return ok;
}

bool AMDevice::stopSessionLocked()
{
    const bool ok = device_ ? checkStatus(AMDeviceStopSession(device_), "AMDeviceStopSession")
                            : checkStatus(kDeviceGone, "AMDeviceStopSession");
    if (ok)
        insession_ = false;
    return ok;
}

bool AMDevice::deviceConnect()
{
    std::lock_guard lock(mutex_);
    return connectLocked();
}
bool AMDevice::deviceDisconnect()
{
    std::lock_guard lock(mutex_);
    return disconnectLocked();
}
bool AMDevice::startSession()
{
    std::lock_guard lock(mutex_);
    return startSessionLocked();
}
bool AMDevice::stopSession()
{
    std::lock_guard lock(mutex_);
    return stopSessionLocked();
}

QVariant AMDevice::valueLocked(const QString &key, const QString &domain)
{
    // opened records whether this call made the connection, so a connection the caller already
    // holds is left open.
    bool opened = false;
    if (!connected_) {
        if (!connectLocked())
            return {};
        opened = true;
    }
    QVariant value;
    // A session the caller already started is reused and not stopped here; otherwise one is opened
    // just for this single read.
    if (insession_) {
        value = AMDeviceCopyValue(device_, domain, key);
    } else if (startSessionLocked()) {
        value = AMDeviceCopyValue(device_, domain, key);
        stopSessionLocked();
    }
    if (opened)
        disconnectLocked();
    return value;
}

QVariant AMDevice::deviceValueForKey(const QString &key, const QString &domain)
{
    std::lock_guard lock(mutex_);
    return valueLocked(key, domain);
}

QVariantMap AMDevice::allDeviceValuesForDomain(const QString &domain)
{
    // An empty key asks for the whole domain; a reply that is not a map becomes an empty map.
    return deviceValueForKey(QString(), domain).toMap();
}

QVariantMap AMDevice::getDeviceInfo()
{
    std::lock_guard lock(mutex_);
    QVariantMap info;
    // These flags restore the prior state: only a connection or session opened here is closed at
    // the end.
    bool connectedHere = false, sessionHere = false;
    if (!connected_) {
        if (!connectLocked())
            return info;
        connectedHere = true;
    }
    if (!insession_) {
        if (!startSessionLocked()) {
            if (connectedHere)
                disconnectLocked();
            return info;
        }
        sessionHere = true;
    }
    auto put = [&](const QString &name, const QVariant &value) {
        if (value.isValid())
            info.insert(name, value);
    };
    auto value = [&](const char *key) { return AMDeviceCopyValue(device_, QString(), QString::fromLatin1(key)); };
    // The name comes from the cache filled by deviceFrom, not from the device; a null name adds no
    // entry because put skips invalid values.
    put(QStringLiteral("DeviceName"), deviceName_.isNull() ? QVariant() : QVariant(deviceName_));
    put(QStringLiteral("AirSync"),
        AMDeviceCopyValue(device_, QStringLiteral("com.apple.mobile.iTunes"), QStringLiteral("SupportsAirTraffic")));
    for (const char *key : {"ProductVersion", "DeviceClass", "FirmwareVersion", "SerialNumber"})
        put(QString::fromLatin1(key), value(key));
    const QVariant udid = value("UniqueDeviceID");
    if (udid.isValid()) {
        // The first 16 characters, upper case (all of a shorter identifier).
        put(QStringLiteral("FirewireID"), udid.toString().left(16).toUpper());
        put(QStringLiteral("SerialNumberForHashing"), udid);
    }
    for (const char *key : {"ProductType", "PhoneNumber", "UniqueDeviceID", "DeviceColor", "ActivationState",
                            "BluetoothAddress", "RegionInfo", "SIMStatus", "TimeZone", "TimeZoneOffsetFromUTC",
                            "WiFiAddress"})
        put(QString::fromLatin1(key), value(key));
    // The session is stopped before the connection is closed, the reverse of the order in which
    // they were opened.
    if (sessionHere)
        stopSessionLocked();
    if (connectedHere)
        disconnectLocked();
    return info;
}

AMServiceRef AMDevice::newServiceHandle(const QString &serviceName)
{
    std::lock_guard lock(mutex_);
    // Unlike valueLocked, this always connects and starts its own session, whatever was open
    // before.
    if (!connectLocked())
        return nullptr;
    AMServiceRef service;
    if (startSessionLocked()) {
        const std::uint32_t status = AMDeviceStartService(device_, serviceName, &service);
        if (status != kSuccess) {
            // The raw status is logged split into three bit fields, then recorded through
            // checkStatus, which sets lasterror_ and any mark.
            LogManager::singleton().writeWarnLog(QString::asprintf("AMDeviceStartService failed: %#x,%#x,%#x", status >> 26, (status >> 14) & 0xfff,
                         status & 0x3fff));
            checkStatus(status, "AMDeviceStartService");
        }
        // The session and connection are closed right after the service starts; the service handle
        // is kept and returned.
        stopSessionLocked();
    }
    disconnectLocked();
    return service;
}

AFCConnectionRef AMDevice::newFileService(const QString &serviceName)
{
    const AMServiceRef service = newServiceHandle(serviceName);
    AFCConnectionRef afc;
    // AFCConnectionOpen is tried only when a service handle came back; whatever it leaves in afc
    // is returned.
    if (service)
        AFCConnectionOpen(service, 0, &afc);
    return afc;
}

bool AMDevice::isDevice(const AMDeviceRef &handle) const
{
    std::lock_guard lock(mutex_);
    // A null stored handle never matches, so a forgotten device is not found even by a null
    // handle.
    return device_ && device_ == handle;
}

void AMDevice::forgetDevice()
{
    std::lock_guard lock(mutex_);
    device_.reset();
}

void AMDevice::applicationWillTerminate()
{
    std::lock_guard lock(mutex_);
    if (!device_)
        return;
    // The session is stopped before the connection is dropped.
    if (insession_)
        stopSessionLocked();
    if (connected_)
        disconnectLocked();
}

QString AMDevice::problem() const
{
    std::lock_guard lock(mutex_);
    // With no cached fault the device is asked live; after forgetDevice only the cached text,
    // possibly empty, is returned.
    if (problem_.isEmpty() && device_)
        return AMDeviceCopyProblem(device_);
    return problem_;
}

QString AMDevice::lasterror() const
{
    std::lock_guard lock(mutex_);
    return lasterror_;
}

bool AMDevice::isNeedInputPassCode() const
{
    std::lock_guard lock(mutex_);
    return isNeedInputPassCode_;
}

bool AMDevice::acceptsWrites() const
{
    std::lock_guard lock(mutex_);
    return AMDeviceAcceptsWrites(device_);
}

bool AMDevice::isRealDevice() const
{
    std::lock_guard lock(mutex_);
    return AMDeviceIsReal(device_);
}

std::uint32_t AMDevice::needInputStatus() const
{
    std::lock_guard lock(mutex_);
    return needInputStatus_;
}
