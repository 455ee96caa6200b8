#pragma once

#include "BackendSubscriber.h"
#include "DeviceBackend.h"
#include "UsbDevice.h"

#include <QList>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

// Real devices through the USB device service (usbmuxd). The library has
// one process-wide event callback, which runs on its own thread; this
// backend owns it while anyone subscribes and fans each event out to every
// subscriber, delivered on the subscribing thread's event loop. Subscribing
// first reports every device already attached (the service's list, waited
// for at most the answer time-out; a late device comes with the events).
//
// A device whose session needs the person (locked, trust not answered,
// refused, not paired) is tried again by itself: at once when the device
// reports it has been paired, otherwise every retry interval for a bounded
// number of attempts. Once a handshake succeeds the device is announced
// again (detached, then attached as a new object), so the listeners take it
// up the way they take up a device just plugged in. Unsubscribing for the
// last time interrupts a retry in progress.
class UsbDeviceBackend : public DeviceBackend {
public:
    static UsbDeviceBackend &instance();
    ~UsbDeviceBackend() override;

    Subscription subscribe(Callback callback) override;
    // No event reaches the subscription after this returns.
    void unsubscribe(Subscription subscription) override;

    // The devices known now (while someone subscribes).
    QList<std::shared_ptr<UsbDevice>> attachedDevices() const;
    // Empty when the USB device service answers; otherwise what a person
    // can do about it (install it, start it).
    static QString serviceProblem();
    // How often and how many times a device that needs the person is tried.
    void setRetryPolicy(std::chrono::milliseconds interval, int attempts);
    // Real devices are read-only for this program. The test service serves
    // folders, so the device-layer tests allow writes for the devices
    // announced after this call.
    void allowWritesForTesting(bool allow);

private:
    UsbDeviceBackend() = default;
    struct Waiting {
        std::shared_ptr<UsbDevice> device;
        int attemptsLeft = 0;
        std::chrono::steady_clock::time_point due;
    };
    static void onLibraryEvent(const void *event, void *self);
    void handleEvent(int event, const QString &udid, int interfaceType);
    std::shared_ptr<UsbDevice> makeDevice(const QString &udid, int interfaceType);
    void needsPerson(const std::weak_ptr<UsbDevice> &device);
    void retryLoop();
    // Replaces the device with a new object and announces it again.
    void reannounce(const std::shared_ptr<UsbDevice> &device);
    void stopEvents();

    // Serialises subscribing and unsubscribing, so the library's event
    // stream and the retry thread start and stop once.
    std::mutex lifecycle_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    QList<std::shared_ptr<UsbDevice>> devices_;
    QList<std::shared_ptr<BackendSubscriber>> subscribers_;
    QList<Waiting> waiting_;
    Subscription next_ = 1;
    bool listening_ = false;
    bool stopping_ = false;
    std::thread retrier_;
    // The device object of the probe in progress, so stopping ends it.
    std::shared_ptr<UsbDevice> probing_;
    std::chrono::milliseconds retryInterval_{2000};
    int retryAttempts_ = 150; // five minutes
    std::atomic<bool> writable_{false};
};
