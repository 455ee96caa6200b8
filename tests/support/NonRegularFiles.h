#pragma once

#include <QFile>
#include <QString>

#include <chrono>
#include <fcntl.h>
#include <csignal>
#include <functional>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

// Files that are not regular files, for tests of code that must refuse them.

// Makes a named pipe at `path`; answers whether it could.
inline bool makeFifo(const QString &path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// Runs `work` and answers whether it returned within `timeoutMs`. A call
// still waiting on the pipe at `fifo` is then released (a writer appears and
// leaves at once), so a failing test ends instead of hanging.
inline bool returnsWithin(const std::function<void()> &work, const QString &fifo, int timeoutMs = 5000)
{
    std::signal(SIGPIPE, SIG_IGN); // a released writer then fails instead of ending the tests
    auto done = std::async(std::launch::async, work);
    if (done.wait_for(std::chrono::milliseconds(timeoutMs)) == std::future_status::ready)
        return true;
    // A read-write open of a pipe never waits, and counts as the other end
    // for an open waiting for either.
    for (int i = 0; i < 100 && done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready; ++i) {
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_RDWR | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    }
    done.wait();
    return false;
}
