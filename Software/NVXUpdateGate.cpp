#include "NVXUpdateGate.h"

#include "NVXCheckUpdater.h"

void NVXUpdateGate::setManualCheckRunning(bool running)
{
    manualCheckRunning_ = running;
    // The person is shown a fresh result; an older background one would
    // only repeat or contradict it.
    if (running)
        deferred_.reset();
}

NVXUpdateGate::Decision NVXUpdateGate::backgroundResult(int status, NVXUpdateInfoPtr info)
{
    if (!backgroundCheckEnabled_ || status != NVXCheckUpdater::NewerVersion || !info)
        return Decision::Ignore;
    if (isIdle())
        return Decision::ShowNow;
    deferred_ = std::move(info);
    return Decision::DeferredUntilIdle;
}

NVXUpdateInfoPtr NVXUpdateGate::takeDeferredIfIdle()
{
    if (!isIdle())
        return nullptr;
    return std::exchange(deferred_, nullptr);
}
