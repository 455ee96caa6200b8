#pragma once

#include "DeviceBackend.h"

#include <QPointer>

#include <atomic>
#include <memory>

class QObject;

// One subscription to a device backend. Events reach its callback on the
// thread that subscribed, through a receiver object made there; after
// end() no further event reaches the callback, also one already queued.
class BackendSubscriber {
public:
    // Call on the subscribing thread.
    BackendSubscriber(DeviceBackend::Subscription id, DeviceBackend::Callback callback);
    ~BackendSubscriber();
    BackendSubscriber(const BackendSubscriber &) = delete;
    BackendSubscriber &operator=(const BackendSubscriber &) = delete;

    DeviceBackend::Subscription id() const { return id_; }

    // Queues one event for the subscriber's thread. The queued call holds
    // the subscriber, so it may outlive its backend's list.
    static void deliver(const std::shared_ptr<BackendSubscriber> &subscriber,
                        const std::shared_ptr<BackendDevice> &device, DeviceBackend::Message message);

    // Stops the events; the receiver goes when its thread's loop next runs.
    // A backend ends the subscriptions still listed when it goes.
    void end();

private:
    DeviceBackend::Subscription id_;
    DeviceBackend::Callback callback_;
    QPointer<QObject> receiver_;
    std::atomic<bool> active_{true};
};
