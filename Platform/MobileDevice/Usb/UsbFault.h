#pragma once

#include <QString>

#include <chrono>
#include <cstdint>
#include <mutex>

// The first way a device's answers went wrong on the wire: no answer in
// time, an answer that stopped in the middle, one that announced more than
// is accepted, or one that cannot be read. It is shared by a device and
// every connection to it; once set, every call to the device fails at once
// with it (a device that broke its protocol once is not waited for again
// until it is plugged in anew). A connection that closes, or a device that
// leaves, is no fault of this kind.
class UsbFault {
public:
    enum class Kind { None, NoAnswer, PartialAnswer, TooLarge, Unreadable };

    // Records the fault unless one is recorded already. `got` and
    // `expected` are bytes (what came of an answer, what it announced),
    // `timeout` the wait that ran out.
    void record(Kind kind, quint64 got = 0, quint64 expected = 0,
                std::chrono::milliseconds timeout = std::chrono::milliseconds(0));
    bool isSet() const;
    Kind kind() const;
    // The device-level status of the fault (MobileDeviceStatus), 0 when none.
    std::uint32_t status() const;
    // What went wrong and what to do, for a person; empty when nothing did.
    QString describe() const;

    // "2 GB", "640 KB", "12 bytes".
    static QString sizeText(quint64 bytes);
    // "10 s", "0.4 s".
    static QString secondsText(std::chrono::milliseconds ms);

private:
    mutable std::mutex mutex_;
    Kind kind_ = Kind::None;
    quint64 got_ = 0;
    quint64 expected_ = 0;
    std::chrono::milliseconds timeout_{0};
};
