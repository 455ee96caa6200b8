#pragma once

#include <QString>

#include <memory>

// At most one transfer or edit worker per device at a time. A worker that
// starts while an earlier one of the same device still runs (its window
// closed early, after a departure or a second cancel) waits for it, within
// a bound, so that the two never talk to the device or write the shared
// results at once.
class DeviceWorkerGate {
public:
    DeviceWorkerGate() = delete;

    // Held while a worker runs; released when destroyed.
    class Lease {
    public:
        ~Lease();
        Lease(const Lease &) = delete;
        Lease &operator=(const Lease &) = delete;

    private:
        friend class DeviceWorkerGate;
        explicit Lease(QString key) : key_(std::move(key)) {}
        QString key_;
    };

    // Waits until no other worker holds `deviceKey` (at most `timeoutMs`)
    // and takes it; nullptr when the bound ran out.
    static std::unique_ptr<Lease> acquire(const QString &deviceKey, int timeoutMs);
    // Whether a worker holds `deviceKey` now.
    static bool isHeld(const QString &deviceKey);
};
