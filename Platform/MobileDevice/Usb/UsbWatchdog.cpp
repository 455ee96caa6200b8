/*
 * Runs one thread, started by the first arm, that calls each armed callback once when its time
 * passes unless it is disarmed first. disarm removes the entry and, if that callback is running,
 * waits for it to end, so the callback's object may be destroyed once disarm returns.
 */
#include "UsbWatchdog.h"

UsbWatchdog &UsbWatchdog::instance()
{
    static UsbWatchdog watchdog;
    return watchdog;
}

UsbWatchdog::~UsbWatchdog()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        entries_.clear();
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

UsbWatchdog::Ticket UsbWatchdog::arm(std::chrono::steady_clock::time_point when, std::function<void()> expire)
{
    std::lock_guard lock(mutex_);
    if (!thread_.joinable())
        thread_ = std::thread([this] { run(); });
    const Ticket ticket = next_++;
    entries_.emplace(ticket, Entry{when, std::move(expire)});
    wake_.notify_all();
    return ticket;
}

void UsbWatchdog::disarm(Ticket ticket)
{
    std::unique_lock lock(mutex_);
    entries_.erase(ticket);
    finished_.wait(lock, [&] { return running_ != ticket; });
}

void UsbWatchdog::run()
{
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (entries_.empty()) {
            wake_.wait(lock);
            continue;
        }
        auto first = entries_.begin();
        // A linear scan for the earliest time; arm's notify wakes the wait when a nearer entry is
        // added.
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->second.when < first->second.when)
                first = it;
        if (std::chrono::steady_clock::now() < first->second.when) {
            wake_.wait_until(lock, first->second.when);
            continue;
        }
        const Ticket ticket = first->first;
        std::function<void()> expire = std::move(first->second.expire);
        entries_.erase(first);
        running_ = ticket;
        // The lock is released while the callback runs, so other threads can arm and disarm
        // meanwhile.
        lock.unlock();
        expire();
        lock.lock();
        running_ = 0;
        finished_.notify_all();
    }
}
