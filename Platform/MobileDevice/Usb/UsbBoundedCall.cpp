#include "UsbBoundedCall.h"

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

// At the end of the process (static destruction, before the libraries'
// own teardown), calls still inside the library get a moment to return.
struct WaitAtExit {
    ~WaitAtExit() { UsbBoundedCall::waitForRunning(std::chrono::seconds(1)); }
};

WaitAtExit &waitAtExit()
{
    static WaitAtExit wait;
    return wait;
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
    waitAtExit(); // made before the first call, so it is undone after it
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
