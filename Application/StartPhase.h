#pragma once

// The start window's decision, made from what has happened since the start
// rather than from a clock: a device taken (its record is there, its
// arrival with the handshake done) is loaded at once; once the platform has
// reported the devices attached at the start and every one of their
// arrivals has ended without a usable device, a short grace runs (for a
// device the USB device service reports a moment late) and the window opens
// on the no-device view. An arrival still running when the grace is over is
// waited for. The no-device view takes the devices that arrive later.
class StartPhase {
public:
    // The grace after the devices present were reported, in milliseconds.
    static constexpr int kGraceMs = 300;

    enum class Decision {
        Wait,       // nothing to do yet
        StartGrace, // start the grace timer (answered once)
        Load,       // load the taken device and show it
        NoDevice,   // open on the no-device view
    };

    // A usable device's record is there.
    Decision deviceTaken();
    // Every device reported so far has been handled and no arrival runs.
    Decision arrivalsSettled();
    // The grace ran out; `settledNow` says whether no arrival runs now.
    Decision graceOver(bool settledNow);

    // Whether Load or NoDevice has been decided; every later event answers
    // that same decision again.
    bool isFinished() const { return finished_ != Decision::Wait; }

private:
    bool graceStarted_ = false;
    bool graceOver_ = false;
    Decision finished_ = Decision::Wait;
};
