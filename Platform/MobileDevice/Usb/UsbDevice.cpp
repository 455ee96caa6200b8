#include "UsbDevice.h"

#include "MobileDeviceStatus.h"
#include "UsbAfcConnection.h"
#include "UsbContainerChannel.h"
#include "UsbServiceChannel.h"
#include "UsbStatus.h"

#include <libimobiledevice/afc.h>
#include <libimobiledevice/house_arrest.h>
#include <libimobiledevice/service.h>

using namespace MobileDeviceStatus;

namespace {
constexpr const char *kLabel = "snapvale";

// Looks the device up by its connection kind, so a device reached both
// ways is used the way it was announced.
idevice_t openHandle(const QString &udid, int interfaceType)
{
    idevice_t d = nullptr;
    const auto options = interfaceType == 2 ? IDEVICE_LOOKUP_NETWORK : IDEVICE_LOOKUP_USBMUX;
    if (idevice_new_with_options(&d, udid.toUtf8().constData(), idevice_options(options)) != IDEVICE_E_SUCCESS)
        return nullptr;
    return d;
}
} // namespace

UsbDevice::UsbDevice(const QString &udid, int interfaceType) : udid_(udid), interfaceType_(interfaceType) {}

UsbDevice::~UsbDevice()
{
    if (session_)
        lockdownd_client_free(session_);
    if (device_)
        idevice_free(device_);
}

void UsbDevice::setPairingProblemHandler(std::function<void(std::uint32_t)> handler)
{
    std::lock_guard lock(mutex_);
    pairingProblem_ = std::move(handler);
}

idevice_t UsbDevice::newHandle() const { return isGone() ? nullptr : openHandle(udid_, interfaceType_); }

std::uint32_t UsbDevice::connect()
{
    std::lock_guard lock(mutex_);
    if (isGone())
        return kDeviceGone;
    if (device_)
        return kSuccess;
    device_ = newHandle();
    return device_ ? kSuccess : kDeviceGone;
}

std::uint32_t UsbDevice::disconnect()
{
    std::lock_guard lock(mutex_);
    if (session_) {
        lockdownd_client_free(session_);
        session_ = nullptr;
    }
    if (device_) {
        idevice_free(device_);
        device_ = nullptr;
    }
    return isGone() ? kDeviceGone : kSuccess;
}

std::uint32_t UsbDevice::startSession()
{
    std::function<void(std::uint32_t)> report;
    std::uint32_t status = kSuccess;
    {
        std::lock_guard lock(mutex_);
        if (isGone())
            return kDeviceGone;
        if (!device_)
            return kNotConnected;
        if (session_)
            return kSuccess;
        const lockdownd_error_t e = lockdownd_client_new_with_handshake(device_, &session_, kLabel);
        status = UsbStatus::fromLockdown(e, isGone());
        if (status != kSuccess) {
            if (session_)
                lockdownd_client_free(session_);
            session_ = nullptr;
            if (needsPersonOnDevice(status))
                report = pairingProblem_;
        } else if (productVersion_.isEmpty()) {
            plist_t v = nullptr;
            if (lockdownd_get_value(session_, nullptr, "ProductVersion", &v) == LOCKDOWN_E_SUCCESS)
                productVersion_ = UsbStatus::toVariant(v).toString();
            if (v)
                plist_free(v);
        }
    }
    if (report)
        report(status);
    return status;
}

std::uint32_t UsbDevice::stopSession()
{
    std::lock_guard lock(mutex_);
    if (isGone())
        return kDeviceGone;
    if (!session_)
        return kNotConnected;
    lockdownd_client_free(session_); // ends the session and the connection
    session_ = nullptr;
    return kSuccess;
}

QVariant UsbDevice::copyValue(const QString &domain, const QString &key) const
{
    std::lock_guard lock(mutex_);
    if (isGone())
        return {};
    // Outside a session the device answers a few values only; a session
    // opened by the caller answers all of them.
    lockdownd_client_t client = session_;
    idevice_t handle = nullptr;
    if (!client) {
        handle = device_ ? nullptr : newHandle();
        if (!device_ && !handle)
            return {};
        if (lockdownd_client_new(device_ ? device_ : handle, &client, kLabel) != LOCKDOWN_E_SUCCESS)
            client = nullptr;
    }
    QVariant value;
    if (client) {
        plist_t node = nullptr;
        const QByteArray d = domain.toUtf8(), k = key.toUtf8();
        if (lockdownd_get_value(client, domain.isEmpty() ? nullptr : d.constData(),
                                key.isEmpty() ? nullptr : k.constData(), &node) == LOCKDOWN_E_SUCCESS)
            value = UsbStatus::toVariant(node);
        if (node)
            plist_free(node);
        if (client != session_)
            lockdownd_client_free(client);
    }
    if (handle)
        idevice_free(handle);
    return value;
}

std::uint32_t UsbDevice::startService(const QString &name, lockdownd_service_descriptor_t *descriptor)
{
    *descriptor = nullptr;
    if (isGone())
        return kDeviceGone;
    if (!session_)
        return kNotConnected;
    return UsbStatus::fromLockdown(lockdownd_start_service(session_, name.toUtf8().constData(), descriptor), isGone());
}

std::uint32_t UsbDevice::startFileService(const QString &name, std::shared_ptr<AfcConnection> *connection)
{
    connection->reset();
    static const QStringList fileServices{QStringLiteral("com.apple.afc"), QStringLiteral("com.apple.afc2"),
                                          QStringLiteral("com.apple.crashreportcopymobile")};
    std::lock_guard lock(mutex_);
    if (isGone())
        return kDeviceGone;
    if (!session_)
        return kNotConnected;
    if (!fileServices.contains(name))
        return kServiceNotFound;
    if (name == QLatin1String("com.apple.crashreportcopymobile")) {
        // The crash logs are moved into the copy service's folder by a
        // companion service first; a device without it still serves the
        // folder as it is.
        lockdownd_service_descriptor_t mover = nullptr;
        if (startService(QStringLiteral("com.apple.crashreportmover"), &mover) == kSuccess) {
            idevice_t h = newHandle();
            service_client_t s = nullptr;
            if (h && service_client_new(h, mover, &s) == SERVICE_E_SUCCESS) {
                char ping[4];
                uint32_t got = 0;
                service_receive_with_timeout(s, ping, sizeof ping, &got, 5000);
                service_client_free(s);
            }
            if (h)
                idevice_free(h);
        }
        if (mover)
            lockdownd_service_descriptor_free(mover);
    }
    lockdownd_service_descriptor_t descriptor = nullptr;
    const std::uint32_t status = startService(name, &descriptor);
    if (status != kSuccess)
        return status;
    idevice_t handle = newHandle();
    afc_client_t afc = nullptr;
    const afc_error_t e = handle ? afc_client_new(handle, descriptor, &afc) : AFC_E_MUX_ERROR;
    lockdownd_service_descriptor_free(descriptor);
    if (e != AFC_E_SUCCESS || !afc) {
        if (handle)
            idevice_free(handle);
        return isGone() ? kDeviceGone : kTransportError;
    }
    *connection = std::make_shared<UsbAfcConnection>(handle, afc, gone_);
    return kSuccess;
}

std::uint32_t UsbDevice::startChannelService(const QString &name, std::shared_ptr<ServiceChannel> *channel)
{
    channel->reset();
    std::lock_guard lock(mutex_);
    lockdownd_service_descriptor_t descriptor = nullptr;
    const std::uint32_t status = startService(name, &descriptor);
    if (status != kSuccess)
        return status;
    idevice_t handle = newHandle();
    std::uint32_t result = isGone() ? kDeviceGone : kTransportError;
    if (handle && name == QLatin1String("com.apple.mobile.house_arrest")) {
        house_arrest_client_t client = nullptr;
        if (house_arrest_client_new(handle, descriptor, &client) == HOUSE_ARREST_E_SUCCESS && client) {
            *channel = std::make_shared<UsbContainerChannel>(handle, client, gone_, productVersion_);
            handle = nullptr;
            result = kSuccess;
        }
    } else if (handle) {
        service_client_t client = nullptr;
        if (service_client_new(handle, descriptor, &client) == SERVICE_E_SUCCESS && client) {
            *channel = std::make_shared<UsbServiceChannel>(handle, client, gone_);
            handle = nullptr;
            result = kSuccess;
        }
    }
    if (handle)
        idevice_free(handle);
    lockdownd_service_descriptor_free(descriptor);
    return result;
}

std::uint32_t UsbDevice::probe(const QString &udid, int interfaceType)
{
    idevice_t h = openHandle(udid, interfaceType);
    if (!h)
        return kDeviceGone;
    lockdownd_client_t client = nullptr;
    const lockdownd_error_t e = lockdownd_client_new_with_handshake(h, &client, kLabel);
    if (client)
        lockdownd_client_free(client);
    idevice_free(h);
    return UsbStatus::fromLockdown(e, false);
}
