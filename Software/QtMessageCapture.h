#pragma once

#include <QtGlobal>

class LogManager;

// While it lives, Qt's own messages of the whole process (qInfo, qWarning
// and the rest, from every layer) go into the log. When the log's console
// echo is off, warnings and worse still reach standard error as Qt prints
// them, so a fault stays visible; information lines then stay in the file.
// One at a time; made and destroyed on the main thread.
class QtMessageCapture {
public:
    // Into the given log; without one, into the process-wide log, made only
    // when the first message comes.
    explicit QtMessageCapture(LogManager *log = nullptr);
    ~QtMessageCapture();
    QtMessageCapture(const QtMessageCapture &) = delete;
    QtMessageCapture &operator=(const QtMessageCapture &) = delete;

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message);
};
