/*
 * Sends Qt messages into a LogManager through one process-wide handler. The constructor stores its
 * target in globals and installs the handler; the destructor puts the previous handler back.
 */
#include "QtMessageCapture.h"

#include "LogManager.h"

#include <atomic>
#include <cstdio>

namespace {
std::atomic<bool> gCapturing{false};
std::atomic<LogManager *> gLog{nullptr};
QtMessageHandler gPrevious = nullptr;
} // namespace

QtMessageCapture::QtMessageCapture(LogManager *log)
{
    gLog.store(log);
    gCapturing.store(true);
    gPrevious = qInstallMessageHandler(&QtMessageCapture::handle);
}

QtMessageCapture::~QtMessageCapture()
{
    qInstallMessageHandler(gPrevious);
    gCapturing.store(false);
    gLog.store(nullptr);
}

void QtMessageCapture::handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // A message raised while one is written (by the log itself) goes
    // straight to Qt's own output.
    thread_local bool inside = false;
    const bool serious = type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg;
    // The thread-local flag stops a message raised while logging from being logged again; such a
    // message, or any message when capture is off, goes to the previous handler instead.
    if (!inside && gCapturing.load()) {
        inside = true;
        LogManager *log = gLog.load();
        if (!log)
            log = &LogManager::singleton();
        const QString line = qFormatLogMessage(type, context, message);
        if (type == QtCriticalMsg || type == QtFatalMsg)
            log->writeErrorLog(line);
        else if (type == QtWarningMsg)
            log->writeWarnLog(line);
        else
            log->writeInfoLog(line);
        const bool echoed = log->consoleEcho();
        inside = false;
        // Debug and info lines end here. Warnings and worse go on to Qt's output only while the
        // echo is off, so they never print twice.
        if (!serious || echoed)
            return;
    }
    // With no earlier handler, Qt's formatted line is printed to standard error.
    if (gPrevious)
        gPrevious(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}
