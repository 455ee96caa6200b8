#pragma once

#include "SimulatedFaults.h"

#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>

// The cable between the computer and one simulated device. A real device
// answers each file-service request after about a millisecond and moves
// about 30 MB/s over USB 2; a simulated one answers at once unless its
// device.plist models the link:
//
//   "Link" = { "RequestLatency": seconds, a real number (0.001 is 1 ms),
//              "BytesPerSecond": an integer }
//
// Every file-service call then waits the latency once, and every read and
// write also waits bytes / BytesPerSecond. The device has one link, shared
// by all its file-service connections like a single USB pipe: latencies of
// concurrent requests overlap (each is a round trip), but their bytes queue
// on the pipe one transfer after the other, so two connections reading at
// once each get about half the rate.
//
// The dictionary is input like the rest of the device: a missing, zero or
// unusable value (not a number, negative, NaN) means no delay, a latency
// above kMaxLatency is cut to it, and a rate below kMinBytesPerSecond is
// raised to it, so a crafted device cannot stall its reader for long. Waits
// end early, within kWaitSlice, once the device has left.
class SimulatedLink {
public:
    using Duration = std::chrono::nanoseconds;
    static constexpr Duration kMaxLatency = std::chrono::seconds(1);
    static constexpr std::int64_t kMinBytesPerSecond = 1'000'000;          // about USB 1.1
    static constexpr std::int64_t kMaxBytesPerSecond = 1'000'000'000'000;  // beyond: no measurable wait
    static constexpr Duration kWaitSlice = std::chrono::milliseconds(5);

    struct Settings {
        Duration requestLatency{0};    // 0: requests do not wait
        std::int64_t bytesPerSecond = 0; // 0: bytes do not wait
        bool isOff() const { return requestLatency.count() == 0 && bytesPerSecond == 0; }
        bool operator==(const Settings &) const = default;
    };

    // The USB 2 preset: 1 ms per request, 30,000,000 bytes per second.
    static Settings usb2();
    // Reads a device.plist "Link" value (an invalid variant when absent).
    // Each value refused or adjusted adds a line to `problems`.
    static Settings parse(const QVariant &link, QStringList *problems = nullptr);
    // The "Link" dictionary for these settings (empty when off).
    static QVariantMap toPlist(const Settings &settings);

    SimulatedLink(const Settings &settings, std::shared_ptr<const SimulatedFaults> faults);

    const Settings &settings() const { return settings_; }
    bool isOff() const { return settings_.isOff(); }

    // Waits one request's latency. False, sooner, when the device left.
    bool request() const;
    // Waits for `bytes` to cross the pipe after the transfers already queued
    // on it. False, sooner, when the device left.
    bool transfer(std::int64_t bytes);

private:
    bool waitUntil(std::chrono::steady_clock::time_point deadline) const;
    bool gone() const { return faults_->detached.load(); }

    const Settings settings_;
    const std::shared_ptr<const SimulatedFaults> faults_;
    std::mutex mutex_;
    std::chrono::steady_clock::time_point pipeFreeAt_{};
};
