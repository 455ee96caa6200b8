/*
 * Turns the device.plist Link dictionary into Settings and back, and makes file-service calls wait
 * as a link with those settings would. parse() checks each value and clamps it into the allowed
 * range, noting every change; toPlist() writes settings back under the same keys. A SimulatedLink
 * then paces its callers: request() sleeps one latency, transfer() books its bytes on one shared
 * pipe and sleeps until they are through, both by waitUntil(), which gives up as soon as the
 * device is detached.
 */
#include "SimulatedLink.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <thread>

namespace {

const QString kLatencyKey = QStringLiteral("RequestLatency");
const QString kRateKey = QStringLiteral("BytesPerSecond");

// The value as a number, or nothing for anything else (a text, a date, a
// dictionary); a numeric text is not taken either.
std::optional<double> number(const QVariant &v)
{
    // Only numeric types count: a text such as "0.5" or a bool falls to the default, so no plist
    // text is read as a number.
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return v.toDouble();
    default:
        return std::nullopt;
    }
}

// The list is optional: with none given, the notes are dropped.
void note(QStringList *problems, const QString &line)
{
    if (problems)
        *problems << line;
}

} // namespace

SimulatedLink::Settings SimulatedLink::usb2()
{
    // E.g. a 3,000,000-byte read waits 1 ms of latency plus 100 ms on the pipe.
    return Settings{std::chrono::milliseconds(1), 30'000'000};
}

SimulatedLink::Settings SimulatedLink::parse(const QVariant &link, QStringList *problems)
{
    Settings s;
    // An absent Link is no problem: the link stays off and nothing is noted.
    if (!link.isValid())
        return s;
    if (link.typeId() != QMetaType::QVariantMap) {
        note(problems, QStringLiteral("Link is not a dictionary; the link is off"));
        return s;
    }
    const QVariantMap map = link.toMap();
    // Unknown keys are reported but do not stop the known ones from being read.
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.key() != kLatencyKey && it.key() != kRateKey)
            note(problems, QStringLiteral("Link: unknown key %1 ignored").arg(it.key()));
    }

    if (map.contains(kLatencyKey)) {
        const auto seconds = number(map.value(kLatencyKey));
        // NaN is tested apart because it compares false with everything and would pass the < 0
        // test.
        if (!seconds || std::isnan(*seconds) || *seconds < 0) {
            note(problems, QStringLiteral("Link: RequestLatency is not a number of seconds >= 0; no latency"));
        } else if (*seconds > std::chrono::duration<double>(kMaxLatency).count()) {
            note(problems, QStringLiteral("Link: RequestLatency %1 s cut to %2 s")
                               .arg(*seconds)
                               .arg(std::chrono::duration<double>(kMaxLatency).count()));
            s.requestLatency = kMaxLatency;
        } else {
            // Seconds to whole nanoseconds, rounded: 0.001 becomes 1,000,000 ns.
            s.requestLatency = Duration(std::llround(*seconds * 1e9));
        }
    }

    if (map.contains(kRateKey)) {
        const auto rate = number(map.value(kRateKey));
        if (!rate || std::isnan(*rate) || *rate < 0) {
            note(problems, QStringLiteral("Link: BytesPerSecond is not a number >= 0; no rate limit"));
        } else if (*rate == 0) {
            // zero: no rate limit, as documented
        } else if (*rate < double(kMinBytesPerSecond)) {
            // E.g. 1000 is raised to 1,000,000.
            note(problems,
                 QStringLiteral("Link: BytesPerSecond %1 raised to %2").arg(*rate).arg(kMinBytesPerSecond));
            s.bytesPerSecond = kMinBytesPerSecond;
        } else {
            // The top is compared as a double before rounding, so a huge value such as 1e300
            // becomes kMaxBytesPerSecond instead of reaching llround.
            s.bytesPerSecond = *rate >= double(kMaxBytesPerSecond) ? kMaxBytesPerSecond : std::llround(*rate);
        }
    }
    return s;
}

QVariantMap SimulatedLink::toPlist(const Settings &settings)
{
    // Off settings write nothing, and parse() of an empty dictionary gives off settings again.
    if (settings.isOff())
        return {};
    // The latency goes back as a real number of seconds and the rate as an integer, the forms
    // parse() reads.
    return QVariantMap{{kLatencyKey, std::chrono::duration<double>(settings.requestLatency).count()},
                       {kRateKey, qint64(settings.bytesPerSecond)}};
}

SimulatedLink::SimulatedLink(const Settings &settings, std::shared_ptr<const SimulatedFaults> faults)
    : settings_(settings), faults_(std::move(faults))
{
}

bool SimulatedLink::waitUntil(std::chrono::steady_clock::time_point deadline) const
{
    // Sleeps in slices so that a departure ends the wait soon.
    for (;;) {
        // Leaving is checked before the deadline, so a detached device fails even a wait already
        // over.
        if (gone())
            return false;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return true;
        // Sleeps at most kWaitSlice at a time, so a departure is seen within about 5 ms.
        std::this_thread::sleep_until(std::min(deadline, now + kWaitSlice));
    }
}

bool SimulatedLink::request() const
{
    // Zero latency waits not at all but still answers false once the device has left.
    if (settings_.requestLatency.count() == 0)
        return !gone();
    return waitUntil(std::chrono::steady_clock::now() + settings_.requestLatency);
}

bool SimulatedLink::transfer(std::int64_t bytes)
{
    // No rate, or nothing to move, waits nothing; still false after a departure.
    if (settings_.bytesPerSecond == 0 || bytes <= 0)
        return !gone();
    // Time for these bytes alone, in nanoseconds: 3,000,000 bytes at 30,000,000 per second is
    // 100,000,000 ns.
    const Duration time(std::llround(double(bytes) * 1e9 / double(settings_.bytesPerSecond)));
    std::chrono::steady_clock::time_point done;
    {
        // Queue behind the transfers already on the pipe.
        std::lock_guard lock(mutex_);
        // The transfer starts when the pipe is free or now, whichever is later: with the pipe busy
        // 40 ms more, a 100 ms transfer ends 140 ms from now, and the next booking queues behind
        // it.
        const auto start = std::max(std::chrono::steady_clock::now(), pipeFreeAt_);
        done = start + time;
        pipeFreeAt_ = done;
    }
    // The wait runs outside the lock so other transfers can book their slots meanwhile; a
    // departure ends it early but leaves the booked slot in pipeFreeAt_.
    return waitUntil(done);
}
