#pragma once

#include <QSocketNotifier>

#include <csignal>
#include <functional>
#include <memory>

// The termination requests (SIGINT, SIGTERM) that stop a command while it
// runs its event loop. The handler only writes the signal's number into a
// pipe; the event loop reads it and calls `stopped` on the command's thread,
// so nothing is polled. The earlier handlers come back when this ends.
class StopSignals {
public:
    explicit StopSignals(std::function<void(int signal)> stopped);
    ~StopSignals();
    StopSignals(const StopSignals &) = delete;
    StopSignals &operator=(const StopSignals &) = delete;

    // The last signal received, or 0.
    static int received();

private:
    std::function<void(int)> stopped_;
    int pipe_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
    struct sigaction oldInt_ {};
    struct sigaction oldTerm_ {};
};
