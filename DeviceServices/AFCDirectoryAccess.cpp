/*
 * Gives file access to a device over one AFC connection: file and device information, flat and
 * recursive listings, creating, removing, renaming and linking paths, and copies from the
 * computer, from another connection or back to the computer. Operations first pass ready(), which
 * needs a non-null path and an open connection. They then hand the AFC status to check(), which
 * clears lasterror_ on success and fills it on failure. Copies onto the device run through
 * upload() and copies off it through download(). Both report to the optional copyProgress_
 * callback. open() and AFCApplicationDirectory::open() build the object, and close() may be called
 * before destruction.
 */
#include "AFCDirectoryAccess.h"

#include "LogManager.h"
#include "AMService.h"
#include "RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <unistd.h>
#include <limits>
#include <vector>

using namespace MobileDeviceStatus;

namespace {

// Maps an st_ifmt text to its index plus one. For example, "S_IFDIR" sits at index 1 and yields 2,
// the value the folder walks below test for. Any other text gets indexOf's -1 and so yields 0.
std::uint32_t typeOf(const QString &ifmt)
{
    static const QStringList types = {"S_IFREG", "S_IFDIR", "S_IFCHR", "S_IFBLK", "S_IFLNK"};
    return std::uint32_t(types.indexOf(ifmt) + 1); // 0 when unknown
}

// Folds repeated and trailing separators, so "a/b/" and "a/b" compare equal. QFileInfo then takes
// "b" as the name, not the empty text after a trailing slash.
QString standardised(const QString &path) { return QDir::cleanPath(path); }

} // namespace

std::unique_ptr<AFCDirectoryAccess> AFCDirectoryAccess::open(const std::shared_ptr<AMDevice> &device,
                                                            const QString &serviceName)
{
    // No device gives no object. A failed file service is logged and also gives none, so callers
    // test the pointer, not lasterror().
    if (!device)
        return nullptr;
    AFCConnectionRef afc = device->newFileService(serviceName);
    if (!afc) {
        LogManager::singleton().writeWarnLog(QString::asprintf("AFCConnectionOpen failed: %d", int(kAfcNotConnected)));
        return nullptr;
    }
    return std::unique_ptr<AFCDirectoryAccess>(new AFCDirectoryAccess(std::move(afc)));
}

AFCDirectoryAccess::~AFCDirectoryAccess()
{
    // Skipped once the connection is gone, so calling close() before destruction closes it only
    // once.
    if (afc_)
        close();
}

void AFCDirectoryAccess::close()
{
    if (!afc_)
        return;
    const std::uint32_t status = AFCConnectionClose(afc_);
    if (status != kSuccess)
        LogManager::singleton().writeWarnLog(QString::asprintf("AFCConnectionClose failed: %d", int(status)));
    // The connection is reset even when the close failed, so later calls find it closed through
    // ready() and nothing is closed twice.
    afc_.reset();
}

bool AFCDirectoryAccess::ready(const QString &path)
{
    // Only a null QString is refused here; an empty but non-null path goes on to the device.
    if (path.isNull()) {
        lasterror_ = QStringLiteral("Input path is nil");
        return false;
    }
    if (!afc_) {
        lasterror_ = QStringLiteral("Connection is not open");
        return false;
    }
    return true;
}

bool AFCDirectoryAccess::check(std::uint32_t status, const char *call)
{
    // Success clears the text, so an older failure does not linger after a checked call succeeds.
    if (status == kSuccess) {
        lasterror_.clear();
        return true;
    }
    // For example, status 8 from AFCFileInfoOpen gives "AFCFileInfoOpen failed: Return code =
    // 0x0008".
    lasterror_ = QString::asprintf("%s failed: Return code = 0x%04X", call, status);
    return false;
}

QVariantMap AFCDirectoryAccess::parseKeyValues(const QMap<QString, QString> &pairs)
{
    QVariantMap out;
    for (auto it = pairs.begin(); it != pairs.end(); ++it) {
        const QString &v = it.value();
        // A value made only of ASCII digits becomes a qint64, and anything else stays text. "4096"
        // gives 4096, "12a" stays text, and an empty value gives 0 because all_of holds on
        // nothing. A digit run too long for qint64 fails toLongLong and stays text.
        const bool digits = std::all_of(v.begin(), v.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        bool ok = false;
        const qint64 number = v.isEmpty() ? 0 : v.toLongLong(&ok);
        out.insert(it.key(), digits && (ok || v.isEmpty()) ? QVariant(number) : QVariant(v));
    }
    return out;
}

QVariant AFCDirectoryAccess::getFileInfo(const QString &path)
{
    if (!ready(path))
        return {};
    QMap<QString, QString> pairs;
    if (!check(AFCFileInfoOpen(afc_, path, &pairs), "AFCFileInfoOpen"))
        return {};
    QVariantMap info = parseKeyValues(pairs);
    // The queried path is added under "path" beside the device's own keys.
    info.insert(QStringLiteral("path"), path);
    return info;
}

bool AFCDirectoryAccess::fileExistsAtPath(const QString &path)
{
    if (!ready(path))
        return false;
    QMap<QString, QString> pairs;
    // Any failing status, not only a missing file, reads as absent. check() is bypassed, so an
    // earlier lasterror_ text survives.
    return AFCFileInfoOpen(afc_, path, &pairs) == kSuccess; // a miss sets no error text
}

QVariant AFCDirectoryAccess::deviceInfo()
{
    // The root is passed only so that ready() tests the connection; this path is not sent to the
    // device.
    if (!ready(QStringLiteral("/")))
        return {};
    QMap<QString, QString> pairs;
    if (!check(AFCDeviceInfoOpen(afc_, &pairs), "AFCDeviceInfoOpen"))
        return {};
    return parseKeyValues(pairs);
}

QVariant AFCDirectoryAccess::directoryContents(const QString &path)
{
    if (!ready(path))
        return {};
    QStringList names;
    if (!check(AFCDirectoryRead(afc_, path, &names), "AFCDirectoryOpen"))
        return {};
    // The listing's own "." and ".." entries are dropped, and the rest keep the order the device
    // gave.
    names.removeAll(QStringLiteral("."));
    names.removeAll(QStringLiteral(".."));
    return names;
}

QList<AMFileEntity> AFCDirectoryAccess::getItemInDirectory(const QString &path)
{
    QList<AMFileEntity> out;
    if (!ready(path))
        return out;
    QStringList elements;
    QStringList names;
    const std::uint32_t status = AFCDirectoryRead(afc_, path, &names);
    // A path that is not a directory yields one entry, the path itself. A directory yields itself
    // with a trailing slash first, then each child as path/name.
    if (status == kAfcNotDirectory) {
        elements << path;
    } else if (!check(status, "AFCDirectoryOpen")) {
        return out;
    } else {
        elements << path + QLatin1Char('/');
        for (const QString &n : names)
            if (n != QLatin1String(".") && n != QLatin1String(".."))
                elements << path + QLatin1Char('/') + n;
    }
    for (const QString &e : elements) {
        AMFileEntity entity;
        entity.FilePath = e;
        entity.Name = QFileInfo(standardised(e)).fileName();
        QMap<QString, QString> pairs;
        // When the info call fails or returns nothing, the entry keeps AMFileEntity's starting
        // size and type. st_size is narrowed to std::int32_t.
        if (AFCFileInfoOpen(afc_, e, &pairs) == kSuccess && !pairs.isEmpty()) {
            entity.FileSize = std::int32_t(pairs.value(QStringLiteral("st_size")).toLongLong());
            entity.FileType = typeOf(pairs.value(QStringLiteral("st_ifmt")));
        }
        out << entity;
    }
    return out;
}

QList<AMFileEntity> AFCDirectoryAccess::getItemInDirWithoutRootDir(const QString &path)
{
    QList<AMFileEntity> items = getItemInDirectory(path);
    // Only the directory's own entry goes: cleaning makes "path/" equal "path". The FileType 2
    // test means that, for a file path, the list still holds that file.
    items.removeIf([&](const AMFileEntity &e) {
        return e.FileType == 2 && standardised(e.FilePath) == standardised(path);
    });
    return items;
}

bool AFCDirectoryAccess::collectRecursive(const QString &path, QStringList *out)
{
    QStringList names;
    // Walks depth first, appending files as they are and directories with a trailing slash. The
    // first failing directory read ends the whole walk with false, leaving out partly filled. The
    // caller must already have passed ready().
    const std::uint32_t status = AFCDirectoryRead(afc_, path, &names);
    if (status == kAfcNotDirectory) {
        *out << path;
        return true;
    }
    if (!check(status, "AFCDirectoryOpen"))
        return false;
    *out << path + QLatin1Char('/');
    for (const QString &n : names) {
        if (n == QLatin1String(".") || n == QLatin1String(".."))
            continue;
        if (!collectRecursive(path + QLatin1Char('/') + n, out))
            return false;
    }
    return true;
}

QVariant AFCDirectoryAccess::recursiveDirectoryContents(const QString &path)
{
    if (!ready(path))
        return {};
    QStringList all;
    if (!collectRecursive(path, &all))
        return {};
    // Case-sensitive sorting gives one order whatever order the device listed in. It places each
    // "dir/" entry directly before its children, since only they share that prefix.
    all.sort(Qt::CaseSensitive);
    return all;
}

bool AFCDirectoryAccess::mkdir(const QString &path)
{
    return ready(path) && check(AFCDirectoryCreate(afc_, path), "AFCDirectoryCreate");
}

bool AFCDirectoryAccess::unlink(const QString &path)
{
    return ready(path) && check(AFCRemovePath(afc_, path), "AFCRemovePath");
}

bool AFCDirectoryAccess::unlinkFolder(const QString &path)
{
    if (!ready(path))
        return false;
    // Removes depth first, so each child folder is emptied and removed before this one. Entries of
    // type 0 are left in place, and a failing child does not stop the walk. The result is true
    // whenever ready() passed, while lasterror_ holds the last unlink's outcome.
    for (const AMFileEntity &e : getItemInDirWithoutRootDir(path)) {
        if (e.FileType == 2)
            unlinkFolder(e.FilePath);
        else if (e.FileType != 0)
            unlink(e.FilePath);
    }
    unlink(path);
    return true;
}

bool AFCDirectoryAccess::rename(const QString &from, const QString &to)
{
    // The null checks come before ready(), so the message names which of the two paths was
    // missing.
    if (from.isNull()) {
        lasterror_ = QStringLiteral("Old path is nil");
        return false;
    }
    if (to.isNull()) {
        lasterror_ = QStringLiteral("New path is nil");
        return false;
    }
    return ready(from) && check(AFCRenamePath(afc_, from, to), "AFCRenamePath");
}

bool AFCDirectoryAccess::makeLink(std::uint64_t type, const QString &path, const QString &target)
{
    if (path.isNull()) {
        lasterror_ = QStringLiteral("Path is nil");
        return false;
    }
    if (target.isNull()) {
        lasterror_ = QStringLiteral("Target is nil");
        return false;
    }
    // AFCLinkPath takes the target before the path. The type is the value link() or symlink()
    // passes, 1 or 2.
    return ready(path) && check(AFCLinkPath(afc_, type, target, path), "AFCLinkPath");
}

bool AFCDirectoryAccess::symlink(const QString &path, const QString &target) { return makeLink(2, path, target); }
bool AFCDirectoryAccess::link(const QString &path, const QString &target) { return makeLink(1, path, target); }

bool AFCDirectoryAccess::setmodtime(const QString &path, std::uint64_t nanoseconds)
{
    if (path.isNull()) {
        lasterror_ = QStringLiteral("Path is nil");
        return false;
    }
    return ready(path) && check(AFCSetModTime(afc_, path, nanoseconds), "AFCOperationCreateSetModTime");
}

std::unique_ptr<AFCFileReference> AFCDirectoryAccess::openFile(const QString &path, std::uint64_t mode)
{
    if (!ready(path))
        return nullptr;
    std::uint64_t ref = 0;
    if (!check(AFCFileRefOpen(afc_, path, mode, &ref), "AFCFileRefOpen"))
        return nullptr;
    // The reference is handed this object's connection, so its reads and writes go over the same
    // AFC link.
    return std::make_unique<AFCFileReference>(ref, afc_);
}

std::unique_ptr<AFCFileReference> AFCDirectoryAccess::openForRead(const QString &path)
{
    return openFile(path, AfcConnection::ReadOnly);
}
std::unique_ptr<AFCFileReference> AFCDirectoryAccess::openForWrite(const QString &path)
{
    return openFile(path, AfcConnection::WriteOnly);
}
std::unique_ptr<AFCFileReference> AFCDirectoryAccess::openForReadWrite(const QString &path)
{
    return openFile(path, AfcConnection::ReadWrite);
}

void AFCDirectoryAccess::report(CopyProgress::Kind kind, qint64 stepBytes, qint64 copiedBytes, qint64 fileSize)
{
    // Without a callback, progress is dropped; the copies run the same either way.
    if (copyProgress_)
        copyProgress_(CopyProgress{kind, stepBytes, copiedBytes, fileSize});
}

bool AFCDirectoryAccess::copyDataToFiel(const QByteArray &data, const QString &remoteFile)
{
    if (!ready(remoteFile))
        return false;
    // An existing remote file is never replaced. A null QByteArray is refused, but an empty
    // non-null one makes an empty file. Progress is one Begin, then one Progress carrying either
    // the whole size or 0.
    if (fileExistsAtPath(remoteFile)) {
        lasterror_ = QStringLiteral("Won't overwrite existing file");
        return false;
    }
    if (data.isNull()) {
        lasterror_ = QStringLiteral("NSData is empty");
        return false;
    }
    report(CopyProgress::Kind::Begin, 0, 0, data.size());
    auto out = openForWrite(remoteFile);
    if (!out)
        return false;
    const bool written = out->writeNSData(data);
    const qint64 copied = written ? data.size() : 0;
    report(CopyProgress::Kind::Progress, copied, copied, data.size());
    out->closeFile();
    if (!written)
        lasterror_ = out->lasterror();
    return written;
}

// Pumps bytes from read into a new remote file, kCopyStep at a time. read returns the byte count
// it filled, 0 at the end, or a negative value after setting lasterror_ itself. Done is reported
// even after a failure, with the bytes written so far.
bool AFCDirectoryAccess::upload(const std::function<qint64(char *, std::uint32_t)> &read, qint64 fileSize,
                                const QString &remoteFile)
{
    report(CopyProgress::Kind::Begin, 0, 0, fileSize);
    auto out = openForWrite(remoteFile);
    if (!out)
        return false;
    std::vector<char> buffer(kCopyStep);
    qint64 total = 0;
    bool ok = true;
    for (;;) {
        const qint64 n = read(buffer.data(), kCopyStep);
        if (n < 0) {
            ok = false; // the reader set the error text
            break;
        }
        if (n == 0)
            break;
        if (!out->writeN(std::uint32_t(n), buffer.data())) {
            // The device side failed (full, gone): stop rather than report
            // a complete copy.
            lasterror_ = out->lasterror();
            ok = false;
            break;
        }
        total += n;
        report(CopyProgress::Kind::Progress, n, total, fileSize);
    }
    out->closeFile();
    report(CopyProgress::Kind::Done, 0, total, fileSize);
    return ok;
}

bool AFCDirectoryAccess::copyLocalFileToRemoteFile(const QString &localFile, const QString &remoteFile)
{
    if (!ready(remoteFile) || !ready(localFile))
        return false;
    if (fileExistsAtPath(remoteFile)) {
        lasterror_ = QStringLiteral("Won't overwrite existing file");
        return false;
    }
    // Only a regular file is sent (a pipe would hold the copy, /dev/zero
    // fill the device), and only as many bytes as it had when it was opened.
    QFile in;
    QString why;
    if (!RegularFile::openForReading(in, localFile, std::numeric_limits<qint64>::max(), &why)) {
        lasterror_ = QStringLiteral("Can't open input file: ") + why;
        return false;
    }
    // The size at opening bounds the copy. With size 100 and 100 sent, the next read asks for 1
    // byte, so a grown file yields it, sent becomes 101 and the copy fails. A file that shrank
    // just reaches its end early.
    const qint64 size = in.size();
    qint64 sent = 0;
    return upload(
        [&](char *buffer, std::uint32_t length) {
            // One byte beyond the size shows a file that grew meanwhile.
            const qint64 n = in.read(buffer, std::min<qint64>(length, size - sent + 1));
            // A read error sets the text and returns the negative count, which upload() treats as
            // failure.
            if (n < 0)
                lasterror_ = QStringLiteral("Can't read input file");
            else if ((sent += n) > size) {
                lasterror_ = QStringLiteral("The input file grew while it was copied");
                return qint64(-1);
            }
            return n;
        },
        size, remoteFile);
}

bool AFCDirectoryAccess::copyFile(const QString &from, AFCDirectoryAccess &source, const QString &to)
{
    // Errors from the source connection are copied here so the caller reads them from this object.
    if (!ready(to) || !source.ready(from)) {
        if (!source.lasterror_.isEmpty())
            lasterror_ = source.lasterror_;
        return false;
    }
    if (fileExistsAtPath(to)) {
        lasterror_ = QStringLiteral("Won't overwrite existing file");
        return false;
    }
    auto in = source.openForRead(from);
    if (!in) {
        lasterror_ = source.lasterror();
        return false;
    }
    // The size only feeds progress. If the source's info call fails it is 0, and the copy still
    // runs to the reader's end.
    const qint64 size = source.getFileInfo(from).toMap().value(QStringLiteral("st_size")).toLongLong();
    return upload(
        [&](char *buffer, std::uint32_t length) {
            const qint64 n = in->readN(length, buffer);
            if (n < 0)
                lasterror_ = in->lasterror();
            return n;
        },
        size, to);
}

// The source and the destination are the same connection.
bool AFCDirectoryAccess::copyFileToFile(const QString &from, const QString &to) { return copyFile(from, *this, to); }

bool AFCDirectoryAccess::recursiveCopyFile(const QString &sourceFolder, AFCDirectoryAccess &source,
                                           const QString &targetFolder)
{
    if (!ready(sourceFolder) || !ready(targetFolder))
        return false;
    // The target folder is made when it is missing. Regular files (1) and directories (2) are
    // copied, and other types are skipped. A failing item neither stops the walk nor changes the
    // true result.
    if (!fileExistsAtPath(targetFolder) && !mkdir(targetFolder))
        return false;
    for (const AMFileEntity &e : source.getItemInDirWithoutRootDir(sourceFolder)) {
        const QString target = targetFolder + QLatin1Char('/') + e.Name;
        if (e.FileType == 1)
            copyFile(e.FilePath, source, target);
        else if (e.FileType == 2)
            recursiveCopyFile(e.FilePath, source, target);
    }
    return true;
}

bool AFCDirectoryAccess::copyLocalFileToRemoteDir(const QString &localPath, const QString &remoteFolder)
{
    if (!ready(remoteFolder) || !ready(localPath))
        return false;
    const QFileInfo info(localPath);
    // A dangling link fails exists() yet is still a link, so it passes this test and is recreated
    // as a link below.
    if (!info.exists() && !info.isSymLink()) {
        lasterror_ = QStringLiteral("Can't open input file");
        return false;
    }
    const QString target = remoteFolder + QLatin1Char('/') + info.fileName();
    if (info.isSymLink()) {
        // The link's own text (at most 1024 bytes), not where it leads.
        char text[1024];
        // readlink adds no terminating zero, so the returned count n bounds the text.
        const ssize_t n = ::readlink(QFile::encodeName(localPath).constData(), text, sizeof text);
        if (n < 0) {
            lasterror_ = QStringLiteral("Can't open input file");
            return false;
        }
        return symlink(target, QFile::decodeName(QByteArray(text, int(n))));
    }
    if (!info.isDir())
        return copyLocalFileToRemoteFile(localPath, target);
    if (!mkdir(target))
        return false;
    // Hidden and system entries are included, in name order. The first failing entry is logged and
    // stops the copy, leaving what was already sent on the device.
    const QStringList entries =
        QDir(localPath).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &entry : entries) {
        if (!copyLocalFileToRemoteDir(localPath + QLatin1Char('/') + entry, target)) {
            LogManager::singleton().writeWarnLog(QString::asprintf("failed on %s/%s: %s", localPath.toUtf8().constData(), entry.toUtf8().constData(),
                         lasterror_.toUtf8().constData()));
            return false;
        }
    }
    return true;
}

QList<AMFileEntity> AFCDirectoryAccess::recursiveDirectoryContentsDics(const QString &path)
{
    QList<AMFileEntity> out;
    const QVariant all = recursiveDirectoryContents(path);
    // Each path of the sorted recursive listing gets its own info call. Name is never filled in,
    // and an entry whose info fails keeps its starting size and type.
    for (const QString &p : all.toStringList()) {
        AMFileEntity e;
        e.FilePath = p;
        QMap<QString, QString> pairs;
        if (AFCFileInfoOpen(afc_, p, &pairs) == kSuccess) {
            e.FileSize = std::int32_t(pairs.value(QStringLiteral("st_size")).toLongLong());
            e.FileType = typeOf(pairs.value(QStringLiteral("st_ifmt")));
        }
        out << e;
    }
    return out;
}

bool AFCDirectoryAccess::download(const QString &remoteFile, const QString &localFile, bool withProgress,
                                  qint64 maxBytes)
{
    if (!ready(remoteFile))
        return false;
    if (localFile.isNull()) {
        lasterror_ = QStringLiteral("Input path is nil");
        return false;
    }
    // A dangling link at the destination counts as existing too. NewOnly below also fails if a
    // file appears between this test and the open.
    if (QFileInfo::exists(localFile) || QFileInfo(localFile).isSymLink()) {
        lasterror_ = QStringLiteral("Won't overwrite existing file");
        return false;
    }
    auto in = openForRead(remoteFile);
    if (!in)
        return false;
    qint64 fileSize = 0;
    if (withProgress) {
        fileSize = getFileInfo(remoteFile).toMap().value(QStringLiteral("st_size")).toLongLong();
        report(CopyProgress::Kind::Begin, 0, 0, fileSize);
    }
    QFile out(localFile);
    // Unbuffered: every chunk goes straight to the file, with no second copy.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        lasterror_ = QStringLiteral("Can't open output file");
        in->closeFile();
        return false;
    }
    // With progress the device is read kProgressRequest bytes at a time; without it, a whole
    // kBulkBuffer at a time.
    const std::uint32_t step = withProgress ? kProgressRequest : kBulkBuffer;
    // Device reads are few and large (each is a round trip on a real
    // cable); the progress copy still reports one step per 10,240 bytes
    // that came. The local writes are gathered into large blocks,
    // which the file system takes far faster than small pieces.
    // One buffer per thread, kept between copies: a fresh megabyte per file
    // costs its page faults again every time.
    thread_local std::vector<char> buffer(kBulkBuffer);
    qint64 pending = 0;
    qint64 total = 0;
    bool ok = true;
    auto drain = [&] {
        if (pending > 0 && out.write(buffer.data(), pending) != pending) {
            lasterror_ = QStringLiteral("Can't write output file");
            ok = false;
        }
        pending = 0;
    };
    for (;;) {
        // Drains when the free tail cannot take a full step, so each read lands in one contiguous
        // free region. When the step is the whole buffer, every read is written out before the
        // next one.
        if (qint64(buffer.size()) - pending < step)
            drain();
        if (!ok)
            break;
        const qint64 n = in->readN(step, buffer.data() + pending);
        if (n < 0) {
            lasterror_ = in->lasterror(); // the device side failed or left
            ok = false;
            break;
        }
        if (n == 0)
            break; // the true end of the file
        // Written as a subtraction so that total + n cannot overflow. For example, maxBytes 100,
        // total 96 and n 8 give 8 > 4, which fails the copy, and the partial file is then removed.
        if (n > maxBytes - total) {
            lasterror_ = QStringLiteral("The file is larger than %1 bytes").arg(maxBytes);
            ok = false;
            break;
        }
        pending += n;
        if (!withProgress) {
            total += n;
            continue;
        }
        // Each read is split into kCopyStep pieces for reporting. A read of two and a half steps
        // reports two full pieces and a half one, with total rising by each.
        for (qint64 done = 0; done < n; done += kCopyStep) {
            const qint64 piece = std::min<qint64>(kCopyStep, n - done);
            total += piece;
            report(CopyProgress::Kind::Progress, piece, total, fileSize);
        }
    }
    // Only a successful copy flushes its last buffered bytes; a failed one is removed after
    // closing.
    if (ok)
        drain();
    out.close();
    in->closeFile();
    if (ok)
        lasterror_.clear();
    else
        out.remove(); // a truncated copy must not look complete
    // Done follows even a failed copy, carrying the bytes counted up to the failure.
    if (withProgress)
        report(CopyProgress::Kind::Done, 0, total, fileSize);
    return ok;
}

bool AFCDirectoryAccess::copyRemoteFileToLocalFile(const QString &remoteFile, const QString &localFile)
{
    return download(remoteFile, localFile, true);
}

bool AFCDirectoryAccess::copyRemoteFile1ToLocalFile(const QString &remoteFile, const QString &localFile,
                                                     qint64 maxBytes)
{
    // The quiet copy with a byte cap: no progress reports, whole-buffer reads, and a file past
    // maxBytes fails and is removed.
    return download(remoteFile, localFile, false, maxBytes);
}

std::unique_ptr<AFCDirectoryAccess> AFCApplicationDirectory::open(const std::shared_ptr<AMDevice> &device,
                                                                 const QString &applicationId)
{
    auto service = AMService::serviceWithName(QStringLiteral("com.apple.mobile.house_arrest"), device);
    if (!service)
        return nullptr;
    // Asks the house_arrest service to vend the application's container, and a reply carrying an
    // "Error" key is a refusal. The AFC connection is then opened over that service's handle, not
    // over the device's file service.
    const QVariantMap request{{QStringLiteral("Command"), QStringLiteral("VendContainer")},
                              {QStringLiteral("Identifier"), applicationId}};
    QVariant reply;
    // A failed send leaves reply invalid, so a failed send and a failed read both log the
    // service's error text.
    if (service->sendXMLRequest(request))
        reply = service->readXMLReply();
    if (!reply.isValid()) {
        LogManager::singleton().writeWarnLog(QString::asprintf("%s", service->lasterror().toUtf8().constData()));
        return nullptr;
    }
    const QVariantMap answer = reply.toMap();
    if (answer.contains(QStringLiteral("Error"))) {
        LogManager::singleton().writeWarnLog(QString::asprintf("House Arrest failed, %s",
                     answer.value(QStringLiteral("Error")).toString().toUtf8().constData()));
        return nullptr;
    }
    AFCConnectionRef afc;
    if (AFCConnectionOpen(service->handle(), 0, &afc) != kSuccess) {
        LogManager::singleton().writeWarnLog(QString::asprintf("AFCConnectionOpen failed: %d", int(kAfcNotConnected)));
        return nullptr;
    }
    return std::unique_ptr<AFCDirectoryAccess>(new AFCApplicationDirectory(std::move(afc)));
}
