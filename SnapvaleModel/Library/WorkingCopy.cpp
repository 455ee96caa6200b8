/*
 * Locates a device's working folder and mirrors the device's photo database, with its
 * shared-memory and write-ahead log files, into it through the device's media-area access. Each
 * refresh overload funnels into the three-argument one. That one clears old local files, copies
 * what the device has, discards the whole set on any error, and only then checks the copied log.
 */
#include "WorkingCopy.h"

#include "AFCDirectoryAccess.h"
#include "AppFolders.h"
#include "DeviceFileLimits.h"
#include "WriteAheadLogCheck.h"

#include <QFile>

namespace {

const QString kDeviceDatabase = QStringLiteral("/PhotoData/Photos.sqlite");
// The database, then its shared-memory index and write-ahead log.
const char *const kDatabaseSuffixes[] = {"", "-shm", "-wal"};

} // namespace

QString WorkingCopy::folder(const DeviceRecordPtr &deviceRecord)
{
    // Without a record or its work folder, the copy falls back to the shared temporary folder.
    if (deviceRecord && deviceRecord->workFolder())
        return deviceRecord->workFolder()->sessionFolderPath();
    return AppFolders::tempPath();
}

bool WorkingCopy::deviceHasDatabase(const DeviceRecordPtr &deviceRecord)
{
    if (!deviceRecord)
        return false;
    const auto media = AFCMediaDirectory::open(deviceRecord->deviceHandle());
    if (!media)
        return false;
    bool exists = true;
    for (const char *suffix : kDatabaseSuffixes) {
        exists = media->fileExistsAtPath(kDeviceDatabase + QLatin1String(suffix));
        if (!exists)
            break; // the first missing file decides
    }
    media->close();
    return exists;
}

QString WorkingCopy::refresh(const DeviceRecordPtr &deviceRecord)
{
    QString ignored;
    return refresh(deviceRecord, &ignored);
}

QString WorkingCopy::refresh(const DeviceRecordPtr &deviceRecord, QString *error)
{
    return refresh(deviceRecord, error, nullptr);
}

QString WorkingCopy::refresh(const DeviceRecordPtr &deviceRecord, QString *error, QString *notice)
{
    // The error pointer is always written, so callers must pass one; the one-argument overload
    // supplies a local.
    error->clear();
    if (notice)
        notice->clear();
    const QString local = folder(deviceRecord) + QStringLiteral("/Photos.sqlite");
    for (const char *suffix : kDatabaseSuffixes)
        QFile::remove(local + QLatin1String(suffix));
    // With no record or no media area, the local path is still returned, but the three local files
    // have already been removed.
    const auto media = deviceRecord ? AFCMediaDirectory::open(deviceRecord->deviceHandle()) : nullptr;
    if (!media) {
        *error = QStringLiteral("the device's media area cannot be opened");
        return local;
    }
    // A missing database is recorded but the loop still runs; the cleanup below then removes
    // whatever journal files were copied.
    if (!media->fileExistsAtPath(kDeviceDatabase))
        *error = QStringLiteral("the device has no photo database");
    for (const char *suffix : kDatabaseSuffixes) {
        const QString remote = kDeviceDatabase + QLatin1String(suffix);
        // Each file is capped at the device-file size limit. Only the first failure is kept, and
        // only if no earlier error was set.
        if (media->fileExistsAtPath(remote) && !media->copyRemoteFile1ToLocalFile(remote, local + QLatin1String(suffix),
                                                                                DeviceFileLimits::kMaxDatabaseFileBytes)
            && error->isEmpty())
            *error = QStringLiteral("copying %1 from the device failed: %2").arg(remote, media->lasterror());
    }
    media->close();
    if (!error->isEmpty()) {
        // Half a working copy (a database without its log, a cut file)
        // would read as a different library.
        for (const char *suffix : kDatabaseSuffixes)
            QFile::remove(local + QLatin1String(suffix));
    } else if (notice) {
        // Before anything opens the copy: opening may fold the log into the
        // database and remove it.
        *notice = WriteAheadLogCheck::problem(local);
    }
    return local;
}
