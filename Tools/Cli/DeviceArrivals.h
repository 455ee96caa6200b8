#pragma once

#include "DeviceBackends.h"
#include "DeviceRecord.h"
#include "SimulatedDevice.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

// The command line's side of device arrival: attaches simulated device
// folders, takes real devices too when asked (through the USB device
// service), has the device registry listen, and runs the event loop until the
// registry has handled every attached device (registered, waiting for the
// person: locked, trust not answered, or unusable: it broke its protocol).
// Departures are heard while the event loop runs. The simulated devices
// attached here are detached when it goes.
class DeviceArrivals {
public:
    // `options` says which simulated services the devices offer (real
    // devices are taken with includeRealDevices()).
    explicit DeviceArrivals(DeviceBackends::Options options = DeviceBackends::SimulatedOnly);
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
    // Starts listening and waits for the registry to handle every device
    // attached now, at most `timeoutMs` (by default a few of the device
    // layer's answer time-outs: an arrival ends within them).
    bool waitForArrivals(int timeoutMs = 0);

    // The registered records, in arrival order.
    QList<DeviceRecordPtr> records() const { return records_; }
    // The first registered record of a real device, or the one with this
    // device identifier; nullptr when there is none.
    DeviceRecordPtr realRecord(const QString &udid = {}) const;
    // How many arrivals were refused because the device is locked.
    int lockedCount() const { return locked_; }
    QString lockedMessage() const { return lockedMessages_.value(lockedMessages_.size() - 1); }
    // What each refused device waits for, in arrival order (unlock it,
    // answer the trust question, …).
    QStringList lockedMessages() const { return lockedMessages_; }
    // What each device that broke its protocol did wrong (it did not answer
    // in time, or sent an answer too large or unreadable), in arrival order.
    QStringList unusableMessages() const { return unusableMessages_; }
    // Why no record of a real device is there to work on: a locked or
    // unusable device's text, or "no real device is attached" (or none with
    // `udid`), in words a person can act on.
    QString whyNoRealRecord(const QString &udid) const;
    // The reason a command on the record failed: what the device did wrong
    // when it broke its protocol meanwhile (the reason the command saw then
    // is only its consequence), else `reason`.
    static QString explain(const DeviceRecordPtr &record, const QString &reason);
    // Whether the device with this serial number left since it arrived.
    bool hasLeft(const QString &serial) const { return departed_.contains(serial); }
    QList<std::shared_ptr<SimulatedDevice>> simulated() const { return backends_.attached(); }

private:
    // First, so it goes last: the registry stops listening before the
    // devices are detached.
    DeviceBackends backends_;
    // The context of the connections to the registry's signals.
    QObject receiver_;
    QList<DeviceRecordPtr> records_;
    QStringList departed_;
    QStringList lockedMessages_;
    QStringList unusableMessages_;
    int locked_ = 0;
    int reports_ = 0;
};
