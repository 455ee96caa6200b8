#pragma once

#include <atomic>

// What a test makes the camera of one simulated device do, and what the
// camera counts. Fields may be set from any thread.
struct SimulatedCameraFaults {
    // The browser never sees the device at all.
    std::atomic<bool> invisible{false};
    // The device is there but offers no camera (as a device of another backend).
    std::atomic<bool> noCamera{false};
    // After this many removals the camera stops answering (no report at all); -1 never.
    std::atomic<int> answerRemovals{-1};

    // Bookkeeping.
    std::atomic<int> sessionsOpened{0};
    std::atomic<int> removals{0};
};
