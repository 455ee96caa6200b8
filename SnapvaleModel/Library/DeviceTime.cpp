#include "DeviceTime.h"

#include <ctime>

namespace {

const QString kDateFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// The instant "2001-01-01 08:00:00" in the computer's time zone, as seconds
// since 1970. Worked out once per value of TZ: listing tens of thousands of
// photos converts as many dates, and the C library converts from a cached
// zone far faster than a date object that re-checks the zone every time.
bool localReference2001(time_t *out)
{
    thread_local QByteArray key;
    thread_local time_t reference = 0;
    thread_local bool known = false;
    const QByteArray tz = qgetenv("TZ");
    if (!known || tz != key) {
        tzset();
        std::tm tm{};
        tm.tm_year = 2001 - 1900;
        tm.tm_mon = 0;
        tm.tm_mday = 1;
        tm.tm_hour = 8;
        tm.tm_isdst = -1;
        reference = std::mktime(&tm);
        key = tz;
        known = reference != time_t(-1);
        if (!known)
            return false;
    }
    *out = reference;
    return true;
}

} // namespace

QString DeviceTime::text(quint64 seconds)
{
    char text[19];
    if (!writeText(seconds, text))
        return {};
    return QString::fromLatin1(text, 19);
}

bool DeviceTime::writeText(quint64 seconds, char (&text)[19])
{
    // The reference is the local wall-clock time 08:00, so the shown text is
    // the database time as a wall clock eight hours ahead of UTC whatever
    // the computer's zone (apart from a daylight-saving change in between).
    time_t reference = 0;
    constexpr quint64 kLimit = quint64(1) << 40; // far beyond any four-digit year
    if (seconds > kLimit || !localReference2001(&reference))
        return false;
    const time_t shown = reference + time_t(seconds);
    std::tm tm{};
    if (!localtime_r(&shown, &tm) || tm.tm_year + 1900 > 9999)
        return false;
    // "yyyy-MM-dd HH:mm:ss", digit by digit (a format call per photo shows
    // in the time of a large listing).
    auto put = [&text](int at, int value, int width) {
        for (int i = width - 1; i >= 0; --i, value /= 10)
            text[at + i] = char('0' + value % 10);
    };
    put(0, tm.tm_year + 1900, 4);
    text[4] = '-';
    put(5, tm.tm_mon + 1, 2);
    text[7] = '-';
    put(8, tm.tm_mday, 2);
    text[10] = ' ';
    put(11, tm.tm_hour, 2);
    text[13] = ':';
    put(14, tm.tm_min, 2);
    text[16] = ':';
    put(17, tm.tm_sec, 2);
    return true;
}

quint64 DeviceTime::secondsSince1904(const QDateTime &date)
{
    if (!date.isValid())
        return 0;
    const QDateTime reference = QDateTime::fromString(QStringLiteral("1904-01-01 00:00:00"), kDateFormat);
    const qint64 msecs = reference.msecsTo(date);
    if (msecs < 0)
        return 0;
    return static_cast<quint64>(msecs / 1000);
}
