#pragma once

#include <QString>

#include <atomic>
#include <mutex>

// Faults a test injects into the sync agent of one simulated device. Every
// field may be set from any thread while a sync runs.
struct SimulatedSyncFaults {
    // "ConnectionInvalid" is answered instead of "SyncAllowed" this many
    // times (each time on a new connection), and the device then closes that
    // connection.
    std::atomic<int> connectionInvalidBeforeAllowed{0};

    // The device leaves when it receives the host's message named so, the
    // `leaveOnOccurrence`-th time (1 the first): from then on reads answer
    // no message and file-service calls fail.
    void leaveOn(const QString &command, int occurrence = 1)
    {
        std::lock_guard lock(mutex_);
        leaveCommand_ = command;
        leaveOccurrence_ = occurrence;
    }
    // The asset with this UUID text is refused when it arrives: left out of
    // the library, as for an invalid container.
    void refuseAsset(const QString &uuid)
    {
        std::lock_guard lock(mutex_);
        refusedAsset_ = uuid.toUpper();
    }
    // The n-th asset that arrives complete (1 the first) is refused as above;
    // 0: none. For tests that cannot know the UUIDs beforehand.
    std::atomic<int> refuseArrivalNumber{0};
    std::atomic<int> arrivals{0};
    // The device stops answering after it took the description: no manifest
    // and no end message ever come (a hung device).
    std::atomic<bool> silentAfterDescription{false};
    // The device asks for no asset: it answers the description with
    // "SyncFinished" at once, applying it without the pictures it would
    // have asked for.
    std::atomic<bool> finishInsteadOfManifest{false};

    QString refusedAsset() const
    {
        std::lock_guard lock(mutex_);
        return refusedAsset_;
    }
    // Whether the device leaves on this (counted) message.
    bool leavesOn(const QString &command, int occurrence) const
    {
        std::lock_guard lock(mutex_);
        return !leaveCommand_.isEmpty() && command == leaveCommand_ && occurrence == leaveOccurrence_;
    }

private:
    mutable std::mutex mutex_;
    QString leaveCommand_;
    int leaveOccurrence_ = 1;
    QString refusedAsset_;
};
