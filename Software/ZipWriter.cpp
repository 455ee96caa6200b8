/*
 * Builds a deflated zip archive with minizip, writing through any seekable QIODevice instead of a
 * file name. entriesFor turns a file or directory into pairs of archive name and source path,
 * leaving out symbolic links and non-regular files. zipToDevice routes minizip's file callbacks to
 * a Sink and writes the entries one by one, reading each source in chunks. zipByPath combines both
 * steps with QSaveFile, so a failed archive never replaces the target. The Sink carries the first
 * device error from the callbacks to zipError.
 */
#include "ZipWriter.h"

#include "RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>

#include <zip.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

// One read buffer of this size is allocated per packed file and reused for each chunk.
constexpr qint64 kChunk = 256 * 1024;

// minizip's file functions over a QIODevice: the archive is written through
// whatever device the caller gives, so write failures surface here. The
// first failure's reason is kept: the device may forget it by the time
// minizip reports the error.
struct Sink {
    QIODevice *device;
    QString firstError;
};

QIODevice *deviceOf(voidpf stream) { return static_cast<Sink *>(stream)->device; }

// The file name and mode are ignored, and the Sink passed as opaque becomes the stream every other
// callback receives.
voidpf deviceOpen(voidpf opaque, const void *, int) { return opaque; }

uLong deviceRead(voidpf, voidpf stream, void *buf, uLong size)
{
    const qint64 n = deviceOf(stream)->read(static_cast<char *>(buf), qint64(size));
    // A failed read is reported as zero bytes, which minizip treats as a short read.
    return n < 0 ? 0 : uLong(n);
}

uLong deviceWrite(voidpf, voidpf stream, const void *buf, uLong size)
{
    auto *sink = static_cast<Sink *>(stream);
    const qint64 n = sink->device->write(static_cast<const char *>(buf), qint64(size));
    // A partial write is also recorded; if 100 bytes are requested and 60 are written, the short
    // count returned lets minizip raise the error.
    if (n != qint64(size) && sink->firstError.isEmpty())
        sink->firstError = sink->device->errorString();
    return n < 0 ? 0 : uLong(n);
}

ZPOS64_T deviceTell(voidpf, voidpf stream) { return ZPOS64_T(deviceOf(stream)->pos()); }

long deviceSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto *sink = static_cast<Sink *>(stream);
    QIODevice *device = sink->device;
    qint64 target = 0;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET:
        target = qint64(offset);
        break;
    case ZLIB_FILEFUNC_SEEK_CUR:
        target = device->pos() + qint64(offset);
        break;
    case ZLIB_FILEFUNC_SEEK_END:
        // With SEEK_END and offset 0, the target is the device size, that is, its end.
        target = device->size() + qint64(offset);
        break;
    default:
        return -1;
    }
    if (device->seek(target))
        return 0;
    if (sink->firstError.isEmpty())
        sink->firstError = device->errorString();
    return -1;
}

// Closing does nothing because the caller owns the device and decides whether to commit or cancel
// it; failures are signalled by return values, not by this error callback.
int deviceClose(voidpf, voidpf) { return 0; }
int deviceError(voidpf, voidpf) { return 0; }

bool fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

QString zipError(int code, const Sink *out)
{
    switch (code) {
    case ZIP_ERRNO:
        // ZIP_ERRNO carries the device reason that the callbacks recorded.
        return QStringLiteral("write error: %1").arg(out->firstError);
    case ZIP_PARAMERROR:
        return QStringLiteral("invalid parameter");
    case ZIP_BADZIPFILE:
        return QStringLiteral("bad zip file");
    case ZIP_INTERNALERROR:
        return QStringLiteral("internal error");
    default:
        return QStringLiteral("error %1").arg(code);
    }
}

tm_zip zipTime(const QDateTime &when)
{
    const QDateTime local = when.toLocalTime();
    tm_zip t{};
    t.tm_sec = uInt(local.time().second());
    t.tm_min = uInt(local.time().minute());
    t.tm_hour = uInt(local.time().hour());
    t.tm_mday = uInt(local.date().day());
    // tm_zip months start at 0, so month 3 is stored as 2; the year is passed as given.
    t.tm_mon = uInt(local.date().month() - 1);
    t.tm_year = uInt(local.date().year());
    return t;
}

void walk(const QString &root, const QString &relative, QList<ZipWriter::Entry> *entries, QStringList *skipped)
{
    const QDir dir(relative.isEmpty() ? root : root + QLatin1Char('/') + relative);
    // Hidden and system entries are included. NoDotAndDotDot prevents recursing into the directory
    // itself or its parent, and sorting by name keeps the entry order reproducible.
    const QFileInfoList items =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &item : items) {
        // Archive names always join with '/', for example "docs/a.txt" under the chosen directory.
        const QString name = relative.isEmpty() ? item.fileName() : relative + QLatin1Char('/') + item.fileName();
        // The match is anywhere in the relative name, so a directory named ".DS_Store" is not
        // descended into.
        if (name.contains(QLatin1String(".DS_Store")))
            continue;
        // Links are tested first because QFileInfo's isDir and isFile follow links.
        if (item.isSymLink()) {
            if (skipped)
                *skipped << name + QStringLiteral(" (a symbolic link, not followed)");
        } else if (item.isDir()) {
            walk(root, name, entries, skipped);
        } else if (item.isFile()) {
            // The full path is stored so packFile can open the file later, independent of the
            // current directory.
            entries->append({name, item.filePath()});
        } else if (skipped) {
            *skipped << name + QStringLiteral(" (not a regular file)");
        }
    }
}

// Writes one file's content into the open entry.
bool packFile(zipFile zip, const Sink *out, const QString &path, QString *error)
{
    QString why;
    // O_NOFOLLOW: a symbolic link put in the file's place since the walk is
    // refused rather than followed.
    const int fd = RegularFile::openDescriptor(path, O_RDONLY | O_NOFOLLOW, &why);
    if (fd < 0)
        return fail(error, QStringLiteral("cannot read %1: %2").arg(path, why));
    QFile file;
    // With AutoCloseHandle, QFile owns the descriptor only once it is open; on failure it is
    // closed here.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(error, QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    }
    QByteArray buffer(kChunk, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(buffer.data(), kChunk);
        if (n < 0)
            return fail(error, QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
        // A read of zero bytes marks the end of the file and completes the entry.
        if (n == 0)
            return true;
        const int rc = zipWriteInFileInZip(zip, buffer.constData(), unsigned(n));
        if (rc != ZIP_OK)
            return fail(error, QStringLiteral("writing the archive failed (%1)").arg(zipError(rc, out)));
    }
}

} // namespace

QList<ZipWriter::Entry> ZipWriter::entriesFor(const QString &localPath, QStringList *skipped)
{
    QList<Entry> entries;
    const QFileInfo info(localPath);
    // A top-level link is skipped as well, so nothing is read through it.
    if (info.isSymLink()) {
        if (skipped)
            *skipped << localPath + QStringLiteral(" (a symbolic link, not followed)");
    } else if (info.isDir()) {
        walk(info.absoluteFilePath(), QString(), &entries, skipped);
    } else if (info.isFile()) {
        // A single file is archived under its bare name, without any directory part.
        if (!info.fileName().contains(QLatin1String(".DS_Store")))
            entries.append({info.fileName(), info.absoluteFilePath()});
    }
    return entries;
}

bool ZipWriter::zipToDevice(QIODevice *out, const QList<Entry> &entries, const QDateTime &entryTime, QString *error)
{
    // minizip is driven through deviceSeek and deviceTell, so a sequential device is refused
    // before anything is written.
    if (!out || !out->isWritable() || out->isSequential())
        return fail(error, QStringLiteral("the archive cannot be written: no seekable output"));
    zlib_filefunc64_def functions{};
    functions.zopen64_file = deviceOpen;
    functions.zread_file = deviceRead;
    functions.zwrite_file = deviceWrite;
    functions.ztell64_file = deviceTell;
    functions.zseek64_file = deviceSeek;
    functions.zclose_file = deviceClose;
    functions.zerror_file = deviceError;
    // The Sink lives on this stack frame and stays valid until zipClose below.
    Sink sink{out, QString()};
    functions.opaque = &sink;

    zipFile zip = zipOpen2_64("archive", APPEND_STATUS_CREATE, nullptr, &functions);
    if (!zip)
        return fail(error, QStringLiteral("the archive cannot be started"));

    const tm_zip date = zipTime(entryTime);
    QString why;
    bool ok = true;
    for (const Entry &entry : entries) {
        zip_fileinfo info{};
        info.tmz_date = date;
        const QFileInfo source(entry.sourcePath);
        // Zip64 is decided per entry from the source size at this moment.
        const int zip64 = source.size() >= kZip64Threshold ? 1 : 0;
        const QByteArray name = entry.name.toUtf8();
        // Bit 11 of the general purpose flags marks entry names as UTF-8.
        constexpr uLong kUtf8Names = 1u << 11;
        // The entry uses deflate at level 9; the negative window bits request the raw deflate
        // stream that zip entries hold.
        int rc = zipOpenNewFileInZip4_64(zip, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9,
                                         0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 0, kUtf8Names,
                                         zip64);
        if (rc != ZIP_OK) {
            why = QStringLiteral("cannot start the entry %1 (%2)").arg(entry.name, zipError(rc, &sink));
            ok = false;
            break;
        }
        ok = packFile(zip, &sink, entry.sourcePath, &why);
        // The entry is closed even after packFile fails, but its result only replaces `why` when
        // packing succeeded.
        rc = zipCloseFileInZip(zip);
        if (ok && rc != ZIP_OK) {
            why = QStringLiteral("cannot finish the entry %1 (%2)").arg(entry.name, zipError(rc, &sink));
            ok = false;
        }
        if (!ok)
            break;
    }
    // Closed on every path so minizip frees what it holds; its result counts
    // only when everything before succeeded.
    const int rc = zipClose(zip, nullptr);
    if (ok && rc != ZIP_OK) {
        why = QStringLiteral("cannot finish the archive (%1)").arg(zipError(rc, &sink));
        ok = false;
    }
    return ok ? true : fail(error, why);
}

bool ZipWriter::zipByPath(const QString &zipPath, const QString &localPath, QString *error, QStringList *skipped)
{
    const QFileInfo source(localPath);
    // exists() follows links, so a dangling link still reaches entriesFor, which records it as
    // skipped.
    if (!source.exists() && !source.isSymLink())
        return fail(error, QStringLiteral("%1 does not exist").arg(localPath));
    QString why;
    if (!RegularFile::isWritableTarget(zipPath, &why))
        return fail(error, why);
    const QList<Entry> entries = entriesFor(localPath, skipped);
    // Written beside the target and renamed over it once complete.
    QSaveFile file(zipPath);
    if (!file.open(QIODevice::WriteOnly))
        return fail(error, QStringLiteral("cannot write %1: %2").arg(zipPath, file.errorString()));
    if (!zipToDevice(&file, entries, entryTimeFor(QDateTime::currentDateTime()), &why)) {
        // After cancelWriting, the temporary file is discarded and the existing target stays as it
        // was.
        file.cancelWriting();
        return fail(error, why);
    }
    // commit renames the complete archive over the target; a failure here leaves the previous
    // target in place.
    if (!file.commit())
        return fail(error, QStringLiteral("cannot write %1: %2").arg(zipPath, file.errorString()));
    return true;
}
