/*
 * Keeps one process-wide count of bounded-call threads that have not ended. Each run() calls
 * started() before starting its thread, and the thread calls finished() as its last step; waiters
 * block on the condition variable until the count reaches 0.
 */
#include "UsbBoundedCall.h"

#include <cstdio>
#include <cstdlib>

namespace {

struct Running {
    std::mutex mutex;
    std::condition_variable changed;
    int count = 0;
};

Running &runningCalls()
{
    // Never destroyed: a call's thread may finish while the process ends.
    static Running *calls = new Running;
    return *calls;
}

} // namespace

int UsbBoundedCall::running()
{
    Running &calls = runningCalls();
    std::lock_guard lock(calls.mutex);
    return calls.count;
}

bool UsbBoundedCall::waitForRunning(std::chrono::milliseconds limit)
{
    Running &calls = runningCalls();
    std::unique_lock lock(calls.mutex);
    return calls.changed.wait_for(lock, limit, [&] { return calls.count == 0; });
}

void UsbBoundedCall::started()
{
    Running &calls = runningCalls();
    std::lock_guard lock(calls.mutex);
    ++calls.count;
}

void UsbBoundedCall::finished()
{
    Running &calls = runningCalls();
    std::lock_guard lock(calls.mutex);
    --calls.count;
    calls.changed.notify_all();
}

int UsbBoundedCall::settleBeforeExit(int status)
{
    // std::_Exit skips static destructors and atexit handlers, and whether it flushes stdio is
    // implementation-defined, so the streams are flushed first.
    if (waitForRunning(std::chrono::seconds(1)))
        return status;
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}
