/*
 * Keeps one process-wide set of held device keys behind a single mutex. acquire waits on a
 * condition variable until the key is absent, then inserts it and hands out a Lease. The Lease's
 * destructor removes the key and wakes every waiter.
 */
#include "DeviceWorkerGate.h"

#include <QSet>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

struct Gate {
    std::mutex mutex;
    std::condition_variable released;
    QSet<QString> held;
};

Gate &gate()
{
    static Gate g;
    return g;
}

} // namespace

DeviceWorkerGate::Lease::~Lease()
{
    Gate &g = gate();
    {
        std::lock_guard lock(g.mutex);
        g.held.remove(key_);
    }
    g.released.notify_all();
}

std::unique_ptr<DeviceWorkerGate::Lease> DeviceWorkerGate::acquire(const QString &deviceKey, int timeoutMs)
{
    Gate &g = gate();
    std::unique_lock lock(g.mutex);
    // A negative timeout is clamped to zero, so the predicate is checked once and a held key gives
    // nullptr at once.
    const bool free = g.released.wait_for(lock, std::chrono::milliseconds(std::max(0, timeoutMs)),
                                          [&] { return !g.held.contains(deviceKey); });
    if (!free)
        return nullptr;
    g.held.insert(deviceKey);
    return std::unique_ptr<Lease>(new Lease(deviceKey));
}

bool DeviceWorkerGate::isHeld(const QString &deviceKey)
{
    Gate &g = gate();
    std::lock_guard lock(g.mutex);
    return g.held.contains(deviceKey);
}
