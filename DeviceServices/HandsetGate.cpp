#include "HandsetGate.h"

#include "LogManager.h"

#include <QMetaObject>

#include <atomic>
#include <thread>

struct HandsetGate::Arrival {
    AMDeviceRef handle;
    bool wifi = false;
    HandsetGateListener *listener = nullptr;
    std::atomic<bool> cancelled{false};
    // Set by the worker before it hands the arrival back.
    std::shared_ptr<AMDevice> device;
    std::any prepared;
};

namespace {
void onDeviceEvent(const AMDeviceNotificationInfo &info, void *context)
{
    static_cast<HandsetGate *>(context)->Notify(info);
}
} // namespace

HandsetGate &HandsetGate::singleton()
{
    static HandsetGate gate;
    return gate;
}

bool HandsetGate::setListener(HandsetGateListener *listener)
{
    listener_ = listener;
    if (listener && !subscribed_) {
        if (!receiver_)
            receiver_ = std::make_unique<QObject>();
        presentReported_ = false;
        const std::uint32_t status = AMDeviceNotificationSubscribe(onDeviceEvent, 0, 0, this, &notification_);
        if (status != MobileDeviceStatus::kSuccess)
            LogManager::singleton().writeWarnLog(QString::asprintf("AMDeviceNotificationSubscribe failed: %d", int(status)));
        else
            subscribed_ = true;
        // Subscribing queued one event per device attached now; this comes
        // after them: the devices present have all been reported.
        QMetaObject::invokeMethod(
            receiver_.get(),
            [this] {
                presentReported_ = true;
                checkSettled();
            },
            Qt::QueuedConnection);
    }
    return true;
}

bool HandsetGate::stopListener()
{
    if (!listener_)
        return true;
    // Nothing of a running arrival is announced any more; its device calls
    // fail at once, so its worker ends soon.
    for (const auto &a : arrivals_) {
        a->cancelled.store(true);
        AMDeviceInterrupt(a->handle);
    }
    bool ended = true;
    {
        std::unique_lock lock(workersMutex_);
        ended = workersDone_.wait_for(lock, std::chrono::seconds(30), [this] { return workers_ == 0; });
    }
    if (!ended) {
        // A worker may still hand its arrival to the receiver: it is left
        // alive rather than deleted under it.
        LogManager::singleton().writeWarnLog(QStringLiteral("Device arrivals did not end in time"));
        (void)receiver_.release();
    }
    for (const auto &a : arrivals_)
        if (a->listener && a->prepared.has_value())
            a->listener->discardArrival(a->prepared);
    arrivals_.clear();
    // Drops the finished arrivals still queued for it.
    receiver_.reset();
    const std::uint32_t status = AMDeviceNotificationUnsubscribe(notification_);
    if (status != MobileDeviceStatus::kSuccess)
        LogManager::singleton().writeWarnLog(QString::asprintf("AMDeviceNotificationUnsubscribe failed: %d", int(status)));
    else
        subscribed_ = false;
    presentReported_ = false;
    listener_ = nullptr;
    return true;
}

void HandsetGate::applicationWillTerminate()
{
    for (const auto &d : devices_)
        d->applicationWillTerminate();
}

void HandsetGate::startArrival(const AMDeviceRef &handle, bool wifi)
{
    auto arrival = std::make_shared<Arrival>();
    arrival->handle = handle;
    arrival->wifi = wifi;
    arrival->listener = listener_;
    arrivals_.append(arrival);
    {
        std::lock_guard lock(workersMutex_);
        ++workers_;
    }
    QObject *receiver = receiver_.get();
    std::thread([this, arrival, receiver] {
        // The handshake and the value reads; the listener's part after them.
        auto device = AMDevice::deviceFrom(arrival->handle);
        if (device) {
            device->setIsWifiConnection(arrival->wifi);
            if (arrival->listener && !arrival->cancelled.load())
                arrival->prepared = arrival->listener->prepareArrival(device);
        }
        arrival->device = std::move(device);
        // The receiver lives until every worker has ended (stopListener
        // waits for them before it goes).
        QMetaObject::invokeMethod(receiver, [this, arrival] { finishArrival(arrival); }, Qt::QueuedConnection);
        std::lock_guard lock(workersMutex_);
        --workers_;
        workersDone_.notify_all();
    }).detach();
}

void HandsetGate::finishArrival(const std::shared_ptr<Arrival> &arrival)
{
    if (!arrivals_.removeOne(arrival))
        return; // listening stopped meanwhile; it was discarded then
    const bool announce = !arrival->cancelled.load() && arrival->device && arrival->listener == listener_ && listener_;
    if (!announce) {
        if (arrival->listener && arrival->prepared.has_value())
            arrival->listener->discardArrival(arrival->prepared);
    } else {
        // A new subscription reports attached devices again: the fresh
        // object takes the place of the earlier one for the same device.
        for (qsizetype i = devices_.size() - 1; i >= 0; --i) {
            if (devices_.at(i)->isDevice(arrival->handle))
                devices_.removeAt(i);
        }
        devices_.append(arrival->device);
        listener_->deviceConnected(arrival->device, arrival->prepared);
    }
    checkSettled();
}

void HandsetGate::checkSettled()
{
    if (listener_ && arrivalsSettled())
        listener_->arrivalsSettled();
}

void HandsetGate::Notify(const AMDeviceNotificationInfo &info)
{
    switch (info.message) {
    case 1: {
        const bool wifi = AMDeviceGetInterfaceType(info.device) == 2;
        if (wifi && !acceptsWifi_)
            return;
        if (!info.device)
            return;
        for (const auto &a : arrivals_)
            if (a->handle == info.device && !a->cancelled.load())
                return; // its arrival runs already
        startArrival(info.device, wifi);
        return;
    }
    case 2: {
        // An arrival still running is dropped: never announced, so never
        // reported as gone either.
        for (const auto &a : arrivals_)
            if (info.device && a->handle == info.device)
                a->cancelled.store(true);
        for (qsizetype i = 0; i < devices_.size(); ++i) {
            const auto device = devices_.at(i);
            if (device->isDevice(info.device)) {
                // Later calls through the object fail instead of reaching a
                // stale handle.
                device->forgetDevice();
                if (listener_)
                    listener_->deviceDisconnected(device);
                devices_.removeOne(device);
                return;
            }
        }
        return;
    }
    case 3:
        return;
    default:
        LogManager::singleton().writeInfoLog(QString::asprintf("Ignoring unknown message: %d", info.message));
    }
}
