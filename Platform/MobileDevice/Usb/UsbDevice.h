#pragma once

#include "BackendDevice.h"
#include "UsbFault.h"
#include "UsbLink.h"

#include <QString>
#include <QVariantMap>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class UsbLockdown;

// One real device reached through the USB device service. connect() finds
// the device, startSession() runs lockdown's handshake (pair record,
// validation, session); the pairing states answer the statuses the person
// must act on (MobileDeviceStatus::needsPersonOnDevice). Every service gets
// a connection of its own, so it outlives the session that started it.
//
// Nothing waits on the device without bound: lockdown and the services are
// spoken over UsbLink (each answer bounded in time and size), and the calls
// into the USB device service and the library's pairing run on workers that
// are given up at the deadline. A device that breaks its protocol (no answer
// in time, an answer too large or unreadable) fails every call from then on
// with the status and text of that fault (problem()).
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
    // The device left: every call fails from now on, open services too (an
    // answer already on its way still arrives; the USB device service ends
    // the connections).
    void markGone();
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
    QString problem() const override { return fault_->describe(); }
    void interrupt() override;

    // One handshake on a fresh connection (this object is made for it): the
    // status a session would get now. Used to notice that the person has
    // unlocked or trusted; interrupt() ends it at once.
    std::uint32_t probe();

private:
    // Fails a call at once: the device left, was interrupted or is at fault.
    std::uint32_t refusal() const;
    // A connection to a port of the device, watched for interruption.
    std::shared_ptr<UsbLink> newLink(const UsbHandle &device, quint16 port, std::uint32_t *status) const;
    std::unique_ptr<UsbLockdown> openLockdown(const UsbHandle &device, std::uint32_t *status) const;
    // The handshake up to a running session, on a lockdown connection of
    // its own.
    std::uint32_t handshake(std::unique_ptr<UsbLockdown> *session);
    // The USB device service's pair record for the device; empty when
    // there is none (or no answer in time).
    QVariantMap readPairRecord() const;
    QString readSystemBuid() const;
    // The library's own handshake, which pairs when there is no pair record
    // (and asks the person to trust this computer): run on a worker.
    std::uint32_t pairWithLibrary(const UsbHandle &device);
    // Starts the service in the open session and connects to it.
    std::uint32_t startService(const QString &name, std::shared_ptr<UsbLink> *link);

    const QString udid_;
    const int interfaceType_;
    const bool writable_;
    std::shared_ptr<std::atomic<bool>> gone_ = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<UsbFault> fault_ = std::make_shared<UsbFault>();
    std::atomic<bool> interrupted_{false};
    mutable std::recursive_mutex mutex_;
    UsbHandle device_;
    std::unique_ptr<UsbLockdown> session_;
    QString productVersion_;
    std::function<void(std::uint32_t)> pairingProblem_;
    // A refusal that needs the person is answered again for a short while
    // without asking the device: each handshake then would make new pair
    // keys and ask the person once more, for every value read.
    std::uint32_t lastRefusal_ = 0;
    std::chrono::steady_clock::time_point lastRefusalAt_;
    // Every connection made, so an interruption ends their waits.
    mutable std::mutex linksMutex_;
    mutable std::vector<std::weak_ptr<UsbLink>> links_;
};
