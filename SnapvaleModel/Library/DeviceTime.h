#pragma once

#include <QDateTime>
#include <QString>

// The device database's times: its seconds as the text the lists show, and
// a date as the seconds since 1904 the sync description keeps.
class DeviceTime {
public:
    // Database time (whole seconds) as "yyyy-MM-dd HH:mm:ss" local time,
    // counted from the local time 2001-01-01 08:00:00. Null when the result
    // cannot be represented.
    static QString text(quint64 seconds);
    // The text of text() written into a caller's buffer (no terminating
    // zero); false where text() answers null.
    static bool writeText(quint64 seconds, char (&text)[19]);
    // Whole seconds from the local time 1904-01-01 00:00:00 to `date`
    // (fraction truncated); 0 for an invalid date or one before 1904.
    static quint64 secondsSince1904(const QDateTime &date);
};
