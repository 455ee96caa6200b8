#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

#include <sys/stat.h>

// A folder of the computer that serves as a simulated device's file system
// (the folder itself must not be a link: one put in its place serves nothing):
// every device path is resolved inside it, whoever asks (the file service,
// the sync agent, the camera). Device paths come from the device's own
// database and files, so they are untrusted:
//
//   - a ".." segment in a device path, and an absolute path, never climb out
//     (an absolute path is taken from the folder);
//   - symbolic links are followed only while they stay inside: a link that
//     leads out (by an absolute target elsewhere or by "..") or nowhere
//     counts as a missing file;
//   - the walk goes one segment at a time from descriptors already open,
//     never following a link by name, so a folder or file swapped for a link
//     between a check and its use cannot lead out either: what is opened,
//     removed or written is what was resolved.
//
// Removal and renaming act on the entry itself (a link is removed, never its
// target). Only regular files are opened, and never in a way that waits.
// Calls answer 0 or an errno value; ENOENT stands for every path that does
// not resolve inside the folder.
class ConfinedFolder {
public:
    explicit ConfinedFolder(const QString &root);

    // The folder, absolute and cleaned.
    QString root() const { return root_; }
    bool rootExists() const;

    // Whether the last segment of a path is followed when it is a link.
    enum class Last { Follow, Itself };

    // The local path a device path stands for, with every link in it
    // resolved (the last one too with Last::Follow); nothing when it leads
    // out or through a missing folder. The last segment need not exist. For
    // callers that must hand a name to other code; use the calls below
    // wherever they will do.
    std::optional<QString> resolve(const QString &devicePath, Last last = Last::Follow) const;

    // lstat (Itself) or stat (Follow) of what the path names.
    int status(const QString &devicePath, Last last, struct stat *st) const;

    struct Entry {
        QString name;
        mode_t type = 0; // S_IFMT bits of the entry itself (S_IFLNK for a link)
    };
    // The entries of a folder, "." and ".." left out, in name order.
    int list(const QString &devicePath, QList<Entry> *entries) const;

    // Opens a regular file with open(2) flags (an access mode, O_CREAT,
    // O_EXCL, O_TRUNC as wanted); the descriptor is the caller's. A folder
    // answers EISDIR, anything else that is not a regular file EPERM, a new
    // name behind a link ENOENT.
    int open(const QString &devicePath, int flags, int *fd) const;
    // The whole content of a regular file of at most maxBytes (EFBIG past it).
    int read(const QString &devicePath, qint64 maxBytes, QByteArray *bytes) const;
    // Writes a new file (EEXIST when the name is taken).
    int writeNew(const QString &devicePath, const QByteArray &bytes) const;

    // Makes the folder and the missing ones above it (never through a link
    // that leads nowhere). EEXIST when something else has the name.
    int makePath(const QString &devicePath) const;
    // Removes one entry itself: a file, a link or an empty folder
    // (ENOTEMPTY otherwise). The folder itself is never removed.
    int remove(const QString &devicePath) const;
    // Removes an entry and, for a folder, everything in it; links inside
    // are removed as themselves.
    int removeTree(const QString &devicePath) const;
    // Renames an entry itself; EEXIST when the new name is taken.
    int rename(const QString &from, const QString &to) const;
    // A hard link to a regular file, or a symbolic link to a path inside
    // (which need not exist yet); EEXIST when the name is taken.
    int hardLink(const QString &target, const QString &link) const;
    int symbolicLink(const QString &target, const QString &link) const;
    // The local path of a database file for SQLite, which opens it and its
    // journal files by name: a regular file inside whose "-wal", "-shm" and
    // "-journal" companions are absent or regular files, so that nothing is
    // read or written outside through them. ENOENT without such a file,
    // EPERM when a companion is a link or something else.
    int databasePath(const QString &devicePath, QString *local) const;
    // Sets the modification time of what the path names, without opening it.
    int setModificationTime(const QString &devicePath, std::uint64_t nanoseconds) const;

private:
    struct Place;
    int locate(const QString &devicePath, Last last, bool makeFolders, Place *place) const;
    std::optional<QString> insideRoot(const QByteArray &absoluteTarget) const;

    QString root_;
    QByteArray rootName_;
    QByteArray canonicalRoot_;
};
