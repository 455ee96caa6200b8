#include "BackendSubscriber.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>

BackendSubscriber::BackendSubscriber(DeviceBackend::Subscription id, DeviceBackend::Callback callback)
    : id_(id), callback_(std::move(callback)), receiver_(new QObject)
{
}

BackendSubscriber::~BackendSubscriber() = default;

void BackendSubscriber::deliver(const std::shared_ptr<BackendSubscriber> &subscriber,
                                const std::shared_ptr<BackendDevice> &device, DeviceBackend::Message message)
{
    QObject *receiver = subscriber->receiver_.data();
    if (!receiver)
        return;
    QMetaObject::invokeMethod(
        receiver,
        [subscriber, device, message] {
            if (subscriber->active_.load())
                subscriber->callback_(device, message);
        },
        Qt::QueuedConnection);
}

void BackendSubscriber::end()
{
    active_.store(false);
    if (!receiver_)
        return;
    // Once the application object is gone (a process-wide backend ends after
    // it) no loop runs a deferred deletion any more, and no event arrives.
    if (QCoreApplication::instance())
        receiver_->deleteLater();
    else
        delete receiver_.data();
}
