#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class QFile;

// Files whose names come from a device or from a person are untrusted: the
// name may stand for a named pipe (opening it would wait for a writer), a
// device node (/dev/zero reads without end, /dev/null swallows a write), a
// socket or a folder. Only regular files are read, never more than the
// caller's bound; only new names and regular files are written.
class RegularFile {
public:
    RegularFile() = delete;

    // Opens `path` with the open(2) `flags` given (an access mode, and
    // O_CREAT / O_TRUNC as wanted) when it names a regular file (a symbolic
    // link to one counts) or, with O_CREAT, nothing yet. The kind is checked
    // before the open and again on the open file, and the open never waits
    // for the other end of a pipe. Answers the descriptor, or -1 with
    // `*error` set; `*notFound` tells a missing file from a refused one.
    static int openDescriptor(const QString &path, int flags, QString *error, bool *notFound = nullptr);

    // Opens `path` for reading when it is a regular file (a symbolic link to
    // one counts) of at most `maxBytes` bytes. The kind is checked before the
    // open and again on the open file, and the open never waits, so a pipe
    // or device node fails at once. On failure `*error` says why.
    static bool openForReading(QFile &file, const QString &path, qint64 maxBytes, QString *error);

    // The whole content of a regular file of at most `maxBytes` bytes, or
    // nothing (with `*error` set) when it is not one or grows past the bound
    // while it is read.
    static std::optional<QByteArray> read(const QString &path, qint64 maxBytes, QString *error = nullptr);

    // Whether a writer may put a file at `path`: a name with nothing there
    // yet, or a regular file (also through a symbolic link). A device node, a
    // pipe, a socket, a folder, a link to any of these or a link that leads
    // nowhere is refused with `*error` set, before anything is written.
    static bool isWritableTarget(const QString &path, QString *error = nullptr);
};
