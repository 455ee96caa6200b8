#pragma once

#include <QByteArray>
#include <QString>

#include <cstdio>

// How the command-line verbs end: a failure is one "snapvale-cli: …" line on
// standard error and status 1; output goes whole to standard output and is
// flushed, so a full disk shows as a failed write.
inline int fail(const QString &message)
{
    std::fprintf(stderr, "snapvale-cli: %s\n", message.toUtf8().constData());
    return 1;
}

inline bool writeOut(const QByteArray &text)
{
    return std::fwrite(text.constData(), 1, size_t(text.size()), stdout) == size_t(text.size()) &&
           std::fflush(stdout) == 0;
}
