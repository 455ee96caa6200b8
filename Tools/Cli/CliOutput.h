#pragma once

#include "PrintableText.h"

#include <QByteArray>
#include <QString>

#include <cstdio>

// How the command-line verbs end: a failure is one "snapvale-cli: …" line on
// standard error and status 1; output goes whole to standard output and is
// flushed, so a full disk shows as a failed write. Messages may quote device
// text, so their control characters are escaped.
inline int fail(const QString &message)
{
    std::fprintf(stderr, "snapvale-cli: %s\n", PrintableText::escaped(message).toUtf8().constData());
    return 1;
}

// Device text (and paths) for a line of text output, control characters
// escaped so that no name can break or forge a line.
inline QByteArray printable(const QString &text) { return PrintableText::escaped(text).toUtf8(); }

inline bool writeOut(const QByteArray &text)
{
    return std::fwrite(text.constData(), 1, size_t(text.size()), stdout) == size_t(text.size()) &&
           std::fflush(stdout) == 0;
}
