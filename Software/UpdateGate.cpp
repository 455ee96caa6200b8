#include "UpdateGate.h"

#include "UpdateChecker.h"

void UpdateGate::setManualCheckRunning(bool running)
{
    manualCheckRunning_ = running;
    // The person is shown a fresh result; an older background one would
    // only repeat or contradict it.
    if (running)
        deferred_.reset();
}

UpdateGate::Decision UpdateGate::backgroundResult(int status, UpdateInfoPtr info)
{
    if (!backgroundCheckEnabled_ || status != UpdateChecker::NewerVersion || !info)
        return Decision::Ignore;
    if (isIdle())
        return Decision::ShowNow;
    deferred_ = std::move(info);
    return Decision::DeferredUntilIdle;
}

UpdateInfoPtr UpdateGate::takeDeferredIfIdle()
{
    if (!isIdle())
        return nullptr;
    return std::exchange(deferred_, nullptr);
}
