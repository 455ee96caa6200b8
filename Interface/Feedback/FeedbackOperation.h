#pragma once

#include <functional>

class OperationEvents;

// What a feedback window asks of the operation it shows. Each member may be
// empty when the operation does not offer it (a refresh has no sync to end,
// the Camera Roll deleter cannot be cancelled; a refresh announces nothing,
// its owner ends the wait). The transfer driver and the deleter hand their
// own calls and announcements in; tests hand in fakes.
struct FeedbackOperation {
    std::function<void()> start;                 // begins the work (on the UI thread; the work runs elsewhere)
    std::function<void(bool)> setCancelled;      // asks the work to stop before its next step
    std::function<void(bool)> setDeviceLeft;     // tells the work the device left while it ran
    std::function<bool()> isSynced;              // a sync request was sent to the device
    std::function<void()> endSync;               // ends that sync
    const OperationEvents *events = nullptr;     // what the work announces; must outlive the window's use
};
