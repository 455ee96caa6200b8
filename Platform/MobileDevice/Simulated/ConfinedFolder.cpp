/*
 * Maps device paths onto a local folder and keeps every operation inside it. Paths are resolved by
 * locate, which walks segment by segment using descriptors opened without following links. It
 * refuses ".." in device paths and expands symbolic links itself. A relative target is expanded in
 * place; an absolute one is accepted only when it lies under the root, as given or as its real
 * path. Most operations locate a Place, which is a chain of folder descriptors plus the last name
 * and its stat. They then act with *at() calls relative to the last folder. A name replaced after
 * lookup then fails instead of leading elsewhere, and the lookup is retried up to kMaxRetries
 * times. Results are errno values, 0 meaning success.
 */
#include "ConfinedFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <deque>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// More links in one path than this is a loop.
constexpr int kMaxLinks = 40;
// A segment that changes while it is looked at is looked at again this
// often before the call gives up.
constexpr int kMaxRetries = 16;
// Folders nested deeper than this are not removed.
constexpr int kMaxDepth = 128;

// A descriptor closed with the object.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(Descriptor &&other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor &operator=(Descriptor &&other) noexcept
    {
        // Without this check, a self-move would close the descriptor it then takes back.
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor() { reset(); }
    int get() const { return fd_; }
    // Hands ownership to the caller, for example to fdopendir or to open's out-parameter. The
    // destructor then closes nothing.
    int release() { return std::exchange(fd_, -1); }
    void reset()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

// A path segment still to be walked. Segments that come from a link target may be "..", and
// folders are never made for them.
struct Segment {
    QByteArray name;
    bool fromLink = false; // part of a link's target
};

// Empties the open folder `dir`, never following a link.
int clearFolder(int dir, int depth)
{
    // Nesting deeper than kMaxDepth (129 levels below the start) stops with ELOOP instead of
    // recursing further.
    if (depth > kMaxDepth)
        return ELOOP;
    // fdopendir takes over the descriptor, and closedir closes it. A duplicate is listed so that
    // `dir` stays open for the fstatat and unlinkat calls below.
    const int listing = ::dup(dir);
    if (listing < 0)
        return errno;
    DIR *d = ::fdopendir(listing);
    if (!d) {
        const int code = errno;
        ::close(listing);
        return code;
    }
    // All names are gathered and the listing is closed before anything is removed, so removals
    // cannot disturb readdir.
    std::vector<QByteArray> names;
    while (const dirent *e = ::readdir(d)) {
        const QByteArray name(e->d_name);
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(d);
    int result = 0;
    for (const QByteArray &name : names) {
        struct stat st {};
        if (::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // gone meanwhile
        if (S_ISDIR(st.st_mode)) {
            // O_NOFOLLOW makes a link swapped in since the fstatat fail the open. A folder
            // elsewhere is never cleared.
            Descriptor sub(::openat(dir, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (sub.get() < 0) {
                result = errno;
                continue;
            }
            // An error does not stop the loop. Every entry that can go is removed, and the last
            // error seen is returned.
            if (const int r = clearFolder(sub.get(), depth + 1))
                result = r;
            if (::unlinkat(dir, name.constData(), AT_REMOVEDIR) != 0)
                result = errno;
        } else if (::unlinkat(dir, name.constData(), 0) != 0 && errno != ENOENT) {
            result = errno;
        }
    }
    return result;
}

// Reads what is left of an open regular file, at most maxBytes.
int readAll(int fd, qint64 maxBytes, QByteArray *bytes)
{
    bytes->clear();
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return 0;
        // The limit is checked before appending. With maxBytes 100, 80 bytes held and a read of
        // 30, 110 exceeds 100, so EFBIG is returned with the 80 bytes still in `bytes`.
        if (bytes->size() + n > maxBytes)
            return EFBIG;
        bytes->append(buffer, qsizetype(n));
    }
}

} // namespace

// The result of locate. `name` sits in the folder `at()`, and `exists` and `st` describe it, taken
// without following a final link.
struct ConfinedFolder::Place {
    std::vector<Descriptor> folders; // the root first, then each folder walked into
    QList<QByteArray> names;         // the names of folders[1...]
    QByteArray name;                 // the last segment; empty: the root itself
    bool exists = false;
    struct stat st {};

    int at() const { return folders.back().get(); }
    // The name for *at() calls: "." for the root itself.
    const char *entry() const { return name.isEmpty() ? "." : name.constData(); }
    bool isRoot() const { return name.isEmpty(); }
    // Rebuilds the local path from the walked names. For example, root "/r", names [a, b] and name
    // "c" give "/r/a/b/c".
    QString local(const QString &root) const
    {
        QString path = root;
        for (const QByteArray &n : names)
            path += QLatin1Char('/') + QFile::decodeName(n);
        if (!name.isEmpty())
            path += QLatin1Char('/') + QFile::decodeName(name);
        return path;
    }
};

// The root is stored absolute and cleaned. rootName_ is its encoded form for system calls.
ConfinedFolder::ConfinedFolder(const QString &root)
    : root_(QDir::cleanPath(QFileInfo(root).absoluteFilePath())), rootName_(QFile::encodeName(root_))
{
}

bool ConfinedFolder::rootExists() const
{
    struct stat st {};
    // lstat makes a link to a folder not count as the root.
    return ::lstat(rootName_.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Gives the part of an absolute link target below the root, trying the root as given and then its
// real path. The root itself gives an empty text. With root "/d/r", "/d/r/a/b" gives "a/b", while
// "/d/rx" matches neither prefix because of the appended '/'.
std::optional<QString> ConfinedFolder::insideRoot(const QByteArray &target) const
{
    QList<QByteArray> prefixes{rootName_};
    if (char *real = ::realpath(rootName_.constData(), nullptr)) {
        prefixes << QByteArray(real);
        std::free(real);
    }
    for (const QByteArray &prefix : std::as_const(prefixes)) {
        if (target == prefix)
            return QString();
        if (target.startsWith(prefix + '/'))
            return QFile::decodeName(target.mid(prefix.size() + 1));
    }
    return std::nullopt;
}

int ConfinedFolder::locate(const QString &devicePath, Last last, bool makeFolders, Place *place) const
{
    // A NUL would cut the encoded name short in the system calls, so such a path names nothing.
    if (devicePath.contains(QChar(0)))
        return ENOENT;
    std::deque<Segment> pending;
    // Empty parts and "." are dropped. For example, "//a/./b" becomes [a, b], and a leading '/'
    // changes nothing.
    for (const QString &part : devicePath.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String(".."))
            return ENOENT; // the device's own paths never climb
        pending.push_back({QFile::encodeName(part), false});
    }
    Place p;
    // The folder itself must be one, not a link to one elsewhere.
    p.folders.emplace_back(::open(rootName_.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // The root is missing, or it has been replaced by a link or a non-folder.
    if (p.at() < 0)
        return ENOENT;
    // `links` counts links followed in this call, and kMaxLinks of them are allowed. `retries` is
    // shared by every kind of retry in the call.
    int links = 0, retries = 0;
    while (!pending.empty()) {
        const Segment segment = pending.front();
        pending.pop_front();
        const bool isLast = pending.empty();
        if (segment.name == "..") { // only from a link's target
            if (p.folders.size() == 1)
                return ENOENT; // it would climb out
            p.folders.pop_back();
            p.names.removeLast();
            continue;
        }
        struct stat st {};
        // Looks at the segment without following it, so a link is seen as a link.
        if (::fstatat(p.at(), segment.name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                return errno;
            if (segment.fromLink)
                return ENOENT; // a link that leads nowhere: where it points is not ours to make
            // A missing last segment still gives a place: exists is false, so callers can create
            // it by name.
            if (isLast) {
                p.name = segment.name;
                *place = std::move(p);
                return 0;
            }
            if (!makeFolders)
                return ENOENT;
            // A folder is made only when makeFolders is set. If someone else made it first
            // (EEXIST), that costs a retry. Either way the segment is looked at again and walked
            // into.
            if (::mkdirat(p.at(), segment.name.constData(), 0777) != 0) {
                if (errno != EEXIST)
                    return errno;
                if (++retries > kMaxRetries)
                    return EAGAIN; // made and removed by someone else, again and again
            }
            pending.push_front(segment); // walked into below
            continue;
        }
        if (S_ISLNK(st.st_mode)) {
            // Last::Itself stops at the link itself, which is what remove, rename and link
            // creation act on.
            if (isLast && last == Last::Itself) {
                p.name = segment.name;
                p.exists = true;
                p.st = st;
                *place = std::move(p);
                return 0;
            }
            if (++links > kMaxLinks)
                return ELOOP;
            QByteArray target(PATH_MAX, Qt::Uninitialized);
            const ssize_t n = ::readlinkat(p.at(), segment.name.constData(), target.data(), size_t(target.size()));
            // A target filling the whole buffer may be cut short. It is treated like one that
            // changed, and read again.
            if (n < 0 || n >= target.size()) {
                if (++retries > kMaxRetries)
                    return ENOENT;
                pending.push_front(segment); // it changed meanwhile
                continue;
            }
            target.resize(qsizetype(n));
            if (target.startsWith('/')) {
                const auto inside = insideRoot(target);
                if (!inside)
                    return ENOENT; // it leads out
                // An absolute target inside the root restarts the walk from the root with the
                // relative remainder.
                p.folders.resize(1);
                p.names.clear();
                target = QFile::encodeName(*inside);
            }
            // Parts are pushed in reverse, so they are walked in order and before the remaining
            // segments. For example, pending [c] with link b → "x/../y" becomes [x, .., y, c].
            const QList<QByteArray> parts = target.split('/');
            for (auto it = parts.crbegin(); it != parts.crend(); ++it)
                if (!it->isEmpty() && *it != ".")
                    pending.push_front({*it, true});
            continue;
        }
        if (isLast) {
            p.name = segment.name;
            p.exists = true;
            p.st = st;
            *place = std::move(p);
            return 0;
        }
        // Only a folder can be walked through in the middle of a path.
        if (!S_ISDIR(st.st_mode))
            return ENOTDIR;
        // Never through a link: one put in the folder's place since it was
        // looked at fails here, and the segment is looked at again.
        Descriptor folder(::openat(p.at(), segment.name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        // The open failed, for example because the folder was replaced meanwhile. The segment goes
        // back to the front and is looked at again.
        if (folder.get() < 0) {
            if (++retries > kMaxRetries)
                return ENOENT;
            pending.push_front(segment);
            continue;
        }
        p.folders.push_back(std::move(folder));
        p.names.append(segment.name);
    }
    // The path ended on a folder reached through a link or "..": the place
    // is that folder, named in the one above it.
    if (::fstat(p.at(), &p.st) != 0)
        return errno;
    p.exists = true;
    // With only the root left, `name` stays empty and the place is the root itself, as for "" or
    // "/".
    if (p.folders.size() > 1) {
        p.name = p.names.takeLast();
        p.folders.pop_back();
    }
    *place = std::move(p);
    return 0;
}

std::optional<QString> ConfinedFolder::resolve(const QString &devicePath, Last last) const
{
    Place p;
    // The place need not exist, so a path that is missing only its last name still resolves.
    if (locate(devicePath, last, false, &p) != 0)
        return std::nullopt;
    return p.local(root_);
}

int ConfinedFolder::status(const QString &devicePath, Last last, struct stat *st) const
{
    Place p;
    if (const int r = locate(devicePath, last, false, &p))
        return r;
    if (!p.exists)
        return ENOENT;
    *st = p.st;
    return 0;
}

int ConfinedFolder::list(const QString &devicePath, QList<Entry> *entries) const
{
    entries->clear();
    Place p;
    if (const int r = locate(devicePath, Last::Follow, false, &p))
        return r;
    if (!p.exists)
        return ENOENT;
    if (!S_ISDIR(p.st.st_mode))
        return ENOTDIR;
    Descriptor dir(::openat(p.at(), p.entry(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dir.get() < 0)
        return errno == ELOOP ? ENOTDIR : errno;
    DIR *d = ::fdopendir(dir.get());
    if (!d)
        return errno;
    // Released only after fdopendir succeeds. On its failure, the Descriptor closes the
    // descriptor.
    dir.release(); // closedir closes it
    while (const dirent *e = ::readdir(d)) {
        const QByteArray name(e->d_name);
        if (name == "." || name == "..")
            continue;
        struct stat st {};
        // An entry gone since readdir gets type 0.
        const mode_t type = ::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 ? (st.st_mode & S_IFMT) : 0;
        entries->append({QFile::decodeName(name), type});
    }
    ::closedir(d);
    // Sorted by name, so the order does not depend on the file system's listing order.
    std::sort(entries->begin(), entries->end(), [](const Entry &a, const Entry &b) { return a.name < b.name; });
    return 0;
}

int ConfinedFolder::open(const QString &devicePath, int flags, int *fd) const
{
    *fd = -1;
    // Each attempt resolves the path again from scratch.
    for (int attempt = 0; attempt < kMaxRetries; ++attempt) {
        Place p;
        if (const int r = locate(devicePath, Last::Follow, false, &p))
            return r;
        if (p.exists && S_ISDIR(p.st.st_mode))
            return EISDIR;
        // Anything other than a regular file or folder, such as a pipe or device node, is refused.
        if (p.exists && !S_ISREG(p.st.st_mode))
            return EPERM;
        if (!p.exists && !(flags & O_CREAT))
            return ENOENT;
        // No link is followed here (one put in the name's place since it
        // was resolved fails the open, and the path is resolved again), and
        // the open never waits for the other end of a pipe.
        Descriptor opened(::openat(p.at(), p.entry(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
        if (opened.get() < 0) {
            const int code = errno;
            // Each of these means the name changed after locate: a link now stands there, the file
            // was removed, or a file appeared before a create without O_EXCL. The next attempt
            // sees the new state. With O_EXCL, EEXIST is the real answer.
            if (code == ELOOP || (code == ENOENT && p.exists) || (code == EEXIST && !p.exists && !(flags & O_EXCL)))
                continue; // changed meanwhile
            return code;
        }
        struct stat st {};
        // The opened object is checked again, because it may not be the one locate saw.
        if (::fstat(opened.get(), &st) != 0)
            return errno;
        if (S_ISDIR(st.st_mode))
            return EISDIR;
        if (!S_ISREG(st.st_mode))
            return EPERM;
        ::fcntl(opened.get(), F_SETFL, ::fcntl(opened.get(), F_GETFL) & ~O_NONBLOCK);
        *fd = opened.release();
        return 0;
    }
    // Every attempt found the name changing.
    return ENOENT;
}

int ConfinedFolder::read(const QString &devicePath, qint64 maxBytes, QByteArray *bytes) const
{
    int fd = -1;
    if (const int r = open(devicePath, O_RDONLY, &fd))
        return r;
    Descriptor file(fd);
    return readAll(file.get(), maxBytes, bytes);
}

int ConfinedFolder::writeNew(const QString &devicePath, const QByteArray &bytes) const
{
    int fd = -1;
    // O_EXCL means an existing name is never overwritten; it answers EEXIST.
    if (const int r = open(devicePath, O_WRONLY | O_CREAT | O_EXCL, &fd))
        return r;
    Descriptor file(fd);
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(file.get(), bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes becomes EIO. The file is closed and removed, so no partial file stays
        // behind.
        if (n <= 0) {
            const int code = n < 0 ? errno : EIO;
            file.reset();
            remove(devicePath);
            return code;
        }
        written += n;
    }
    return 0;
}

int ConfinedFolder::makePath(const QString &devicePath) const
{
    Place p;
    // makeFolders creates the missing folders on the way, but not the last one.
    if (const int r = locate(devicePath, Last::Follow, true, &p))
        return r;
    if (p.exists)
        return S_ISDIR(p.st.st_mode) ? 0 : EEXIST;
    // EEXIST is accepted, since the folder may have been made meanwhile.
    if (::mkdirat(p.at(), p.entry(), 0777) != 0 && errno != EEXIST)
        return errno;
    return 0;
}

int ConfinedFolder::remove(const QString &devicePath) const
{
    Place p;
    // Last::Itself removes a link rather than its target.
    if (const int r = locate(devicePath, Last::Itself, false, &p))
        return r;
    // The root itself is never removed.
    if (!p.exists || p.isRoot())
        return ENOENT;
    const int flags = S_ISDIR(p.st.st_mode) ? AT_REMOVEDIR : 0;
    if (::unlinkat(p.at(), p.entry(), flags) != 0)
        return errno == EEXIST ? ENOTEMPTY : errno;
    return 0;
}

int ConfinedFolder::removeTree(const QString &devicePath) const
{
    Place p;
    if (const int r = locate(devicePath, Last::Itself, false, &p))
        return r;
    if (!p.exists || p.isRoot())
        return ENOENT;
    // Anything that is not a folder, links included, is unlinked directly.
    if (!S_ISDIR(p.st.st_mode))
        return ::unlinkat(p.at(), p.entry(), 0) == 0 ? 0 : errno;
    Descriptor dir(::openat(p.at(), p.entry(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dir.get() < 0)
        return errno;
    // The folder's removal is tried even if clearing failed. The clearing error is preferred,
    // because it explains why the folder is not empty.
    const int cleared = clearFolder(dir.get(), 0);
    dir.reset();
    if (::unlinkat(p.at(), p.entry(), AT_REMOVEDIR) != 0)
        return cleared ? cleared : errno;
    return cleared;
}

int ConfinedFolder::rename(const QString &from, const QString &to) const
{
    Place a, b;
    if (const int r = locate(from, Last::Itself, false, &a))
        return r;
    if (!a.exists || a.isRoot())
        return ENOENT;
    if (const int r = locate(to, Last::Itself, false, &b))
        return r;
    // The destination must not exist, even as a dangling link.
    if (b.exists)
        return EEXIST;
    // RENAME_NOREPLACE refuses an existing destination as part of the rename itself.
    if (::renameat2(a.at(), a.entry(), b.at(), b.entry(), RENAME_NOREPLACE) == 0)
        return 0;
    // EINVAL or ENOSYS mean the flag is not supported. Any other error is final.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the no-replace form: checked above instead.
    return ::renameat(a.at(), a.entry(), b.at(), b.entry()) == 0 ? 0 : errno;
}

int ConfinedFolder::hardLink(const QString &target, const QString &link) const
{
    Place goal, where;
    if (const int r = locate(target, Last::Follow, false, &goal))
        return r;
    // Links are followed to the target, which must be an existing regular file.
    if (!goal.exists || !S_ISREG(goal.st.st_mode))
        return ENOENT;
    if (const int r = locate(link, Last::Itself, false, &where))
        return r;
    if (where.exists)
        return EEXIST;
    return ::linkat(goal.at(), goal.entry(), where.at(), where.entry(), 0) == 0 ? 0 : errno;
}

int ConfinedFolder::symbolicLink(const QString &target, const QString &link) const
{
    Place goal, where;
    if (const int r = locate(target, Last::Follow, false, &goal))
        return r;
    if (const int r = locate(link, Last::Itself, false, &where))
        return r;
    if (where.exists)
        return EEXIST;
    // The link stores the target's absolute local path, which may not exist yet. locate later
    // accepts that path through insideRoot.
    const QByteArray local = QFile::encodeName(goal.local(root_));
    return ::symlinkat(local.constData(), where.at(), where.entry()) == 0 ? 0 : errno;
}

int ConfinedFolder::databasePath(const QString &devicePath, QString *local) const
{
    Place p;
    if (const int r = locate(devicePath, Last::Follow, false, &p))
        return r;
    if (!p.exists || p.isRoot())
        return ENOENT;
    if (!S_ISREG(p.st.st_mode))
        return EPERM;
    // Each of the file's side files with these suffixes must be a regular file if it exists. For
    // example, a link named "x.db-wal" answers EPERM.
    for (const char *suffix : {"-wal", "-shm", "-journal"}) {
        struct stat st {};
        if (::fstatat(p.at(), (p.name + suffix).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode))
            return EPERM;
    }
    *local = p.local(root_);
    return 0;
}

int ConfinedFolder::setModificationTime(const QString &devicePath, std::uint64_t nanoseconds) const
{
    Place p;
    if (const int r = locate(devicePath, Last::Follow, false, &p))
        return r;
    if (!p.exists)
        return ENOENT;
    // Set by name, without opening the file (opening a pipe would wait);
    // a link put in its place meanwhile gets the time itself. The access
    // time is left as it is.
    const struct timespec times[2] = {{0, UTIME_OMIT},
                                      {time_t(nanoseconds / 1000000000ULL), long(nanoseconds % 1000000000ULL)}};
    return ::utimensat(p.at(), p.entry(), times, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}
