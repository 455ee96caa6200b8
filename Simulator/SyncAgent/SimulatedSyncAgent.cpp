/*
 * Keeps one SimulatedSyncAgent per live simulated device in a process-wide table guarded by a
 * mutex, and registers with AirTrafficHost a transport factory that gives each simulated device a
 * new SimulatedSyncConnection bound to that device's agent. Because every connection of a device
 * gets the same agent, its message log, anchor and fault switches span all of that device's
 * conversations, each read and changed under the agent's own mutex.
 */
#include "SimulatedSyncAgent.h"

#include "AirTrafficHost.h"
#include "SimulatedDevice.h"
#include "SimulatedSyncConnection.h"

#include <QHash>

namespace {

// Keyed on the raw device address, with a weak reference kept beside the agent, so an entry never
// keeps its device alive and a stale entry can be recognised once the device is destroyed.
struct Agents {
    std::mutex mutex;
    QHash<const SimulatedDevice *, std::pair<std::weak_ptr<SimulatedDevice>, std::shared_ptr<SimulatedSyncAgent>>>
        byDevice;
};

Agents &agents()
{
    static Agents a;
    return a;
}

} // namespace

void SimulatedSyncAgent::install()
{
    static std::once_flag once;
    // call_once registers the factory a single time however often install runs; a device that is
    // not a SimulatedDevice gets null with `reason` left untouched.
    std::call_once(once, [] {
        AirTrafficHost::addTransportFactory(
            [](const AMDeviceRef &device, const QString &, QString *reason) -> std::shared_ptr<AirTrafficTransport> {
                auto simulated = std::dynamic_pointer_cast<SimulatedDevice>(device);
                if (!simulated)
                    return nullptr;
                if (simulated->isDetached()) {
                    *reason = QStringLiteral("the device has left");
                    return nullptr;
                }
                return std::make_shared<SimulatedSyncConnection>(simulated, of(simulated));
            });
    });
}

std::shared_ptr<SimulatedSyncAgent> SimulatedSyncAgent::of(const std::shared_ptr<SimulatedDevice> &device)
{
    Agents &a = agents();
    std::lock_guard lock(a.mutex);
    // Forget the agents of devices that are gone (a new object may reuse an address).
    for (auto it = a.byDevice.begin(); it != a.byDevice.end();)
        it = it->first.expired() ? a.byDevice.erase(it) : std::next(it);
    // operator[] inserts an empty pair for an unknown address; an empty agent pointer marks such a
    // new entry, which is then filled with the device's weak reference and a fresh agent.
    auto &entry = a.byDevice[device.get()];
    if (!entry.second)
        entry = {device, std::make_shared<SimulatedSyncAgent>()};
    return entry.second;
}

QList<QVariantMap> SimulatedSyncAgent::hostMessages() const
{
    std::lock_guard lock(mutex_);
    return messages_;
}

void SimulatedSyncAgent::record(const QVariantMap &message)
{
    std::lock_guard lock(mutex_);
    messages_.append(message);
}

QString SimulatedSyncAgent::anchor() const
{
    std::lock_guard lock(mutex_);
    return QString::number(anchor_);
}

void SimulatedSyncAgent::advanceAnchor()
{
    std::lock_guard lock(mutex_);
    ++anchor_;
}
