/*
 * Routes the whole device call set to one process-wide backend, which is held in an atomic
 * pointer. Device calls pass a null device on to kDeviceGone, and file calls pass a null
 * connection on to kAfcNotConnected. Everything else goes straight to the BackendDevice or
 * AfcConnection methods. Starting a service first tries a file service and then a channel service.
 * AFCConnectionOpen then either hands back the file connection that service already holds or asks
 * the channel to open one. Notifications wrap a plain function pointer and its context in a
 * backend callback.
 */
#include "MobileDevice.h"

#include <atomic>

using namespace MobileDeviceStatus;

namespace {
// Atomic, so setBackend and calls made on other threads read the pointer without a lock. It does
// not own the backend.
std::atomic<DeviceBackend *> gBackend{nullptr};
}

void MobileDevice::setBackend(DeviceBackend *backend) { gBackend.store(backend); }
DeviceBackend *MobileDevice::backend() { return gBackend.load(); }

// *subscription is cleared first, so every failure leaves 0. Unsubscribe refuses 0.
std::uint32_t AMDeviceNotificationSubscribe(AMDeviceNotificationCallback callback, unsigned, unsigned,
                                            void *context, AMDeviceNotificationRef *subscription)
{
    *subscription = 0;
    DeviceBackend *b = MobileDevice::backend();
    // Without a backend or a callback, the answer is kNotConnected rather than kDeviceGone.
    if (!b || !callback)
        return kNotConnected;
    *subscription = b->subscribe([callback, context](const std::shared_ptr<BackendDevice> &d,
                                                     DeviceBackend::Message m) {
        // The info holds the device's shared pointer, so the device stays alive for the length of
        // the callback.
        callback(AMDeviceNotificationInfo{d, int(m)}, context);
    });
    // The backend answering 0 for a subscription counts as a failure.
    return *subscription ? kSuccess : kNotConnected;
}

std::uint32_t AMDeviceNotificationUnsubscribe(AMDeviceNotificationRef subscription)
{
    DeviceBackend *b = MobileDevice::backend();
    if (!b || !subscription)
        return kNotConnected;
    b->unsubscribe(subscription);
    return kSuccess;
}

// No device answers 0, which counts as USB (only 2 means Wi-Fi).
int AMDeviceGetInterfaceType(const AMDeviceRef &device) { return device ? device->interfaceType() : 0; }
// BackendDevice accepts writes by default, but no device never does.
bool AMDeviceAcceptsWrites(const AMDeviceRef &device) { return device && device->acceptsWrites(); }
bool AMDeviceIsReal(const AMDeviceRef &device) { return device && device->isRealDevice(); }
QString AMDeviceCopyProblem(const AMDeviceRef &device) { return device ? device->problem() : QString(); }
void AMDeviceInterrupt(const AMDeviceRef &device)
{
    if (device)
        device->interrupt();
}
// A null device answers the same status as a device that has left.
std::uint32_t AMDeviceConnect(const AMDeviceRef &device) { return device ? device->connect() : kDeviceGone; }
std::uint32_t AMDeviceDisconnect(const AMDeviceRef &device) { return device ? device->disconnect() : kDeviceGone; }
std::uint32_t AMDeviceStartSession(const AMDeviceRef &device)
{
    return device ? device->startSession() : kDeviceGone;
}
std::uint32_t AMDeviceStopSession(const AMDeviceRef &device) { return device ? device->stopSession() : kDeviceGone; }

QVariant AMDeviceCopyValue(const AMDeviceRef &device, const QString &domain, const QString &key)
{
    return device ? device->copyValue(domain, key) : QVariant();
}

// *service is reset first, so every failure leaves it empty.
std::uint32_t AMDeviceStartService(const AMDeviceRef &device, const QString &name, AMServiceRef *service)
{
    service->reset();
    if (!device)
        return kDeviceGone;
    AFCConnectionRef afc;
    std::uint32_t status = device->startFileService(name, &afc);
    if (status == kSuccess) {
        *service = std::make_shared<AMDServiceHandle>(AMDServiceHandle{name, afc, nullptr});
        return kSuccess;
    }
    std::shared_ptr<ServiceChannel> channel;
    // The file service is tried first. Only when it fails is the same name tried as a channel
    // service.
    if (device->startChannelService(name, &channel) == kSuccess) {
        *service = std::make_shared<AMDServiceHandle>(AMDServiceHandle{name, nullptr, channel});
        return kSuccess;
    }
    // When both fail, the file service's status is reported. For example, kServiceNotFound from
    // startFileService reaches the caller even if the channel attempt failed differently.
    return status;
}

qint64 AMServiceSend(const AMServiceRef &service, const char *data, qint64 length)
{
    // A file-service handle has no channel, so sending or receiving on it answers -1.
    return service && service->channel ? service->channel->send(data, length) : -1;
}

qint64 AMServiceReceive(const AMServiceRef &service, char *buffer, qint64 length)
{
    return service && service->channel ? service->channel->receive(buffer, length) : -1;
}

// The timeout is ignored.
std::uint32_t AFCConnectionOpen(const AMServiceRef &service, unsigned, AFCConnectionRef *connection)
{
    connection->reset();
    if (!service)
        return kAfcNotConnected;
    // A file service's connection is shared and handed back as is, so every open of one handle
    // gives the same connection.
    if (service->fileService) {
        *connection = service->fileService;
        return kSuccess;
    }
    // A message service is asked to open a file connection over its channel.
    return service->channel ? service->channel->openFileService(connection) : kAfcNotConnected;
}

std::uint32_t AFCConnectionClose(AFCConnectionRef &connection)
{
    if (!connection)
        return kAfcNotConnected;
    // Only the caller's reference is dropped. The connection lives on while the service handle or
    // anyone else holds it.
    connection.reset();
    return kSuccess;
}

// Forwards the call to a live connection, or answers kAfcNotConnected for a null one.
#define SNAPVALE_AFC_CALL(conn, call) ((conn) ? (conn)->call : kAfcNotConnected)

std::uint32_t AFCFileInfoOpen(const AFCConnectionRef &c, const QString &path, QMap<QString, QString> *info)
{
    return SNAPVALE_AFC_CALL(c, fileInfo(path, info));
}
std::uint32_t AFCDeviceInfoOpen(const AFCConnectionRef &c, QMap<QString, QString> *info)
{
    return SNAPVALE_AFC_CALL(c, deviceInfo(info));
}
std::uint32_t AFCDirectoryRead(const AFCConnectionRef &c, const QString &path, QStringList *names)
{
    return SNAPVALE_AFC_CALL(c, readDirectory(path, names));
}
std::uint32_t AFCDirectoryCreate(const AFCConnectionRef &c, const QString &path)
{
    return SNAPVALE_AFC_CALL(c, makeDirectory(path));
}
std::uint32_t AFCRemovePath(const AFCConnectionRef &c, const QString &path)
{
    return SNAPVALE_AFC_CALL(c, removePath(path));
}
std::uint32_t AFCRenamePath(const AFCConnectionRef &c, const QString &from, const QString &to)
{
    return SNAPVALE_AFC_CALL(c, renamePath(from, to));
}
std::uint32_t AFCLinkPath(const AFCConnectionRef &c, std::uint64_t type, const QString &target, const QString &link)
{
    return SNAPVALE_AFC_CALL(c, linkPath(type, target, link));
}
std::uint32_t AFCFileRefOpen(const AFCConnectionRef &c, const QString &path, std::uint64_t mode, std::uint64_t *ref)
{
    *ref = 0;
    // The ref is zeroed before the call, so a failed open leaves no earlier value behind.
    return SNAPVALE_AFC_CALL(c, fileOpen(path, mode, ref));
}
std::uint32_t AFCFileRefRead(const AFCConnectionRef &c, std::uint64_t ref, char *buffer, std::uint32_t *length)
{
    // With no connection, *length becomes 0, so the caller sees nothing read.
    if (!c)
        *length = 0;
    return SNAPVALE_AFC_CALL(c, fileRead(ref, buffer, length));
}
std::uint32_t AFCFileRefWrite(const AFCConnectionRef &c, std::uint64_t ref, const char *buffer, std::uint32_t length)
{
    return SNAPVALE_AFC_CALL(c, fileWrite(ref, buffer, length));
}
std::uint32_t AFCFileRefClose(const AFCConnectionRef &c, std::uint64_t ref)
{
    return SNAPVALE_AFC_CALL(c, fileClose(ref));
}

std::uint32_t AFCFileRefSeek(const AFCConnectionRef &c, std::uint64_t ref, qint64 offset, int whence)
{
    return SNAPVALE_AFC_CALL(c, fileSeek(ref, offset, whence));
}
std::uint32_t AFCFileRefTell(const AFCConnectionRef &c, std::uint64_t ref, std::uint64_t *position)
{
    return SNAPVALE_AFC_CALL(c, fileTell(ref, position));
}
std::uint32_t AFCFileRefSetFileSize(const AFCConnectionRef &c, std::uint64_t ref, std::uint64_t size)
{
    return SNAPVALE_AFC_CALL(c, fileSetSize(ref, size));
}
std::uint32_t AFCFileRefLock(const AFCConnectionRef &c, std::uint64_t ref, std::uint64_t operation)
{
    return SNAPVALE_AFC_CALL(c, fileLock(ref, operation));
}
std::uint32_t AFCFileRefUnlock(const AFCConnectionRef &c, std::uint64_t ref)
{
    return SNAPVALE_AFC_CALL(c, fileLock(ref, 8));
}
std::uint32_t AFCSetModTime(const AFCConnectionRef &c, const QString &path, std::uint64_t nanoseconds)
{
    return SNAPVALE_AFC_CALL(c, setModTime(path, nanoseconds));
}
// A fixed text that is the same whichever backend is installed.
QString AFCGetClientVersionString() { return QStringLiteral("Snapvale-AFC-1.0"); }

#undef SNAPVALE_AFC_CALL
