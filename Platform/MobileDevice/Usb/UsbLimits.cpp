/*
 * Keeps the answer time-out in one process-wide atomic, where 0 means the 10 s default; the
 * environment seeds it once at first use, and setAnswerTimeout replaces it.
 */
#include "UsbLimits.h"

#include <QByteArray>

#include <atomic>

namespace {
constexpr std::chrono::milliseconds kDefaultTimeout(10000);

std::atomic<long long> &overrideMs()
{
    static std::atomic<long long> ms{[] {
        bool ok = false;
        const long long v = qEnvironmentVariableIntValue("SNAPVALE_USB_ANSWER_TIMEOUT_MS", &ok);
        // An unset, unparsable, zero or negative variable yields 0, so the default applies.
        return ok && v > 0 ? v : 0LL;
    }()};
    return ms;
}
} // namespace

std::chrono::milliseconds UsbLimits::answerTimeout()
{
    const long long ms = overrideMs().load();
    return ms > 0 ? std::chrono::milliseconds(ms) : kDefaultTimeout;
}

void UsbLimits::setAnswerTimeout(std::chrono::milliseconds timeout)
{
    overrideMs().store(timeout.count() > 0 ? timeout.count() : 0);
}
