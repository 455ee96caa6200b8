#include "DeviceWorkFolder.h"

#include "AppFolders.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>

#include <mutex>

namespace {

// The locks this process holds, by folder name: a later record of the same
// device (listening restarted) shares the lock instead of finding it taken.
std::mutex heldMutex;
QHash<QString, std::weak_ptr<QLockFile>> held;

} // namespace

bool DeviceWorkFolder::isUsableFolderName(const QString &serialNumber)
{
    if (serialNumber.isEmpty() || serialNumber.size() > 128 || serialNumber == QLatin1String(".") ||
        serialNumber == QLatin1String(".."))
        return false;
    for (const QChar c : serialNumber) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

QString DeviceWorkFolder::folderNameFor(const QString &serialNumber)
{
    if (isUsableFolderName(serialNumber))
        return serialNumber;
    const QByteArray hash = QCryptographicHash::hash(serialNumber.toUtf8(), QCryptographicHash::Sha1).toHex();
    return QStringLiteral("device-") + QString::fromLatin1(hash);
}

QString DeviceWorkFolder::sessionsRoot() { return AppFolders::supportPath() + QStringLiteral("/Session"); }

DeviceWorkFolder::DeviceWorkFolder(DeviceRecord *deviceRecord, const QString &serialNumber) : deviceRecord_(deviceRecord)
{
    const QString name = folderNameFor(serialNumber);
    const QString root = sessionsRoot();
    folder_ = root + QLatin1Char('/') + name;
    QDir().mkpath(root);
    {
        std::lock_guard guard(heldMutex);
        lock_ = held.value(name).lock();
        if (!lock_) {
            auto lock = std::make_shared<QLockFile>(root + QLatin1Char('/') + name + QStringLiteral(".lock"));
            // Only a holder that is gone makes a lock stale, never its age:
            // a long session must keep its device.
            lock->setStaleLockTime(0);
            if (lock->tryLock(0)) {
                lock_ = lock;
                held.insert(name, lock_);
            } else {
                qint64 pid = 0;
                QString host, application;
                lock->getLockInfo(&pid, &host, &application);
                busyReason_ = pid > 0 ? QStringLiteral("another Snapvale program (process %1) is working on this "
                                                       "device; close it first")
                                            .arg(pid)
                                      : QStringLiteral("the device's working folder %1 is locked and cannot be used")
                                            .arg(folder_);
            }
        }
    }
    if (!isTaken())
        return;
    // A stale folder (an earlier run, an earlier record of this device) is
    // emptied. A symbolic link at the path is removed as itself, never
    // followed.
    const QFileInfo existing(folder_);
    if (existing.isSymLink() || existing.isFile())
        QFile::remove(folder_);
    else if (existing.isDir())
        QDir(folder_).removeRecursively();
    QDir().mkpath(folder_);
}

DeviceWorkFolder::~DeviceWorkFolder()
{
    std::lock_guard guard(heldMutex);
    if (lock_ && lock_.use_count() == 1)
        held.remove(QFileInfo(folder_).fileName());
    lock_.reset(); // the last record of the device unlocks
}
