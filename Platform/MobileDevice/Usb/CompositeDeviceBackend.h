#pragma once

#include "DeviceBackend.h"

#include <QList>
#include <QMap>

#include <mutex>

// Several backends as one: real and simulated devices side by side. A
// subscription subscribes to every part; events keep their own thread
// rules (each part delivers on the subscribing thread).
class CompositeDeviceBackend : public DeviceBackend {
public:
    // The parts outlive the composite.
    explicit CompositeDeviceBackend(QList<DeviceBackend *> parts);

    Subscription subscribe(Callback callback) override;
    void unsubscribe(Subscription subscription) override;

private:
    QList<DeviceBackend *> parts_;
    std::mutex mutex_;
    QMap<Subscription, QList<Subscription>> subscriptions_;
    Subscription next_ = 1;
};
