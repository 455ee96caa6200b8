#pragma once

#include "NVXIPod.h"
#include "SimulatedDevice.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

// The command line's side of device arrival: attaches simulated device
// folders, takes real devices too when asked (through the USB device
// service), has the device registry listen, and runs the event loop until the
// registry has reported every attached device (registered, or waiting for
// the person: locked, trust not answered). Departures are heard while the
// event loop runs.
class DeviceArrivals {
public:
    DeviceArrivals();
    ~DeviceArrivals();
    DeviceArrivals(const DeviceArrivals &) = delete;
    DeviceArrivals &operator=(const DeviceArrivals &) = delete;

    // Opens each folder as a simulated device and attaches it; false with a
    // message for a folder that is no simulated device.
    bool attach(const QStringList &folders, QString *error);
    // Real devices are reported too. Answers what keeps them from being
    // seen (the USB device service missing or not running), in words a
    // person can act on; empty when nothing does.
    QString includeRealDevices();
    // Starts listening and waits (at most `timeoutMs`) for the reports.
    bool waitForArrivals(int timeoutMs = 10000);

    // The registered records, in arrival order.
    QList<NVXIPodPtr> records() const { return records_; }
    // The first registered record of a real device, or the one with this
    // device identifier; nullptr when there is none.
    NVXIPodPtr realRecord(const QString &udid = {}) const;
    // How many arrivals were refused because the device is locked.
    int lockedCount() const { return locked_; }
    QString lockedMessage() const { return lockedMessages_.value(lockedMessages_.size() - 1); }
    // What each refused device waits for, in arrival order (unlock it,
    // answer the trust question, …).
    QStringList lockedMessages() const { return lockedMessages_; }
    // Whether the device with this serial number left since it arrived.
    bool hasLeft(const QString &serial) const { return departed_.contains(serial); }
    const QList<std::shared_ptr<SimulatedDevice>> &simulated() const { return simulated_; }

private:
    QList<std::shared_ptr<SimulatedDevice>> simulated_;
    bool real_ = false;
    QList<NVXIPodPtr> records_;
    QStringList departed_;
    QStringList lockedMessages_;
    int locked_ = 0;
    int reports_ = 0;
};
