#pragma once

#include "AMDevice.h"
#include "HandsetGateListener.h"

#include <QList>
#include <QObject>

#include <condition_variable>
#include <memory>
#include <mutex>

// The device listener: subscribes to the platform's attach and detach
// events, wraps each attached device in an AMDevice and reports it to one
// listener. Used from the thread that listens (the main thread), where the
// events arrive and every report is made.
//
// An arrival talks to the device (its handshake, its values, and the
// listener's prepareArrival()), which may take up to the device layer's
// answer time-out: it runs on a worker of its own, so the listening thread
// keeps running its events, and the finished arrival comes back to the
// listening thread with a queued call. A device that leaves while its
// arrival runs is never announced. Arrivals may finish in any order: a
// device that does not answer does not hold up one that does.
class HandsetGate {
public:
    static HandsetGate &singleton();

    // Stores the listener and subscribes when there is none yet. A new
    // subscription hears again of every device already attached.
    bool setListener(HandsetGateListener *listener);
    // Ends listening: the running arrivals are interrupted (their device
    // calls fail at once) and waited for, and nothing of them is announced.
    bool stopListener();
    bool isSubscribed() const { return subscribed_; }

    const QList<std::shared_ptr<AMDevice>> &devices() const { return devices_; }
    void detachDevice(const std::shared_ptr<AMDevice> &device) { devices_.removeOne(device); }
    void applicationWillTerminate();

    QString clientVersion() const { return AFCGetClientVersionString(); }

    // Arrivals still talking to their device.
    int arrivalsInProgress() const { return int(arrivals_.size()); }
    // Whether the devices reported when listening began have all been
    // handled and no arrival runs (see HandsetGateListener::arrivalsSettled).
    bool arrivalsSettled() const { return subscribed_ && presentReported_ && arrivals_.isEmpty(); }

    // Whether devices attached over Wi-Fi are taken (the program's setting;
    // off unless set): an arrival over Wi-Fi is ignored otherwise.
    void setAcceptsWifi(bool accepts) { acceptsWifi_ = accepts; }

    // One platform event (message 1 attached, 2 detached, 3 ignored).
    void Notify(const AMDeviceNotificationInfo &info);

private:
    struct Arrival;
    HandsetGate() = default;
    void startArrival(const AMDeviceRef &handle, bool wifi);
    void finishArrival(const std::shared_ptr<Arrival> &arrival);
    void checkSettled();

    HandsetGateListener *listener_ = nullptr;
    bool acceptsWifi_ = false;
    bool subscribed_ = false;
    AMDeviceNotificationRef notification_ = 0;
    QList<std::shared_ptr<AMDevice>> devices_;
    // Lives on the listening thread; finished arrivals are handed to it.
    std::unique_ptr<QObject> receiver_;
    QList<std::shared_ptr<Arrival>> arrivals_;
    bool presentReported_ = false;
    // Worker threads still running (they touch the receiver last).
    std::mutex workersMutex_;
    std::condition_variable workersDone_;
    int workers_ = 0;
};
