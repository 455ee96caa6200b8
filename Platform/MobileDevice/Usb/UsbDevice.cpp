#include "UsbDevice.h"

#include "MobileDeviceStatus.h"
#include "UsbAfcConnection.h"
#include "UsbContainerChannel.h"
#include "UsbServiceChannel.h"
#include "PropertyList.h"
#include "UsbStatus.h"

#include <QMap>

#include <libimobiledevice/afc.h>
#include <libimobiledevice/house_arrest.h>
#include <libimobiledevice/service.h>
#include <usbmuxd.h>

#include <cstdlib>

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

UsbDevice::UsbDevice(const QString &udid, int interfaceType, bool writable)
    : udid_(udid), interfaceType_(interfaceType), writable_(writable)
{
}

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
        if (lastRefusal_ && std::chrono::steady_clock::now() - lastRefusalAt_ < std::chrono::seconds(2))
            return lastRefusal_;
        const lockdownd_error_t e = lockdownd_client_new_with_handshake(device_, &session_, kLabel);
        status = UsbStatus::fromLockdown(e, isGone());
        if (status == kTransportError)
            status = explainRefusal(device_);
        if (status != kSuccess) {
            if (session_)
                lockdownd_client_free(session_);
            session_ = nullptr;
            if (needsPersonOnDevice(status)) {
                report = pairingProblem_;
                lastRefusal_ = status;
                lastRefusalAt_ = std::chrono::steady_clock::now();
            }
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
    *connection = std::make_shared<UsbAfcConnection>(handle, afc, gone_, writable_);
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
            *channel = std::make_shared<UsbContainerChannel>(handle, client, gone_, productVersion_, writable_);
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

std::uint32_t UsbDevice::explainRefusal(idevice_t device)
{
    // The library reports some session refusals only as an unknown error;
    // the device's own answer names them. Asked again with this computer's
    // pair record, outside the library's handshake.
    char *buid = nullptr;
    char *record = nullptr;
    uint32_t recordSize = 0;
    char *udid = nullptr;
    idevice_get_udid(device, &udid);
    const bool haveRecord = udid && usbmuxd_read_pair_record(udid, &record, &recordSize) == 0 && record;
    std::free(udid);
    if (!haveRecord)
        return kNotPaired;
    const QString hostId =
        PropertyList::fromData(QByteArray(record, qsizetype(recordSize))).toMap().value("HostID").toString();
    std::free(record);
    usbmuxd_read_buid(&buid);
    std::uint32_t status = kTransportError;
    lockdownd_client_t client = nullptr;
    if (!hostId.isEmpty() && lockdownd_client_new(device, &client, kLabel) == LOCKDOWN_E_SUCCESS) {
        plist_t request = plist_new_dict();
        plist_dict_set_item(request, "Label", plist_new_string(kLabel));
        plist_dict_set_item(request, "Request", plist_new_string("StartSession"));
        plist_dict_set_item(request, "HostID", plist_new_string(hostId.toUtf8().constData()));
        if (buid)
            plist_dict_set_item(request, "SystemBUID", plist_new_string(buid));
        plist_t reply = nullptr;
        if (lockdownd_send(client, request) == LOCKDOWN_E_SUCCESS &&
            lockdownd_receive(client, &reply) == LOCKDOWN_E_SUCCESS && reply) {
            static const QMap<QString, std::uint32_t> refusals{
                {QStringLiteral("InvalidHostID"), kNotPaired},
                {QStringLiteral("PasswordProtected"), kPasscodeLocked},
                {QStringLiteral("PairingDialogResponsePending"), kTrustPending},
                {QStringLiteral("UserDeniedPairing"), kTrustRefused}};
            const QString error = UsbStatus::toVariant(plist_dict_get_item(reply, "Error")).toString();
            status = refusals.value(error, kTransportError);
            if (error.isEmpty()) // a session after all: leave it again
                status = kTransportError;
        }
        if (reply)
            plist_free(reply);
        plist_free(request);
        lockdownd_client_free(client);
    }
    std::free(buid);
    return status;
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
    std::uint32_t status = UsbStatus::fromLockdown(e, false);
    if (status == kTransportError)
        status = explainRefusal(h);
    idevice_free(h);
    return status;
}
