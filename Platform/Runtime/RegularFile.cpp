#include "RegularFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool failWith(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

QString systemError(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

// What a non-regular file is, for messages.
QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device node");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("not a regular file");
}

} // namespace

int RegularFile::openDescriptor(const QString &path, int flags, QString *error, bool *notFound)
{
    if (notFound)
        *notFound = false;
    if (path.isEmpty() || path.contains(QChar(0))) {
        failWith(error, QStringLiteral("no usable file name"));
        return -1;
    }
    const QByteArray name = QFile::encodeName(path);
    // Looked at before the open, so that no device node is opened at all
    // (opening some has effects of its own).
    struct stat before {};
    if (::stat(name.constData(), &before) != 0) {
        const int code = errno;
        if (code != ENOENT || !(flags & O_CREAT)) {
            if (notFound)
                *notFound = code == ENOENT;
            failWith(error, QStringLiteral("%1: %2").arg(path, systemError(code)));
            return -1;
        }
    } else if (!S_ISREG(before.st_mode)) {
        failWith(error, QStringLiteral("%1 is %2, not a file").arg(path, kindOf(before.st_mode)));
        return -1;
    }
    // Non-blocking, so that a pipe put in the file's place meanwhile cannot
    // hold the open; the open file is checked again below.
    const int fd = ::open(name.constData(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int code = errno;
        if (notFound)
            *notFound = code == ENOENT;
        failWith(error, QStringLiteral("%1: %2").arg(path, systemError(code)));
        return -1;
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        const mode_t mode = opened.st_mode;
        ::close(fd);
        failWith(error, QStringLiteral("%1 is %2, not a file").arg(path, kindOf(mode)));
        return -1;
    }
    // Regular files never wait anyway; the flag goes so that the descriptor
    // behaves as an ordinary one.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool RegularFile::openForReading(QFile &file, const QString &path, qint64 maxBytes, QString *error)
{
    const int fd = openDescriptor(path, O_RDONLY, error);
    if (fd < 0)
        return false;
    struct stat opened {};
    ::fstat(fd, &opened);
    if (opened.st_size > maxBytes) {
        ::close(fd);
        return failWith(error, QStringLiteral("%1 is too large (%2 bytes, at most %3)")
                                   .arg(path)
                                   .arg(qint64(opened.st_size))
                                   .arg(maxBytes));
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return failWith(error, QStringLiteral("%1: %2").arg(path, file.errorString()));
    }
    return true;
}

std::optional<QByteArray> RegularFile::read(const QString &path, qint64 maxBytes, QString *error)
{
    QFile file;
    if (!openForReading(file, path, maxBytes, error))
        return std::nullopt;
    // Read up to one byte past the bound: a file that grew since it was
    // looked at shows up here instead of being read without end.
    const qint64 announced = file.size();
    QByteArray bytes;
    bytes.resize(std::min(announced, maxBytes) + 1);
    qint64 got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (got > maxBytes)
                break;
            bytes.resize(std::min(got * 2 + 1, maxBytes + 1));
        }
        const qint64 n = file.read(bytes.data() + got, bytes.size() - got);
        if (n < 0) {
            failWith(error, QStringLiteral("%1: %2").arg(path, file.errorString()));
            return std::nullopt;
        }
        if (n == 0)
            break;
        got += n;
    }
    if (got > maxBytes) {
        failWith(error, QStringLiteral("%1 grew past %2 bytes while it was read").arg(path).arg(maxBytes));
        return std::nullopt;
    }
    bytes.resize(got);
    return bytes;
}

bool RegularFile::isWritableTarget(const QString &path, QString *error)
{
    if (path.isEmpty() || path.contains(QChar(0)))
        return failWith(error, QStringLiteral("no usable file name"));
    const QByteArray name = QFile::encodeName(path);
    struct stat target {};
    if (::stat(name.constData(), &target) == 0) {
        if (S_ISREG(target.st_mode))
            return true;
        return failWith(error, QStringLiteral("%1 is %2; only a file is written").arg(path, kindOf(target.st_mode)));
    }
    const int code = errno;
    struct stat itself {};
    if (code == ENOENT && ::lstat(name.constData(), &itself) != 0 && errno == ENOENT)
        return true; // a new name
    if (code == ENOENT)
        return failWith(error, QStringLiteral("%1 is a symbolic link that leads nowhere").arg(path));
    return failWith(error, QStringLiteral("%1: %2").arg(path, systemError(code)));
}
