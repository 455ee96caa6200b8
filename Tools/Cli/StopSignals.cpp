/*
 * Installs SIGINT and SIGTERM handlers that record the signal number in a global and write it as
 * one byte into a non-blocking pipe. A socket notifier on the pipe's read end wakes the event
 * loop, which drains the pipe and passes the last number to the callback. The write end is held in
 * one global, so a later instance replaces an earlier one's pipe for the handler.
 */
#include "StopSignals.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t g_received = 0;
volatile int g_writeEnd = -1;

void noteSignal(int signal)
{
    g_received = signal;
    const int fd = g_writeEnd;
    if (fd >= 0) {
        const char byte = char(signal);
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1); // a full pipe already says enough
    }
}

} // namespace

StopSignals::StopSignals(std::function<void(int)> stopped) : stopped_(std::move(stopped))
{
    g_received = 0;
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) == 0) {
        g_writeEnd = pipe_[1];
        notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] {
            char byte = 0;
            int last = 0;
            // Drains every queued byte so that a burst of signals is handled in one activation.
            // Only the last number reaches the callback, and if no byte was read, `last` stays 0
            // and nothing is called.
            while (::read(pipe_[0], &byte, 1) == 1)
                last = byte;
            if (last != 0 && stopped_)
                stopped_(last);
        });
    }
    struct sigaction action {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &oldInt_);
    sigaction(SIGTERM, &action, &oldTerm_);
}

StopSignals::~StopSignals()
{
    sigaction(SIGINT, &oldInt_, nullptr);
    sigaction(SIGTERM, &oldTerm_, nullptr);
    // Cleared before the pipe is closed, so the handler's `fd >= 0` check stops any late write to
    // a closed descriptor.
    g_writeEnd = -1;
    notifier_.reset();
    for (int fd : pipe_)
        if (fd >= 0)
            ::close(fd);
}

int StopSignals::received() { return g_received; }
