#pragma once

#include <QString>

#include <QtGlobal>

#include <charconv>
#include <cstdio>
#include <string>

// JSON written straight into one buffer and handed to the output in chunks:
// listing tens of thousands of photos through document objects costs several
// times the queries, and the whole listing never sits in memory at once.
class JsonStream {
public:
    explicit JsonStream(FILE *sink) : sink_(sink) { buf.reserve(kChunk + 4096); }

    std::string buf;

    // Hands the text written so far to the output once a chunk is full, so
    // the whole listing never sits in memory at once.
    void flushIfFull()
    {
        if (buf.size() >= kChunk)
            flush();
    }
    bool flush()
    {
        if (!buf.empty() && std::fwrite(buf.data(), 1, buf.size(), sink_) != buf.size())
            failed_ = true;
        buf.clear();
        return !failed_;
    }

    JsonStream &operator<<(const char *text)
    {
        buf += text;
        return *this;
    }
    void number(qint64 value)
    {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        buf.append(digits, size_t(end - digits));
    }
    // A JSON string (UTF-8, escaped) or null.
    void string(const QString &s);
    void boolean(bool value) { buf += value ? "true" : "false"; }
    void field(const char *key, qint64 value, bool first = false)
    {
        key_(key, first);
        number(value);
    }
    // The database time as DeviceTime::text gives it, or null.
    void dateField(const char *key, quint64 seconds);
    void flag(const char *key, bool value)
    {
        key_(key, false);
        boolean(value);
    }
    void field(const char *key, const QString &value, bool first = false)
    {
        key_(key, first);
        string(value);
    }

private:
    static constexpr size_t kChunk = 1 << 18;
    FILE *sink_;
    bool failed_ = false;

    void key_(const char *key, bool first)
    {
        if (!first)
            buf += ',';
        buf += '"';
        buf += key;
        buf += "\":";
    }
};

