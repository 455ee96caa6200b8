#pragma once

#include "BackendDevice.h"
#include "DeviceBackend.h"

#include <QMap>

#include <memory>
#include <mutex>

// Another backend's devices, each reporting that it takes no writes (as a
// real device does) while its file services still would. Shows that the
// callers themselves keep from writing, not only the services refusing.
class ReadOnlyDeviceBackend : public DeviceBackend {
public:
    explicit ReadOnlyDeviceBackend(DeviceBackend *inner) : inner_(inner) {}

    Subscription subscribe(Callback callback) override
    {
        return inner_->subscribe([this, callback](const std::shared_ptr<BackendDevice> &d, Message m) {
            callback(wrap(d), m);
        });
    }
    void unsubscribe(Subscription subscription) override { inner_->unsubscribe(subscription); }

private:
    class Device : public BackendDevice {
    public:
        explicit Device(std::shared_ptr<BackendDevice> inner) : inner_(std::move(inner)) {}
        int interfaceType() const override { return inner_->interfaceType(); }
        bool acceptsWrites() const override { return false; }
        std::uint32_t connect() override { return inner_->connect(); }
        std::uint32_t disconnect() override { return inner_->disconnect(); }
        std::uint32_t startSession() override { return inner_->startSession(); }
        std::uint32_t stopSession() override { return inner_->stopSession(); }
        QVariant copyValue(const QString &domain, const QString &key) const override
        {
            return inner_->copyValue(domain, key);
        }
        std::uint32_t startFileService(const QString &name, std::shared_ptr<AfcConnection> *c) override
        {
            return inner_->startFileService(name, c);
        }
        std::uint32_t startChannelService(const QString &name, std::shared_ptr<ServiceChannel> *c) override
        {
            return inner_->startChannelService(name, c);
        }

    private:
        std::shared_ptr<BackendDevice> inner_;
    };

    // One wrapper per device, so a departure names the object that arrived.
    std::shared_ptr<BackendDevice> wrap(const std::shared_ptr<BackendDevice> &d)
    {
        std::lock_guard lock(mutex_);
        auto &w = wrappers_[d.get()];
        if (!w)
            w = std::make_shared<Device>(d);
        return w;
    }

    DeviceBackend *inner_;
    std::mutex mutex_;
    QMap<const BackendDevice *, std::shared_ptr<BackendDevice>> wrappers_;
};
