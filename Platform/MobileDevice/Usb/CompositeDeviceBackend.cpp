/*
 * Fans one subscription out to every part and files the parts' own ids, in part order, under one
 * composite id; next_ starts at 1, so 0 is only ever the "nothing subscribed" answer.
 */
#include "CompositeDeviceBackend.h"

CompositeDeviceBackend::CompositeDeviceBackend(QList<DeviceBackend *> parts) : parts_(std::move(parts)) {}

DeviceBackend::Subscription CompositeDeviceBackend::subscribe(Callback callback)
{
    QList<Subscription> ids;
    for (DeviceBackend *part : parts_)
        ids.append(part->subscribe(callback)); // 0 for a part that could not subscribe
    bool any = false;
    for (Subscription id : ids)
        any = any || id != 0;
    if (!any)
        return 0;
    std::lock_guard lock(mutex_);
    const Subscription id = next_++;
    subscriptions_.insert(id, ids);
    return id;
}

void CompositeDeviceBackend::unsubscribe(Subscription subscription)
{
    QList<Subscription> ids;
    {
        std::lock_guard lock(mutex_);
        ids = subscriptions_.take(subscription);
    }
    // Index i holds the id parts_[i] returned, and zeros are skipped. An unknown or repeated id
    // takes an empty list and does nothing.
    for (qsizetype i = 0; i < ids.size() && i < parts_.size(); ++i)
        if (ids[i])
            parts_[i]->unsubscribe(ids[i]);
}
