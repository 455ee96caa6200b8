#include "SimulatedAfcConnection.h"

#include "MobileDeviceStatus.h"

#include <QFileInfo>
#include <QStorageInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace MobileDeviceStatus;

namespace {

// The time of a stat field in nanoseconds since 1970, to the millisecond.
QString nanoseconds(const struct timespec &t)
{
    const qint64 ms = qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
    return QString::number(ms * 1000000LL);
}

QString typeOf(mode_t mode)
{
    switch (mode & S_IFMT) {
    case S_IFREG: return QStringLiteral("S_IFREG");
    case S_IFDIR: return QStringLiteral("S_IFDIR");
    case S_IFLNK: return QStringLiteral("S_IFLNK");
    case S_IFIFO: return QStringLiteral("S_IFIFO");
    case S_IFCHR: return QStringLiteral("S_IFCHR");
    case S_IFBLK: return QStringLiteral("S_IFBLK");
    default: return QStringLiteral("S_IFSOCK");
    }
}

} // namespace

SimulatedAfcConnection::SimulatedAfcConnection(const QString &root, std::shared_ptr<SimulatedFaults> faults,
                                               std::function<bool()> present)
    : folder_(root), present_(std::move(present)), faults_(std::move(faults))
{
}

SimulatedAfcConnection::~SimulatedAfcConnection() = default;

std::optional<QString> SimulatedAfcConnection::resolve(const QString &devicePath) const
{
    return folder_.resolve(devicePath);
}

std::uint32_t SimulatedAfcConnection::failure(int error)
{
    // A device whose folder has gone (deleted or renamed while attached)
    // has left, as an unplugged one: the departure is reported once, and
    // this call and every later one fail as on a departed device.
    if ((error == ENOENT || error == ENOTDIR) && present_ && !folder_.rootExists() && !present_())
        return kAfcNotConnected;
    switch (error) {
    case 0: return kSuccess;
    case ENOENT:
    case ENOTDIR:
    case ELOOP: return kAfcObjectNotFound;
    case EISDIR: return kAfcObjectIsDirectory;
    case EEXIST:
    case ENOTEMPTY: return kAfcObjectExists;
    case ENOSPC: return kAfcNoSpace;
    default: return kAfcPermissionDenied;
    }
}

void SimulatedAfcConnection::count(qint64 bytes)
{
    const qint64 total = faults_->bytesTransferred.fetch_add(bytes) + bytes;
    const qint64 limit = faults_->detachAfterBytes.load();
    if (limit >= 0 && total >= limit)
        faults_->detachNow();
}

std::uint32_t SimulatedAfcConnection::fileInfo(const QString &path, QMap<QString, QString> *info)
{
    if (gone())
        return kAfcNotConnected;
    // A link is described as itself, never followed.
    struct stat st {};
    if (const int r = folder_.status(path, ConfinedFolder::Last::Itself, &st))
        return failure(r);
    struct statx sx {};
    const auto local = folder_.resolve(path, ConfinedFolder::Last::Itself);
    const bool born = local && ::statx(AT_FDCWD, QFile::encodeName(*local).constData(), AT_SYMLINK_NOFOLLOW,
                                       STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME);
    const struct timespec birth = born ? timespec{time_t(sx.stx_btime.tv_sec), long(sx.stx_btime.tv_nsec)} : st.st_mtim;
    info->clear();
    info->insert(QStringLiteral("st_size"), QString::number(S_ISDIR(st.st_mode) ? 0 : qint64(st.st_size)));
    info->insert(QStringLiteral("st_blocks"), QString::number((qint64(st.st_size) + 511) / 512));
    info->insert(QStringLiteral("st_nlink"), QStringLiteral("1"));
    info->insert(QStringLiteral("st_ifmt"), typeOf(st.st_mode));
    info->insert(QStringLiteral("st_mtime"), nanoseconds(st.st_mtim));
    info->insert(QStringLiteral("st_birthtime"), nanoseconds(birth));
    return kSuccess;
}

std::uint32_t SimulatedAfcConnection::deviceInfo(QMap<QString, QString> *info)
{
    if (gone())
        return kAfcNotConnected;
    const QStorageInfo storage(folder_.root());
    info->clear();
    info->insert(QStringLiteral("Model"), QStringLiteral("Simulated"));
    info->insert(QStringLiteral("FSTotalBytes"), QString::number(storage.bytesTotal()));
    info->insert(QStringLiteral("FSFreeBytes"), QString::number(storage.bytesAvailable()));
    info->insert(QStringLiteral("FSBlockSize"), QStringLiteral("4096"));
    return kSuccess;
}

std::uint32_t SimulatedAfcConnection::readDirectory(const QString &path, QStringList *names)
{
    if (gone())
        return kAfcNotConnected;
    QList<ConfinedFolder::Entry> entries;
    if (const int r = folder_.list(path, &entries)) {
        // A link that leads out or nowhere is no folder to list.
        struct stat st {};
        if (r == ENOENT && folder_.status(path, ConfinedFolder::Last::Itself, &st) == 0 && S_ISLNK(st.st_mode))
            return kAfcNotDirectory;
        return r == ENOTDIR ? kAfcNotDirectory : failure(r);
    }
    *names = QStringList{QStringLiteral("."), QStringLiteral("..")};
    for (const ConfinedFolder::Entry &e : std::as_const(entries))
        *names << e.name;
    return kSuccess;
}

std::uint32_t SimulatedAfcConnection::makeDirectory(const QString &path)
{
    if (gone())
        return kAfcNotConnected;
    const int r = folder_.makePath(path);
    return r == EEXIST ? kAfcPermissionDenied : failure(r);
}

std::uint32_t SimulatedAfcConnection::removePath(const QString &path)
{
    if (gone())
        return kAfcNotConnected;
    // A link is removed as itself (never its target); like the device, only
    // an empty folder goes.
    return failure(folder_.remove(path));
}

std::uint32_t SimulatedAfcConnection::renamePath(const QString &from, const QString &to)
{
    if (gone())
        return kAfcNotConnected;
    return failure(folder_.rename(from, to));
}

std::uint32_t SimulatedAfcConnection::linkPath(std::uint64_t type, const QString &target, const QString &link)
{
    if (gone())
        return kAfcNotConnected;
    if (type != 1 && type != 2)
        return kAfcOpNotSupported;
    // The target is a device path too; relative targets are taken from the
    // link's folder. Either way it must lie inside the root.
    const QString targetDevicePath =
        target.startsWith(QLatin1Char('/')) ? target : QFileInfo(link).path() + QLatin1Char('/') + target;
    return failure(type == 1 ? folder_.hardLink(targetDevicePath, link) : folder_.symbolicLink(targetDevicePath, link));
}

std::uint32_t SimulatedAfcConnection::fileOpen(const QString &path, std::uint64_t mode, std::uint64_t *ref)
{
    *ref = 0;
    if (gone())
        return kAfcNotConnected;
    if (mode < ReadOnly || mode > ReadWrite)
        return kAfcInvalidArgument;
    // The file opened is the one resolved: a link put in its place (or in
    // a folder's above it) meanwhile cannot lead the open outside. Only
    // regular files are opened, and never in a way that waits: a named
    // pipe, device node or socket in the folder is refused as a file the
    // service may not open, instead of holding the call or reading without
    // end.
    const int flags = mode == ReadOnly ? O_RDONLY : mode == WriteOnly ? (O_WRONLY | O_CREAT | O_TRUNC) : (O_RDWR | O_CREAT);
    int fd = -1;
    if (const int r = folder_.open(path, flags, &fd))
        return failure(r);
    auto file = std::make_unique<QFile>();
    QIODevice::OpenMode qtMode = mode == ReadOnly ? QIODevice::ReadOnly
                                 : mode == WriteOnly ? QIODevice::WriteOnly
                                                     : QIODevice::ReadWrite;
    // Unbuffered: each call is one read or write of the caller's size, as
    // on the wire, with no extra copy.
    if (!file->open(fd, qtMode | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return kAfcPermissionDenied;
    }
    std::lock_guard lock(mutex_);
    *ref = nextRef_++;
    files_.emplace(*ref, std::move(file));
    return kSuccess;
}

std::uint32_t SimulatedAfcConnection::fileRead(std::uint64_t ref, char *buffer, std::uint32_t *length)
{
    const std::uint32_t wanted = *length;
    *length = 0;
    if (gone())
        return kAfcNotConnected;
    if (faults_->failReads.load())
        return kAfcIoError;
    std::lock_guard lock(mutex_);
    const auto it = files_.find(ref);
    if (it == files_.end())
        return kAfcInvalidArgument;
    const qint64 n = it->second->read(buffer, wanted);
    if (n < 0)
        return kAfcIoError;
    *length = std::uint32_t(n);
    count(n);
    return kSuccess;
}

std::uint32_t SimulatedAfcConnection::fileWrite(std::uint64_t ref, const char *buffer, std::uint32_t length)
{
    if (gone())
        return kAfcNotConnected;
    if (faults_->failWrites.load())
        return kAfcIoError;
    // A full disk: the budget is taken as a whole write or not at all.
    for (qint64 budget = faults_->writeBudget.load(); budget >= 0;) {
        if (budget < qint64(length))
            return kAfcNoSpace;
        if (faults_->writeBudget.compare_exchange_weak(budget, budget - length))
            break;
    }
    std::lock_guard lock(mutex_);
    const auto it = files_.find(ref);
    if (it == files_.end())
        return kAfcInvalidArgument;
    if (it->second->write(buffer, length) != qint64(length))
        return kAfcIoError;
    count(length);
    return kSuccess;
}

std::uint32_t SimulatedAfcConnection::fileClose(std::uint64_t ref)
{
    std::lock_guard lock(mutex_);
    return files_.erase(ref) ? kSuccess : kAfcInvalidArgument;
}

std::uint32_t SimulatedAfcConnection::fileSeek(std::uint64_t ref, qint64 offset, int whence)
{
    if (gone())
        return kAfcNotConnected;
    std::lock_guard lock(mutex_);
    const auto it = files_.find(ref);
    if (it == files_.end() || whence < 0 || whence > 2)
        return kAfcInvalidArgument;
    QFile &f = *it->second;
    const qint64 base = whence == 0 ? 0 : whence == 1 ? f.pos() : f.size();
    return base + offset >= 0 && f.seek(base + offset) ? kSuccess : kAfcInvalidArgument;
}

std::uint32_t SimulatedAfcConnection::fileTell(std::uint64_t ref, std::uint64_t *position)
{
    if (gone())
        return kAfcNotConnected;
    std::lock_guard lock(mutex_);
    const auto it = files_.find(ref);
    if (it == files_.end())
        return kAfcInvalidArgument;
    *position = std::uint64_t(it->second->pos());
    return kSuccess;
}

std::uint32_t SimulatedAfcConnection::fileSetSize(std::uint64_t ref, std::uint64_t size)
{
    if (gone())
        return kAfcNotConnected;
    std::lock_guard lock(mutex_);
    const auto it = files_.find(ref);
    if (it == files_.end())
        return kAfcInvalidArgument;
    return it->second->resize(qint64(size)) ? kSuccess : kAfcIoError;
}

std::uint32_t SimulatedAfcConnection::fileLock(std::uint64_t ref, std::uint64_t operation)
{
    if (gone())
        return kAfcNotConnected;
    std::lock_guard lock(mutex_);
    if (files_.find(ref) == files_.end())
        return kAfcInvalidArgument;
    const std::uint64_t op = operation & ~std::uint64_t(4);
    return op == 2 || op == 6 || op == 8 ? kSuccess : kAfcInvalidArgument;
}

std::uint32_t SimulatedAfcConnection::setModTime(const QString &path, std::uint64_t nanoseconds)
{
    if (gone())
        return kAfcNotConnected;
    return failure(folder_.setModificationTime(path, nanoseconds));
}
