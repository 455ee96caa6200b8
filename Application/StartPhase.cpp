#include "StartPhase.h"

StartPhase::Decision StartPhase::tick(bool deviceTaken)
{
    if (finished_ != Decision::Wait)
        return finished_;
    if (waitTime_ <= 1.0)
        return finished_ = Decision::NoDevice;
    waitTime_ -= 1.0;
    if (!deviceTaken)
        return Decision::Wait;
    // Only the second tick takes the device: one that arrives later is left
    // to the no-device view.
    if (waitTime_ != 3.0)
        return Decision::Wait;
    return finished_ = Decision::Load;
}
