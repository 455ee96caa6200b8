#pragma once

#include <QtGlobal>

#include <chrono>

// How long and how large a device's answers may be. Every read of the
// device's protocols (lockdown, the file service, the container and message
// services, and the calls into the USB device service) waits at most
// answerTimeout() for a whole answer, and an answer that announces more than
// its protocol's maximum is refused before anything is allocated for it.
class UsbLimits {
public:
    UsbLimits() = delete;

    // 10 s, unless SNAPVALE_USB_ANSWER_TIMEOUT_MS (milliseconds) says
    // otherwise at the first use: tests of a device that does not answer
    // wait for a fraction of a second instead.
    static std::chrono::milliseconds answerTimeout();
    // For tests in the same process; zero returns to the default.
    static void setAnswerTimeout(std::chrono::milliseconds timeout);
    static std::chrono::steady_clock::time_point answerDeadline()
    {
        return std::chrono::steady_clock::now() + answerTimeout();
    }

    // A lockdown answer is a property list of a few kilobytes (a whole
    // value domain stays well below this).
    static constexpr quint32 kMaxLockdownAnswer = 4u << 20;
    // The container service's answers are a few hundred bytes.
    static constexpr quint32 kMaxContainerAnswer = 1u << 20;
    // A file-service answer after its header: a file read answers at most
    // what was asked for (a few megabytes), a folder listing or a file's
    // information far less.
    static constexpr quint64 kMaxFileAnswer = 16u << 20;
    // The largest file read asked for in one request.
    static constexpr quint32 kMaxFileReadRequest = 4u << 20;
};
