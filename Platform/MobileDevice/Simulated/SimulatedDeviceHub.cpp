#include "SimulatedDeviceHub.h"

#include "MainThread.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <atomic>

SimulatedDeviceHub::~SimulatedDeviceHub()
{
    for (const auto &s : std::as_const(subscribers_))
        s->end();
}

SimulatedDeviceHub &SimulatedDeviceHub::instance()
{
    static SimulatedDeviceHub hub;
    return hub;
}

std::shared_ptr<SimulatedDevice> SimulatedDeviceHub::attach(const QString &folder, QString *error)
{
    auto device = SimulatedDevice::open(folder, error);
    if (!device)
        return nullptr;
    // A device that a fault makes leave, or whose folder goes, is reported
    // like one unplugged.
    std::weak_ptr<SimulatedDevice> weak = device;
    device->faults()->onDetached = [this, weak] {
        if (auto d = weak.lock())
            departed(d);
    };
    {
        std::lock_guard lock(mutex_);
        awaited_.removeAll(device->folder());
        devices_.append(device);
        for (const auto &s : subscribers_)
            BackendSubscriber::deliver(s, device, Attached);
    }
    watch();
    return device;
}

void SimulatedDeviceHub::detach(const std::shared_ptr<SimulatedDevice> &device)
{
    if (!device)
        return;
    device->detach();
    {
        std::lock_guard lock(mutex_);
        if (!devices_.removeOne(device))
            return; // already detached
        for (const auto &s : subscribers_)
            BackendSubscriber::deliver(s, device, Detached);
    }
    watch();
}

void SimulatedDeviceHub::departed(const std::shared_ptr<SimulatedDevice> &device)
{
    // A folder that went (not one a fault left in place) is waited for: a
    // device put back there arrives anew.
    if (!device->folderPresent()) {
        std::lock_guard lock(mutex_);
        if (devices_.contains(device) && !awaited_.contains(device->folder()))
            awaited_.append(device->folder());
    }
    detach(device);
}

QStringList SimulatedDeviceHub::awaitedFolders() const
{
    std::lock_guard lock(mutex_);
    return awaited_;
}

void SimulatedDeviceHub::checkFolders()
{
    QList<std::shared_ptr<SimulatedDevice>> devices;
    QStringList awaited;
    {
        std::lock_guard lock(mutex_);
        devices = devices_;
        awaited = awaited_;
    }
    for (const auto &d : std::as_const(devices))
        d->checkPresent(); // one whose folder went leaves (see departed())
    // A device.plist not readable yet (still being written) is looked at
    // again on the next change.
    for (const QString &folder : std::as_const(awaited))
        if (SimulatedDevice::isPresent(folder))
            attach(folder);
    watch();
}

void SimulatedDeviceHub::watch()
{
    if (!QCoreApplication::instance())
        return;
    {
        std::lock_guard lock(mutex_);
        if (watchQueued_)
            return;
        watchQueued_ = true;
    }
    MainThread::perform([this] { updateWatch(); });
}

void SimulatedDeviceHub::updateWatch()
{
    QStringList folders;
    {
        std::lock_guard lock(mutex_);
        watchQueued_ = false;
        for (const auto &d : std::as_const(devices_))
            folders << d->folder();
        folders << awaited_;
    }
    if (!watcher_) {
        watcher_ = new QFileSystemWatcher(QCoreApplication::instance());
        QObject::connect(watcher_, &QFileSystemWatcher::directoryChanged, watcher_, [this] { checkFolders(); });
        // Changes further up (a folder above renamed) reach no watch.
        poll_ = new QTimer(watcher_);
        poll_->setInterval(kPollMs);
        QObject::connect(poll_, &QTimer::timeout, watcher_, [this] { checkFolders(); });
    }
    // Each folder (its device.plist going) and the one above it (the folder
    // itself going or coming back).
    QStringList wanted;
    for (const QString &folder : std::as_const(folders))
        for (const QString &path : {folder, QFileInfo(folder).path()})
            if (!wanted.contains(path) && QFileInfo(path).isDir())
                wanted << path;
    const QStringList watched = watcher_->directories();
    for (const QString &path : watched)
        if (!wanted.contains(path))
            watcher_->removePath(path);
    for (const QString &path : std::as_const(wanted))
        if (!watched.contains(path))
            watcher_->addPath(path);
    if (folders.isEmpty())
        poll_->stop();
    else if (!poll_->isActive())
        poll_->start();
}

QList<std::shared_ptr<SimulatedDevice>> SimulatedDeviceHub::attachedDevices() const
{
    std::lock_guard lock(mutex_);
    return devices_;
}

SimulatedDeviceHub::Subscription SimulatedDeviceHub::subscribe(Callback callback)
{
    std::lock_guard lock(mutex_);
    auto s = std::make_shared<BackendSubscriber>(next_++, std::move(callback));
    subscribers_.append(s);
    // Devices attached before the subscription are reported first, as the
    // platform does.
    for (const auto &d : devices_)
        BackendSubscriber::deliver(s, d, Attached);
    return s->id();
}

void SimulatedDeviceHub::unsubscribe(Subscription subscription)
{
    std::shared_ptr<BackendSubscriber> s;
    {
        std::lock_guard lock(mutex_);
        for (qsizetype i = 0; i < subscribers_.size(); ++i) {
            if (subscribers_[i]->id() == subscription) {
                s = subscribers_.takeAt(i);
                break;
            }
        }
    }
    if (!s)
        return;
    s->end();
}
