/*
 * Creates a uniquely named temporary demo folder under the given root and holds a lock file inside
 * it for as long as the object lives. At the next start, removeLeftovers deletes such folders
 * whose lock is stale. The constructor makes the folder first and the lock second, and the object
 * counts as valid only when both exist. removeLeftovers tests each candidate by taking and
 * releasing its lock before it deletes the tree.
 */
#include "DemoFolder.h"

#include <QFileInfo>
#include <QLockFile>

#include <unistd.h>

DemoFolder::DemoFolder(const QString &tempRoot)
    : dir_(tempRoot + QLatin1Char('/') + QLatin1String(kNamePrefix) + QStringLiteral("XXXXXX"))
{
    // If the temporary folder could not be made, there is nowhere to put the lock, so owner_ stays
    // null and isValid() reports false.
    if (!dir_.isValid())
        return;
    auto owner = std::make_unique<QLockFile>(dir_.filePath(QLatin1String(kOwnerFile)));
    // Stale only when the owner process has ended, never by age.
    owner->setStaleLockTime(0);
    // A zero timeout means the lock is either taken at once or not at all. On failure owner_ stays
    // null, and dir_ still removes the folder when the object is destroyed.
    if (owner->tryLock(0))
        owner_ = std::move(owner);
}

DemoFolder::~DemoFolder()
{
    if (owner_)
        owner_->unlock();
}

QStringList DemoFolder::removeLeftovers(const QString &tempRoot)
{
    QStringList removed;
    const QFileInfoList entries =
        QDir(tempRoot).entryInfoList({QLatin1String(kNamePrefix) + QLatin1Char('*')},
                                     QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        // Filters out symbolic links, entries that are not folders, and folders owned by another
        // user.
        if (entry.isSymLink() || !entry.isDir() || entry.ownerId() != ::getuid())
            continue;
        const QString lockPath = entry.absoluteFilePath() + QLatin1Char('/') + QLatin1String(kOwnerFile);
        const QFileInfo lockInfo(lockPath);
        if (!lockInfo.isFile() || lockInfo.isSymLink())
            continue;
        QLockFile owner(lockPath);
        owner.setStaleLockTime(0);
        // Taken only when the recorded owner no longer runs (QLockFile
        // compares the process number and its program name).
        if (!owner.tryLock(0))
            continue;
        owner.unlock();
        // The lock is released before the recursive removal, so the lock file is deleted along
        // with the rest of the folder.
        if (QDir(entry.absoluteFilePath()).removeRecursively())
            removed << entry.absoluteFilePath();
    }
    return removed;
}
