#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

// Runs a library call that may wait longer than a device is allowed to (the
// calls into the USB device service, the library's own pairing handshake)
// on a thread of its own, and waits for it until the deadline or until
// `interrupted` is set. A call still running then is left to finish by
// itself: it owns everything it touches (the function and what it captured
// by value), and `discard` disposes of a result nobody takes any more.
//
// Such a call may still be inside the library when the process ends (a
// pairing that makes keys, a device that never answers); the ordinary exit
// then tears down the globals it uses (the cryptography library's among
// them) under it. So the calls still running are counted, and a program
// ends through settleBeforeExit().
class UsbBoundedCall {
public:
    UsbBoundedCall() = delete;

    // The calls whose threads have not finished.
    static int running();
    // Waits until no call runs or `limit` has passed; answers whether none runs.
    static bool waitForRunning(std::chrono::milliseconds limit);
    // For the end of main(): answers `status` once no call runs, waiting a
    // second at most; with a call still running it flushes the standard
    // streams and ends the process at once with `status`, without the
    // teardown that would pull the globals from under that call.
    static int settleBeforeExit(int status);

    template <typename T>
    static std::optional<T> run(std::function<T()> call, std::function<void(T &)> discard,
                                std::chrono::steady_clock::time_point deadline,
                                const std::atomic<bool> *interrupted = nullptr)
    {
        struct State {
            std::mutex mutex;
            std::condition_variable done;
            std::optional<T> result;
            bool abandoned = false;
        };
        auto state = std::make_shared<State>();
        started();
        std::thread([state, call = std::move(call), discard = std::move(discard)]() mutable {
            {
                // Everything the call owns goes before the thread counts as
                // finished.
                const auto shared = std::move(state);
                const auto work = std::move(call);
                const auto dispose = std::move(discard);
                T result = work();
                std::unique_lock lock(shared->mutex);
                if (shared->abandoned) {
                    lock.unlock();
                    if (dispose)
                        dispose(result);
                } else {
                    shared->result = std::move(result);
                    shared->done.notify_all();
                }
            }
            finished();
        }).detach();
        std::unique_lock lock(state->mutex);
        while (!state->result) {
            if (interrupted && interrupted->load())
                break;
            // Short slices, so an interruption is noticed soon.
            const auto slice = std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(20));
            state->done.wait_until(lock, slice);
            if (!state->result && std::chrono::steady_clock::now() >= deadline)
                break;
        }
        if (!state->result)
            state->abandoned = true;
        return std::move(state->result);
    }

private:
    static void started();
    static void finished();
};
