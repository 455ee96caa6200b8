#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

// One thread for the whole process that runs a function when its time has
// come, unless it was disarmed first: it ends a wait inside the library
// that no time-out of the library bounds (an encrypted read, the encryption
// handshake) by shutting the connection down at the deadline.
class UsbWatchdog {
public:
    using Ticket = std::uint64_t;

    static UsbWatchdog &instance();
    ~UsbWatchdog();
    UsbWatchdog(const UsbWatchdog &) = delete;
    UsbWatchdog &operator=(const UsbWatchdog &) = delete;

    // `expire` runs on the watchdog's thread at `when`, unless disarmed.
    Ticket arm(std::chrono::steady_clock::time_point when, std::function<void()> expire);
    // After this returns the ticket's function is not running and never
    // will (it waits for a run in progress).
    void disarm(Ticket ticket);

private:
    UsbWatchdog() = default;
    void run();

    struct Entry {
        std::chrono::steady_clock::time_point when;
        std::function<void()> expire;
    };
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    std::map<Ticket, Entry> entries_;
    Ticket next_ = 1;
    Ticket running_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};
