#pragma once

#include "LogManager.h"

#include <QStringList>

#include <mutex>

// Collects the lines written to the process-wide log while it lives (from
// any thread).
class LogLines {
public:
    LogLines()
    {
        LogManager::singleton().setTap([this](LogManager::Level level, const QString &line) {
            std::lock_guard lock(mutex_);
            lines_ << line;
            if (level == LogManager::Level::Error)
                errors_ << line;
        });
    }
    ~LogLines() { LogManager::singleton().setTap({}); }
    LogLines(const LogLines &) = delete;
    LogLines &operator=(const LogLines &) = delete;

    QStringList lines() const
    {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    QStringList errors() const
    {
        std::lock_guard lock(mutex_);
        return errors_;
    }
    // Whether a line equal to `line` was written, and how many times.
    bool contains(const QString &line) const { return count(line) > 0; }
    int count(const QString &line) const { return int(lines().count(line)); }
    // Whether some line holds `text`.
    bool mentions(const QString &text) const
    {
        for (const QString &l : lines())
            if (l.contains(text))
                return true;
        return false;
    }

private:
    mutable std::mutex mutex_;
    QStringList lines_;
    QStringList errors_;
};
