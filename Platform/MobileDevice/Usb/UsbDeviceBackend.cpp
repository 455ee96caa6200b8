#include "UsbDeviceBackend.h"

#include "MobileDeviceStatus.h"
#include "UsbBoundedCall.h"
#include "UsbLimits.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QStandardPaths>

#include <libimobiledevice/libimobiledevice.h>
#include <usbmuxd.h>

#include <atomic>
#include <optional>

using namespace MobileDeviceStatus;

namespace {
int interfaceTypeOf(int connectionType) { return connectionType == CONNECTION_NETWORK ? 2 : 1; }

struct Listed {
    QString udid;
    int interfaceType = 1;
};

// The devices the USB device service lists now; nothing when it does not
// answer in time (its event stream reports them then).
std::optional<QList<Listed>> listDevices()
{
    return UsbBoundedCall::run<QList<Listed>>(
        []() {
            QList<Listed> out;
            idevice_info_t *list = nullptr;
            int count = 0;
            if (idevice_get_device_list_extended(&list, &count) == IDEVICE_E_SUCCESS) {
                for (int i = 0; i < count; ++i)
                    out.append({QString::fromUtf8(list[i]->udid), interfaceTypeOf(int(list[i]->conn_type))});
                idevice_device_list_extended_free(list);
            }
            return out;
        },
        {}, UsbLimits::answerDeadline());
}
} // namespace

UsbDeviceBackend &UsbDeviceBackend::instance()
{
    static UsbDeviceBackend backend;
    return backend;
}

UsbDeviceBackend::~UsbDeviceBackend()
{
    std::lock_guard lifecycle(lifecycle_);
    stopEvents();
    for (const auto &s : std::as_const(subscribers_))
        s->end();
}

QString UsbDeviceBackend::serviceProblem()
{
    // Asked on a worker: a service that accepts the connection and never
    // answers counts as one that does not answer.
    const std::optional<int> count = UsbBoundedCall::run<int>(
        [] {
            usbmuxd_device_info_t *list = nullptr;
            const int n = usbmuxd_get_device_list(&list);
            if (list)
                usbmuxd_device_list_free(&list);
            return n;
        },
        {}, UsbLimits::answerDeadline());
    if (count && *count >= 0)
        return {};
    const QByteArray address = qgetenv("USBMUXD_SOCKET_ADDRESS");
    if (!address.isEmpty())
        return QStringLiteral("Real devices cannot be seen: the USB device service at %1 does not answer. "
                              "Check that it is running, or unset USBMUXD_SOCKET_ADDRESS.")
            .arg(QString::fromLocal8Bit(address));
    const QStringList sbin{QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/local/sbin")};
    if (QStandardPaths::findExecutable(QStringLiteral("usbmuxd")).isEmpty() &&
        QStandardPaths::findExecutable(QStringLiteral("usbmuxd"), sbin).isEmpty())
        return QStringLiteral("Real devices cannot be seen: the USB device service (usbmuxd) is not installed. "
                              "Install it (sudo apt-get install usbmuxd), then plug the device in again.");
    return QStringLiteral("Real devices cannot be seen: the USB device service (usbmuxd) is not running. "
                          "Plug the device in again (the service starts when one arrives), or start it with "
                          "\"sudo systemctl start usbmuxd\".");
}

void UsbDeviceBackend::setRetryPolicy(std::chrono::milliseconds interval, int attempts)
{
    std::lock_guard lock(mutex_);
    retryInterval_ = interval;
    retryAttempts_ = attempts;
}

void UsbDeviceBackend::allowWritesForTesting(bool allow)
{
    writable_ = allow;
}

std::shared_ptr<UsbDevice> UsbDeviceBackend::makeDevice(const QString &udid, int interfaceType)
{
    auto d = std::make_shared<UsbDevice>(udid, interfaceType, writable_.load());
    std::weak_ptr<UsbDevice> weak = d;
    d->setPairingProblemHandler([this, weak](std::uint32_t) { needsPerson(weak); });
    return d;
}

void UsbDeviceBackend::onLibraryEvent(const void *event, void *self)
{
    const auto *e = static_cast<const idevice_event_t *>(event);
    if (!e || !e->udid)
        return;
    static_cast<UsbDeviceBackend *>(self)->handleEvent(int(e->event), QString::fromUtf8(e->udid),
                                                      interfaceTypeOf(int(e->conn_type)));
}

void UsbDeviceBackend::handleEvent(int event, const QString &udid, int interfaceType)
{
    std::lock_guard lock(mutex_);
    if (!listening_)
        return;
    std::shared_ptr<UsbDevice> known;
    for (const auto &d : devices_)
        if (d->udid() == udid && d->interfaceType() == interfaceType)
            known = d;
    if (event == IDEVICE_DEVICE_ADD) {
        if (known)
            return; // already reported (listed when the first subscriber came)
        auto d = makeDevice(udid, interfaceType);
        devices_.append(d);
        for (const auto &s : subscribers_)
            BackendSubscriber::deliver(s, d, Attached);
    } else if (event == IDEVICE_DEVICE_REMOVE) {
        if (!known)
            return;
        known->markGone();
        devices_.removeOne(known);
        for (qsizetype i = waiting_.size() - 1; i >= 0; --i)
            if (waiting_[i].device == known)
                waiting_.removeAt(i);
        for (const auto &s : subscribers_)
            BackendSubscriber::deliver(s, known, Detached);
    } else if (event == IDEVICE_DEVICE_PAIRED) {
        // The person trusted this computer: try the waiting device now.
        for (auto &w : waiting_)
            if (w.device->udid() == udid)
                w.due = std::chrono::steady_clock::now();
        wake_.notify_all();
    }
}

void UsbDeviceBackend::needsPerson(const std::weak_ptr<UsbDevice> &weak)
{
    const auto device = weak.lock();
    if (!device)
        return;
    std::lock_guard lock(mutex_);
    if (!listening_ || !devices_.contains(device))
        return;
    for (const auto &w : waiting_)
        if (w.device == device)
            return;
    waiting_.append({device, retryAttempts_, std::chrono::steady_clock::now() + retryInterval_});
    wake_.notify_all();
}

void UsbDeviceBackend::reannounce(const std::shared_ptr<UsbDevice> &device)
{
    // Called with the mutex held.
    const qsizetype at = devices_.indexOf(device);
    if (at < 0)
        return;
    auto fresh = makeDevice(device->udid(), device->interfaceType());
    device->markGone();
    devices_[at] = fresh;
    for (const auto &s : subscribers_) {
        BackendSubscriber::deliver(s, device, Detached);
        BackendSubscriber::deliver(s, fresh, Attached);
    }
}

void UsbDeviceBackend::retryLoop()
{
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (waiting_.isEmpty()) {
            wake_.wait(lock);
            continue;
        }
        auto due = waiting_.front().due;
        for (const auto &w : waiting_)
            due = std::min(due, w.due);
        if (std::chrono::steady_clock::now() < due) {
            wake_.wait_until(lock, due);
            continue;
        }
        const auto now = std::chrono::steady_clock::now();
        for (qsizetype i = 0; i < waiting_.size(); ++i) {
            if (waiting_[i].due > now)
                continue;
            const auto device = waiting_[i].device;
            probing_ = std::make_shared<UsbDevice>(device->udid(), device->interfaceType());
            const auto prober = probing_;
            lock.unlock();
            const std::uint32_t status = prober->probe();
            lock.lock();
            probing_.reset();
            if (stopping_)
                return;
            qsizetype index = -1; // the list may have changed meanwhile
            for (qsizetype j = 0; j < waiting_.size(); ++j)
                if (waiting_[j].device == device)
                    index = j;
            if (index < 0)
                break; // it left meanwhile
            if (status == kSuccess) {
                waiting_.removeAt(index);
                reannounce(device);
            } else if (!needsPersonOnDevice(status) || --waiting_[index].attemptsLeft <= 0) {
                qInfo("Stopped waiting for device %s to be unlocked or trusted (status %x)",
                      qUtf8Printable(device->udid()), status);
                waiting_.removeAt(index);
            } else {
                waiting_[index].due = std::chrono::steady_clock::now() + retryInterval_;
            }
            break; // look at the list again from the start
        }
    }
}

UsbDeviceBackend::Subscription UsbDeviceBackend::subscribe(Callback callback)
{
    std::lock_guard lifecycle(lifecycle_);
    bool start = false;
    {
        std::lock_guard lock(mutex_);
        start = !listening_;
    }
    if (start) {
        // The devices there now, so that they are reported at once; the
        // event stream reports them again, which is recognised.
        QList<std::shared_ptr<UsbDevice>> present;
        for (const Listed &d : listDevices().value_or(QList<Listed>()))
            present.append(makeDevice(d.udid, d.interfaceType));
        std::lock_guard lock(mutex_);
        devices_ = present;
        listening_ = true;
        stopping_ = false;
    }
    if (start) {
        if (idevice_event_subscribe(reinterpret_cast<idevice_event_cb_t>(&UsbDeviceBackend::onLibraryEvent),
                                    this) != IDEVICE_E_SUCCESS)
            qWarning("Could not listen for real devices");
        retrier_ = std::thread([this] { retryLoop(); });
    }
    std::lock_guard lock(mutex_);
    auto s = std::make_shared<BackendSubscriber>(next_++, std::move(callback));
    subscribers_.append(s);
    for (const auto &d : devices_)
        BackendSubscriber::deliver(s, d, Attached);
    return s->id();
}

void UsbDeviceBackend::unsubscribe(Subscription subscription)
{
    std::lock_guard lifecycle(lifecycle_);
    std::shared_ptr<BackendSubscriber> s;
    bool last = false;
    {
        std::lock_guard lock(mutex_);
        for (qsizetype i = 0; i < subscribers_.size(); ++i)
            if (subscribers_[i]->id() == subscription)
                s = subscribers_.takeAt(i);
        last = s && subscribers_.isEmpty();
    }
    if (!s)
        return;
    s->end();
    if (last)
        stopEvents();
}

void UsbDeviceBackend::stopEvents()
{
    {
        std::lock_guard lock(mutex_);
        if (!listening_)
            return;
        listening_ = false;
        stopping_ = true;
        waiting_.clear();
        // A probe in progress ends at once instead of being waited for.
        if (probing_)
            probing_->interrupt();
        wake_.notify_all();
    }
    // Without the mutex: the library's thread may be waiting for it.
    idevice_event_unsubscribe();
    if (retrier_.joinable())
        retrier_.join();
    std::lock_guard lock(mutex_);
    devices_.clear();
}

QList<std::shared_ptr<UsbDevice>> UsbDeviceBackend::attachedDevices() const
{
    std::lock_guard lock(mutex_);
    return devices_;
}
