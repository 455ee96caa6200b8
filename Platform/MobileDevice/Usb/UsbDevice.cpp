/*
 * Drives one real device, identified by its UDID, through a fixed order of steps. connect() opens
 * the device handle, and startSession() runs handshake() to open a lockdown link, ensure a pair
 * record, validate pairing on old releases and start a session. The start-service methods then
 * open per-service links through that session, stopSession() and disconnect() undo the steps, and
 * probe() runs the whole cycle once. mutex_ guards the handle and session, linksMutex_ guards the
 * weak list of links that interrupt() aborts, and each entry point consults refusal() first.
 */
#include "UsbDevice.h"

#include "MobileDeviceStatus.h"
#include "PropertyList.h"
#include "UsbAfcConnection.h"
#include "UsbBoundedCall.h"
#include "UsbContainerChannel.h"
#include "UsbLimits.h"
#include "UsbLockdown.h"
#include "UsbServiceChannel.h"
#include "UsbStatus.h"

#include <QVersionNumber>

#include <libimobiledevice/lockdown.h>
#include <usbmuxd.h>

#include <cstdlib>

using namespace MobileDeviceStatus;

namespace {
constexpr const char *kLabel = "snapvale";

// The library's pairing handshake makes several requests and may pair:
// it gets a few answer times.
std::chrono::milliseconds pairingTimeout() { return 3 * UsbLimits::answerTimeout(); }
} // namespace

UsbDevice::UsbDevice(const QString &udid, int interfaceType, bool writable)
    : udid_(udid), interfaceType_(interfaceType), writable_(writable)
{
}

UsbDevice::~UsbDevice()
{
    // Taken under the lock, so the session is not released while another call is using it.
    std::lock_guard lock(mutex_);
    session_.reset();
}

void UsbDevice::setPairingProblemHandler(std::function<void(std::uint32_t)> handler)
{
    std::lock_guard lock(mutex_);
    pairingProblem_ = std::move(handler);
}

// The same flag object is handed to every link made by newLink().
void UsbDevice::markGone() { gone_->store(true); }

void UsbDevice::interrupt()
{
    // The flag is set before the links are aborted, so a link being made concurrently is caught
    // either here or by the check in newLink().
    interrupted_.store(true);
    std::lock_guard lock(linksMutex_);
    for (const auto &weak : links_)
        if (const auto link = weak.lock())
            link->abort();
}

std::uint32_t UsbDevice::refusal() const
{
    // Departure and interruption take precedence over any recorded fault.
    if (gone_->load() || interrupted_.load())
        return kDeviceGone;
    return fault_->status();
}

std::shared_ptr<UsbLink> UsbDevice::newLink(const UsbHandle &device, quint16 port, std::uint32_t *status) const
{
    auto link = UsbLink::connect(device, port, fault_, gone_, UsbLimits::answerDeadline(), &interrupted_, status);
    if (!link)
        return nullptr;
    {
        std::lock_guard lock(linksMutex_);
        // Expired entries are pruned on each new link; holding weak references leaves each link's
        // lifetime to its owner.
        std::erase_if(links_, [](const std::weak_ptr<UsbLink> &w) { return w.expired(); });
        links_.push_back(link);
    }
    // An interruption or departure while it was being made ends it too.
    if (gone_->load() || interrupted_.load())
        link->abort();
    return link;
}

std::unique_ptr<UsbLockdown> UsbDevice::openLockdown(const UsbHandle &device, std::uint32_t *status) const
{
    auto link = newLink(device, UsbLockdown::kPort, status);
    if (!link)
        return nullptr;
    return UsbLockdown::open(std::move(link), status);
}

std::uint32_t UsbDevice::connect()
{
    std::lock_guard lock(mutex_);
    if (const std::uint32_t r = refusal())
        return r;
    if (device_)
        return kSuccess;
    device_ = UsbLink::openDevice(udid_, interfaceType_, UsbLimits::answerDeadline(), &interrupted_);
    if (!device_) {
        const std::uint32_t r = refusal();
        // A failure with no recorded reason is still reported as departure.
        return r ? r : kDeviceGone;
    }
    return kSuccess;
}

std::uint32_t UsbDevice::disconnect()
{
    std::lock_guard lock(mutex_);
    session_.reset();
    device_.reset();
    // The handle and session are released even after departure; the status only says whether the
    // device was gone or interrupted.
    return gone_->load() || interrupted_.load() ? kDeviceGone : kSuccess;
}

QVariantMap UsbDevice::readPairRecord() const
{
    const QByteArray id = udid_.toUtf8();
    const std::optional<QByteArray> record = UsbBoundedCall::run<QByteArray>(
        [id]() -> QByteArray {
            char *data = nullptr;
            uint32_t size = 0;
            QByteArray out;
            // free(nullptr) does nothing, so the buffer is freed whether or not the read
            // succeeded.
            if (usbmuxd_read_pair_record(id.constData(), &data, &size) == 0 && data)
                out = QByteArray(data, qsizetype(size));
            std::free(data);
            return out;
        },
        {}, UsbLimits::answerDeadline(), &interrupted_);
    // A time-out, an interruption, a missing record and a record without HostID all come back as
    // an empty map, which handshake() treats as unpaired.
    if (!record || record->isEmpty())
        return {};
    const QVariantMap map = PropertyList::fromData(*record).toMap();
    return map.value(QStringLiteral("HostID")).toString().isEmpty() ? QVariantMap() : map;
}

QString UsbDevice::readSystemBuid() const
{
    const std::optional<QString> buid = UsbBoundedCall::run<QString>(
        []() -> QString {
            char *buid = nullptr;
            QString out;
            if (usbmuxd_read_buid(&buid) == 0 && buid)
                out = QString::fromUtf8(buid);
            std::free(buid);
            return out;
        },
        {}, UsbLimits::answerDeadline(), &interrupted_);
    // A time-out or interruption gives an empty string, the same as when no BUID is available.
    return buid.value_or(QString());
}

std::uint32_t UsbDevice::pairWithLibrary(const UsbHandle &device)
{
    const UsbHandle handle = device; // the worker keeps it while it runs
    const std::optional<lockdownd_error_t> result = UsbBoundedCall::run<lockdownd_error_t>(
        [handle]() {
            lockdownd_client_t client = nullptr;
            const lockdownd_error_t e = lockdownd_client_new_with_handshake(handle.get(), &client, kLabel);
            if (client)
                lockdownd_client_free(client);
            return e;
        },
        {}, std::chrono::steady_clock::now() + pairingTimeout(), &interrupted_);
    // The call was abandoned. A departure or interruption is reported as such; otherwise the
    // missing answer is recorded as a fault along with the time-out used.
    if (!result) {
        if (const std::uint32_t r = refusal())
            return r;
        fault_->record(UsbFault::Kind::NoAnswer, 0, 0, pairingTimeout());
        return fault_->status();
    }
    return UsbStatus::fromLockdown(*result, gone_->load());
}

std::uint32_t UsbDevice::handshake(std::unique_ptr<UsbLockdown> *session)
{
    std::uint32_t status = kSuccess;
    // Called with mutex_ held by startSession(). `*session` is assigned only after every step
    // succeeds, so any early return leaves it empty.
    std::unique_ptr<UsbLockdown> lockdown = openLockdown(device_, &status);
    if (!lockdown)
        return status;
    // Without a pair record the library pairs (the device asks the person
    // whether to trust this computer); its refusals name the person's part.
    QVariantMap record = readPairRecord();
    bool pairedNow = false;
    if (record.isEmpty()) {
        status = pairWithLibrary(device_);
        if (status != kSuccess)
            return status == kTransportError ? kNotPaired : status;
        record = readPairRecord();
        if (record.isEmpty())
            return kNotPaired;
        pairedNow = true;
    }
    // The version is read once per device object and reused by later sessions and by
    // startChannelService().
    if (productVersion_.isEmpty()) {
        QVariant version;
        status = lockdown->getValue({}, QStringLiteral("ProductVersion"), &version);
        if (status != kSuccess)
            return status;
        productVersion_ = version.toString();
    }
    const QVersionNumber version = QVersionNumber::fromString(productVersion_);
    // An unparseable version skips validation, as a release of 7 or later does.
    if (!version.isNull() && version.majorVersion() < 7) {
        // Releases before 7 want the pairing proven first. A host the device
        // no longer knows (or a refusal not understood here) is paired
        // afresh by the library, once.
        status = lockdown->validatePair(record);
        const bool linkFailed = lockdown->link().failed();
        // Re-pairs at most once, never right after a fresh pairing or over a failed link. A new
        // lockdown link replaces the old one before validating again.
        if (!pairedNow && !linkFailed && (status == kNotPaired || status == kTransportError)) {
            status = pairWithLibrary(device_);
            if (status != kSuccess)
                return status;
            record = readPairRecord();
            lockdown = openLockdown(device_, &status);
            if (!lockdown)
                return status;
            status = lockdown->validatePair(record);
        }
        if (status != kSuccess)
            return status;
    }
    // The record's SystemBUID is preferred; otherwise the host's own is read.
    QString buid = record.value(QStringLiteral("SystemBUID")).toString();
    if (buid.isEmpty())
        buid = readSystemBuid();
    status = lockdown->startSession(record, buid);
    if (status != kSuccess)
        return status;
    *session = std::move(lockdown);
    return kSuccess;
}

std::uint32_t UsbDevice::startSession()
{
    std::function<void(std::uint32_t)> report;
    std::uint32_t status = kSuccess;
    {
        std::lock_guard lock(mutex_);
        if (const std::uint32_t r = refusal())
            return r;
        if (!device_)
            return kNotConnected;
        if (session_)
            return kSuccess;
        // After a refusal that needs the person at the device, calls within two seconds return it
        // again without a new handshake, so retries do not restart pairing each time.
        if (lastRefusal_ && std::chrono::steady_clock::now() - lastRefusalAt_ < std::chrono::seconds(2))
            return lastRefusal_;
        status = handshake(&session_);
        if (status != kSuccess) {
            session_.reset();
            if (needsPersonOnDevice(status)) {
                report = pairingProblem_;
                lastRefusal_ = status;
                lastRefusalAt_ = std::chrono::steady_clock::now();
            }
        }
    }
    // The handler runs after the lock is released, so it may call back into this device without
    // deadlocking.
    if (report)
        report(status);
    return status;
}

std::uint32_t UsbDevice::stopSession()
{
    std::lock_guard lock(mutex_);
    if (gone_->load() || interrupted_.load())
        return kDeviceGone;
    if (!session_)
        return kNotConnected;
    // With a fault recorded, no stop request is sent. The session is dropped either way, and the
    // fault's status is returned.
    if (!fault_->isSet())
        session_->stopSession();
    session_.reset(); // ends the connection too
    return fault_->status();
}

QVariant UsbDevice::copyValue(const QString &domain, const QString &key) const
{
    std::lock_guard lock(mutex_);
    // Any failure gives an invalid QVariant. The lock is held throughout, including while any
    // handle or lockdown link is opened here.
    if (refusal())
        return {};
    QVariant value;
    if (session_) {
        session_->getValue(domain, key, &value);
        return value;
    }
    // Outside a session the device answers a few values only; a session
    // opened by the caller answers all of them.
    const UsbHandle handle =
        device_ ? device_ : UsbLink::openDevice(udid_, interfaceType_, UsbLimits::answerDeadline(), &interrupted_);
    if (!handle)
        return {};
    std::uint32_t status = kSuccess;
    const auto lockdown = openLockdown(handle, &status);
    if (lockdown)
        lockdown->getValue(domain, key, &value);
    return value;
}

// Callers hold mutex_, since this method does not lock. It asks the session for the service's port
// and SSL need, opens a link to that port and enables SSL when asked; `*link` is set only on full
// success.
std::uint32_t UsbDevice::startService(const QString &name, std::shared_ptr<UsbLink> *link)
{
    link->reset();
    if (const std::uint32_t r = refusal())
        return r;
    if (!session_)
        return kNotConnected;
    quint16 port = 0;
    bool ssl = false;
    std::uint32_t status = session_->startService(name, &port, &ssl);
    if (status != kSuccess)
        return status;
    auto made = newLink(device_, port, &status);
    if (!made)
        return status;
    // A failed SSL setup drops the link and reports the link's own failure status.
    if (ssl && !made->enableSsl(UsbLimits::answerDeadline()))
        return made->failureStatus();
    *link = std::move(made);
    return kSuccess;
}

std::uint32_t UsbDevice::startFileService(const QString &name, std::shared_ptr<AfcConnection> *connection)
{
    connection->reset();
    static const QStringList fileServices{QStringLiteral("com.apple.afc"), QStringLiteral("com.apple.afc2"),
                                          QStringLiteral("com.apple.crashreportcopymobile")};
    std::lock_guard lock(mutex_);
    if (const std::uint32_t r = refusal())
        return r;
    if (!session_)
        return kNotConnected;
    // Other names are refused before the device is asked.
    if (!fileServices.contains(name))
        return kServiceNotFound;
    if (name == QLatin1String("com.apple.crashreportcopymobile")) {
        // The crash logs are moved into the copy service's folder by a
        // companion service first, which says when it is done; a device
        // without it still serves the folder as it is.
        std::shared_ptr<UsbLink> mover;
        if (startService(QStringLiteral("com.apple.crashreportmover"), &mover) == kSuccess) {
            char ping[4];
            const auto wait = std::min<std::chrono::milliseconds>(std::chrono::milliseconds(5000),
                                                                  UsbLimits::answerTimeout());
            // Neither the reply's content nor whether it came matters: the wait only gives the
            // mover time, at most the shorter of five seconds and the answer time-out.
            mover->receiveSome(ping, sizeof ping, std::chrono::steady_clock::now() + wait);
        }
        // The wait may span a departure or interruption, so this is checked again before the copy
        // service starts.
        if (const std::uint32_t r = refusal())
            return r;
    }
    std::shared_ptr<UsbLink> link;
    const std::uint32_t status = startService(name, &link);
    if (status != kSuccess)
        return status;
    *connection = std::make_shared<UsbAfcConnection>(std::move(link), writable_);
    return kSuccess;
}

std::uint32_t UsbDevice::startChannelService(const QString &name, std::shared_ptr<ServiceChannel> *channel)
{
    channel->reset();
    std::lock_guard lock(mutex_);
    std::shared_ptr<UsbLink> link;
    // startService() makes the refusal and session checks for this path.
    const std::uint32_t status = startService(name, &link);
    if (status != kSuccess)
        return status;
    // The container service gets the wrapper that rewrites requests by release and can later
    // become a file service; every other service gets a plain channel.
    if (name == QLatin1String("com.apple.mobile.house_arrest"))
        *channel = std::make_shared<UsbContainerChannel>(std::move(link), productVersion_, writable_);
    else
        *channel = std::make_shared<UsbServiceChannel>(std::move(link));
    return kSuccess;
}

std::uint32_t UsbDevice::probe()
{
    // Runs one full connect, session, stop and disconnect cycle and reports the session's outcome,
    // ignoring the stop and disconnect statuses.
    std::uint32_t status = connect();
    if (status != kSuccess)
        return status;
    status = startSession();
    if (status == kSuccess)
        stopSession();
    disconnect();
    return status;
}
