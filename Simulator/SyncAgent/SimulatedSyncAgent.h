#pragma once

#include "SimulatedSyncFaults.h"

#include <QList>
#include <QVariantMap>

#include <atomic>
#include <memory>
#include <mutex>

class SimulatedDevice;

// The sync service of one simulated device: the fault switches a test sets
// and a record of every message the host sent, over all its connections.
// Each connection (SimulatedSyncConnection) runs the device's side of one
// conversation.
class SimulatedSyncAgent {
public:
    // Makes simulated devices offer their sync service to the sync-connection
    // call set; other devices stay without one. Safe to call more than once.
    static void install();
    // The agent of a device (made on first use, kept while the device lives).
    static std::shared_ptr<SimulatedSyncAgent> of(const std::shared_ptr<SimulatedDevice> &device);

    SimulatedSyncFaults &faults() { return faults_; }

    // Every host message received, in order.
    QList<QVariantMap> hostMessages() const;
    void record(const QVariantMap &message);
    // The anchor the device reports in "ReadyForSync"; it moves on with
    // every applied sync.
    QString anchor() const;
    void advanceAnchor();
    // Connections the host opened and has not closed yet (invalidated or
    // released for the last time).
    int openConnections() const { return open_.load(); }
    void connectionOpened() { ++open_; }
    void connectionClosed() { --open_; }

private:
    SimulatedSyncFaults faults_;
    mutable std::mutex mutex_;
    QList<QVariantMap> messages_;
    int anchor_ = 1;
    std::atomic<int> open_{0};
};
