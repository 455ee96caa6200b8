#include "TemporaryExportFile.h"

#include "PictureFiles.h"

#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The temporary name keeps the picture's name recognisable but short enough
// that the suffix still fits a file name (255 bytes on the usual file systems).
constexpr int kMaxNameBytesInTemporary = 180;
constexpr int kMaxAttempts = 100;
// Beyond this many taken alternatives something is wrong with the folder.
constexpr int kMaxAlternatives = 100000;

QString shortened(const QString &name)
{
    QString out = name;
    while (out.toUtf8().size() > kMaxNameBytesInTemporary)
        out.chop(1);
    return out;
}

QString randomSuffix()
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString out;
    for (int i = 0; i < 6; ++i)
        out += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)]);
    return out;
}

QString errnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

} // namespace

TemporaryExportFile::TemporaryExportFile(const QString &folder, const QString &name, const Opener &opener)
    : folder_(folder), name_(name)
{
    // Made new, with the usual permissions (the process's umask applies),
    // never through a name that is already there, a link included.
    int fd = -1;
    for (int attempt = 0; attempt < kMaxAttempts && fd < 0; ++attempt) {
        temporaryPath_ = folder + QStringLiteral("/.") + shortened(name) + QStringLiteral(".partial-") + randomSuffix();
        fd = ::open(QFile::encodeName(temporaryPath_).constData(),
                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        error_ = QStringLiteral("cannot make a file in %1: %2").arg(folder, errnoText(errno));
        temporaryPath_.clear();
        return;
    }
    file_ = std::make_unique<QFile>();
    if (!file_->open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        error_ = file_->errorString();
        discard();
        return;
    }
    if (opener) {
        file_.reset();
        file_ = opener(temporaryPath_);
        if (!file_ || !file_->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            error_ = file_ ? file_->errorString() : QStringLiteral("cannot open %1").arg(temporaryPath_);
            discard();
        }
    }
}

TemporaryExportFile::~TemporaryExportFile() { discard(); }

bool TemporaryExportFile::isOpen() const { return file_ && file_->isOpen() && !committed_; }

bool TemporaryExportFile::write(const char *data, qint64 size)
{
    if (!isOpen()) {
        if (error_.isEmpty())
            error_ = QStringLiteral("the file is not open");
        return false;
    }
    qint64 done = 0;
    while (done < size) {
        const qint64 n = file_->write(data + done, size - done);
        if (n <= 0) {
            error_ = file_->errorString();
            return false;
        }
        done += n;
    }
    return true;
}

QString TemporaryExportFile::commit(const QDateTime &modified)
{
    if (!isOpen()) {
        if (error_.isEmpty())
            error_ = QStringLiteral("the file is not open");
        discard();
        return {};
    }
    if (!file_->flush()) {
        error_ = file_->errorString();
        discard();
        return {};
    }
    // The time goes on last: a later write would move it again. A file
    // system that keeps no such time still takes the picture.
    if (modified.isValid())
        file_->setFileTime(modified, QFileDevice::FileModificationTime);
    file_->close();
    if (file_->error() != QFileDevice::NoError) {
        error_ = file_->errorString();
        discard();
        return {};
    }
    QString why;
    const QString placed = placeWithoutReplacing(temporaryPath_, folder_ + u'/' + name_, &why);
    if (placed.isEmpty()) {
        error_ = why;
        discard();
        return {};
    }
    committed_ = true;
    file_.reset();
    return placed;
}

void TemporaryExportFile::discard()
{
    if (committed_ || temporaryPath_.isEmpty())
        return;
    file_.reset();
    ::unlink(QFile::encodeName(temporaryPath_).constData());
    temporaryPath_.clear();
}

QString TemporaryExportFile::placeWithoutReplacing(const QString &from, const QString &wanted, QString *why)
{
    const QByteArray source = QFile::encodeName(from);
    enum class Way { NoReplaceRename, HardLink, Reserve } way = Way::NoReplaceRename;
    for (int counter = 0; counter <= kMaxAlternatives; ++counter) {
        const QString candidate = PictureFiles::nameCandidate(wanted, counter);
        const QByteArray target = QFile::encodeName(candidate);
        for (;;) {
            int rc = -1;
            if (way == Way::NoReplaceRename) {
                rc = ::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE);
                if (rc != 0 && (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP)) {
                    way = Way::HardLink; // the file system cannot rename without replacing
                    continue;
                }
            } else if (way == Way::HardLink) {
                // A link fails on a name that is taken, a link included.
                rc = ::link(source.constData(), target.constData());
                if (rc == 0) {
                    ::unlink(source.constData());
                } else if (errno == EPERM || errno == EOPNOTSUPP || errno == EMLINK) {
                    way = Way::Reserve; // no hard links here
                    continue;
                }
            } else {
                // Last resort: take the name with a new empty file first, then
                // replace only that file of our own.
                const int fd = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
                if (fd >= 0) {
                    ::close(fd);
                    rc = ::rename(source.constData(), target.constData());
                    if (rc != 0) {
                        const int error = errno;
                        ::unlink(target.constData());
                        errno = error;
                    }
                }
            }
            if (rc == 0)
                return candidate;
            if (errno == EEXIST)
                break; // taken: the next alternative
            *why = QStringLiteral("cannot name the file %1: %2").arg(candidate, errnoText(errno));
            return {};
        }
    }
    *why = QStringLiteral("no free name for %1").arg(wanted);
    return {};
}
