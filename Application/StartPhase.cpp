#include "StartPhase.h"

StartPhase::Decision StartPhase::deviceTaken()
{
    if (!isFinished())
        finished_ = Decision::Load;
    return finished_;
}

StartPhase::Decision StartPhase::arrivalsSettled()
{
    if (isFinished())
        return finished_;
    if (!graceStarted_) {
        graceStarted_ = true;
        return Decision::StartGrace;
    }
    // A late arrival ran past the grace and ended without a usable device.
    if (graceOver_)
        finished_ = Decision::NoDevice;
    return finished_;
}

StartPhase::Decision StartPhase::graceOver(bool settledNow)
{
    if (isFinished())
        return finished_;
    graceOver_ = true;
    if (settledNow)
        finished_ = Decision::NoDevice;
    return finished_;
}
