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
class UsbBoundedCall {
public:
    UsbBoundedCall() = delete;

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
        std::thread([state, call = std::move(call), discard = std::move(discard)]() mutable {
            T result = call();
            std::unique_lock lock(state->mutex);
            if (state->abandoned) {
                lock.unlock();
                if (discard)
                    discard(result);
                return;
            }
            state->result = std::move(result);
            state->done.notify_all();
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
};
