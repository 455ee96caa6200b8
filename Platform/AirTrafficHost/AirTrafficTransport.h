#pragma once

#include <QVariantMap>

#include <atomic>
#include <chrono>
#include <cstdint>

// How a wait for the device's next message ended.
enum class ATReadEnd {
    Message,        // a message arrived
    NoMoreMessages, // the connection is closed or the device left: none will come
    TimedOut,       // the bound passed without a message
    Cancelled,      // the caller's cancel flag was set
};

// The device side of one sync connection, as a device backend offers it.
// Messages in both directions are dictionaries with "Command" (the name) and
// "Params" (a dictionary). A transport may be used from several threads: the
// worker that talks and reads, and another that closes it.
class AirTrafficTransport {
public:
    using Clock = std::chrono::steady_clock;

    virtual ~AirTrafficTransport() = default;

    // Hands one host message to the device; a status of AirTrafficHostStatus.
    virtual std::uint32_t send(const QVariantMap &message) = 0;
    // Waits for the device's next message until `deadline`, waking when
    // `cancel` (may be null) becomes true, when the connection is closed and
    // when the device leaves.
    virtual ATReadEnd receive(QVariantMap *message, Clock::time_point deadline,
                              const std::atomic<bool> *cancel) = 0;
    // The host's side ends: the device hears nothing more, and every read
    // answers that no message will come.
    virtual void close() = 0;
};
