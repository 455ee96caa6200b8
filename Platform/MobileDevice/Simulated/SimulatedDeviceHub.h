#pragma once

#include "BackendSubscriber.h"
#include "DeviceBackend.h"
#include "SimulatedDevice.h"

#include <QFileSystemWatcher>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class QObject;

// The process-wide hub of simulated devices. Tests, the demo mode and
// "--simulate DIR" attach and detach devices at run time; subscribers hear
// of each as the platform reports them: message 1 attached, 2 detached, on
// the subscribing thread's event loop, and on subscribing they first hear of
// every device already attached.
//
// A device folder that disappears while attached (deleted or renamed) is an
// unplugged device: the hub watches each folder and the one above it (and
// looks again every kPollMs, for changes further up), and a device call
// that finds its folder gone notices too; either way the device is detached
// and subscribers hear of it. Once a folder that went comes back with a
// device.plist, its device is attached again, as a new arrival. The watching
// runs on the application's main thread (none without an application
// object: then only the device calls notice).
class SimulatedDeviceHub : public DeviceBackend {
public:
    ~SimulatedDeviceHub() override;

    static SimulatedDeviceHub &instance();

    // Opens the folder as a device and attaches it; nullptr (with a reason)
    // when the folder is no simulated device.
    std::shared_ptr<SimulatedDevice> attach(const QString &folder, QString *error = nullptr);
    // Detaches the device: its calls fail from now on, subscribers hear of it.
    void detach(const std::shared_ptr<SimulatedDevice> &device);
    QList<std::shared_ptr<SimulatedDevice>> attachedDevices() const;
    // Folders whose device left because the folder went, waiting for it to
    // come back.
    QStringList awaitedFolders() const;

    // Detaches the devices whose folder has gone and attaches those whose
    // folder came back (the watching calls it; any thread).
    void checkFolders();

    static constexpr int kPollMs = 1000;

    // The calling thread must run an event loop for the events to arrive.
    Subscription subscribe(Callback callback) override;
    // No event is delivered to the subscription after this returns, not
    // even one already queued.
    void unsubscribe(Subscription subscription) override;

private:
    // A device left on its own (a fault, or its folder went).
    void departed(const std::shared_ptr<SimulatedDevice> &device);
    // Brings the watched paths up to date, on the main thread.
    void watch();
    void updateWatch();

    mutable std::mutex mutex_;
    QList<std::shared_ptr<SimulatedDevice>> devices_;
    QList<std::shared_ptr<BackendSubscriber>> subscribers_;
    Subscription next_ = 1;
    QStringList awaited_;
    bool watchQueued_ = false;
    // Made on the main thread, owned by the application object.
    QPointer<QFileSystemWatcher> watcher_;
    QPointer<QTimer> poll_;
};
