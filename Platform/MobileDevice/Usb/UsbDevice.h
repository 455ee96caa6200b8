#pragma once

#include "BackendDevice.h"

#include <QString>

#include <libimobiledevice/libimobiledevice.h>
#include <libimobiledevice/lockdown.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

// One real device reached through the USB device service. connect() finds
// the device, startSession() runs lockdownd's handshake (pair record,
// validation, session); the pairing states answer the statuses the person
// must act on (MobileDeviceStatus::needsPersonOnDevice). Every service gets
// a device handle of its own, so it outlives the session that started it.
class UsbDevice : public BackendDevice {
public:
    // interfaceType: 1 USB, 2 Wi-Fi. `writable`: whether file services may
    // change the device (only for the test service, which serves folders).
    UsbDevice(const QString &udid, int interfaceType, bool writable = false);
    ~UsbDevice() override;

    QString udid() const { return udid_; }
    int interfaceType() const override { return interfaceType_; }
    bool acceptsWrites() const override { return writable_; }
    bool isRealDevice() const override { return true; }
    bool isGone() const { return gone_->load(); }
    // The device left: every call fails from now on, open services too.
    void markGone() { gone_->store(true); }
    // Called (on the calling thread) when a session failed because the
    // person must act on the device; the backend then tries again by itself.
    void setPairingProblemHandler(std::function<void(std::uint32_t)> handler);

    std::uint32_t connect() override;
    std::uint32_t disconnect() override;
    std::uint32_t startSession() override;
    std::uint32_t stopSession() override;
    QVariant copyValue(const QString &domain, const QString &key) const override;
    // "com.apple.afc", "com.apple.afc2" (when the device offers it) and
    // "com.apple.crashreportcopymobile"; any other name is no file service.
    std::uint32_t startFileService(const QString &name, std::shared_ptr<AfcConnection> *connection) override;
    // "com.apple.mobile.house_arrest" as a container channel, any other
    // service as a plain byte stream.
    std::uint32_t startChannelService(const QString &name, std::shared_ptr<ServiceChannel> *channel) override;

    // One handshake on a fresh connection: the status a session would get
    // now. Used to notice that the person has unlocked or trusted.
    static std::uint32_t probe(const QString &udid, int interfaceType);

private:
    // What a refused session was refused for, when the library could not
    // tell (it asks the device once more).
    static std::uint32_t explainRefusal(idevice_t device);
    idevice_t newHandle() const;
    // Starts the service in the open session; a status and the descriptor.
    std::uint32_t startService(const QString &name, lockdownd_service_descriptor_t *descriptor);

    const QString udid_;
    const int interfaceType_;
    const bool writable_;
    std::shared_ptr<std::atomic<bool>> gone_ = std::make_shared<std::atomic<bool>>(false);
    mutable std::recursive_mutex mutex_;
    idevice_t device_ = nullptr;
    lockdownd_client_t session_ = nullptr;
    QString productVersion_;
    std::function<void(std::uint32_t)> pairingProblem_;
    // A refusal that needs the person is answered again for a short while
    // without asking the device: each handshake then would make new pair
    // keys and ask the person once more, for every value read.
    std::uint32_t lastRefusal_ = 0;
    std::chrono::steady_clock::time_point lastRefusalAt_;
};
