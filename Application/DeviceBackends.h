#pragma once

#include "SimulatedDevice.h"

#include <QFlags>
#include <QList>
#include <QString>

#include <memory>

// The device backends a process talks to, set up in one place: the
// simulated device hub always; real devices over USB when asked (from the
// start or later); the simulated camera and sync agent when the process
// deletes Camera Roll pictures or syncs. Simulated device folders attached
// through it are detached when it goes, and the device calls are left
// without a backend then.
//
// One at a time per process: the installed backend and the hub are
// process-wide. The camera and the sync agent, once installed, stay for the
// rest of the process (they only ever serve simulated devices).
class DeviceBackends {
public:
    enum Option {
        SimulatedOnly = 0,
        // Real devices too, through the USB device service.
        RealDevices = 1 << 0,
        // Simulated devices offer their camera to Camera Roll deletion
        // (real ones are refused with the reason).
        SimulatedCamera = 1 << 1,
        // Simulated devices answer the sync conversation of imports and
        // album edits (real ones have no sync service here).
        SimulatedSyncAgent = 1 << 2,
    };
    Q_DECLARE_FLAGS(Options, Option)

    explicit DeviceBackends(Options options = SimulatedOnly);
    ~DeviceBackends();
    DeviceBackends(const DeviceBackends &) = delete;
    DeviceBackends &operator=(const DeviceBackends &) = delete;

    // Takes real devices too from now on (nothing changes when it already
    // does). The USB device service is asked for them only from here on.
    void includeRealDevices();
    bool includesRealDevices() const { return real_; }
    // What keeps real devices from being seen (the USB device service
    // missing or not answering), in words a person can act on; empty when
    // nothing does, and when real devices are not taken.
    QString serviceProblem() const;

    // Opens the folder as a simulated device and attaches it; nullptr with
    // the reason when the folder is no simulated device.
    std::shared_ptr<SimulatedDevice> attach(const QString &folder, QString *error = nullptr);
    // The device leaves, as when unplugged.
    void detach(const std::shared_ptr<SimulatedDevice> &device);
    // The devices attached here and not detached since, in attach order.
    QList<std::shared_ptr<SimulatedDevice>> attached() const { return attached_; }

private:
    bool real_ = false;
    QList<std::shared_ptr<SimulatedDevice>> attached_;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(DeviceBackends::Options)
