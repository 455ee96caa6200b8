#pragma once

#include <any>
#include <memory>

class AMDevice;

// The receiver of the device listener's reports (the device registry).
class HandsetGateListener {
public:
    virtual ~HandsetGateListener() = default;

    // On the arrival's worker thread, before the device is announced: the
    // work that talks to the device (the registry makes its record here).
    // What it answers comes back with deviceConnected(), or goes to
    // discardArrival() when the device leaves first or listening stops.
    virtual std::any prepareArrival(const std::shared_ptr<AMDevice> &device)
    {
        (void)device;
        return {};
    }
    // On the listening thread, for what prepareArrival() made of a device
    // that is never announced.
    virtual void discardArrival(const std::any &prepared) { (void)prepared; }
    // On the listening thread, once the arrival is complete.
    virtual void deviceConnected(const std::shared_ptr<AMDevice> &device, const std::any &prepared) = 0;
    virtual void deviceDisconnected(const std::shared_ptr<AMDevice> &device) = 0;
    // On the listening thread: every device the platform reported when
    // listening began has been handled (announced, refused, or gone) and no
    // arrival is running; again each time the last running arrival ends.
    virtual void arrivalsSettled() {}
};
