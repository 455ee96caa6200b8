#pragma once

// The countdown of the start window. It ticks once a second: a device taken
// by the second tick is loaded and shown; otherwise the countdown runs out at
// the fifth tick and the window opens on the no-device view (the no-device
// view then takes devices that arrive later).
class StartPhase {
public:
    enum class Decision {
        Wait,     // keep ticking
        Load,     // stop ticking: load the taken device and show it
        NoDevice, // stop ticking: open on the no-device view (after a short pause)
    };

    // One tick; `deviceTaken` says whether a device with a live handle has
    // been taken. After a decision other than Wait, every tick answers that
    // same decision again (the timer should have stopped).
    Decision tick(bool deviceTaken);
    bool isFinished() const { return finished_ != Decision::Wait; }
    double waitTime() const { return waitTime_; }

private:
    double waitTime_ = 5.0;
    Decision finished_ = Decision::Wait;
};
