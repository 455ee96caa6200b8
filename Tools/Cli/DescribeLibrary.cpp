/*
 * Builds a sync description that deletes the chosen pictures and albums from a simulated device,
 * and writes it to `output` only after checking it. The device database and its journal files are
 * copied into a temporary folder. That copy is read once as the library before the change, then
 * handed to the description builder. The description the builder writes is read back and compared
 * with that library by the conservation check. Only a description that passes is copied to
 * `output` through a save file, and that path is printed.
 */
#include "DescribeLibrary.h"

#include "DeviceFileLimits.h"

#include "AFCDirectoryAccess.h"
#include "AMDevice.h"
#include "CliOutput.h"
#include "DeviceBackends.h"
#include "SyncDescriptionBuilder.h"
#include "PropertyList.h"
#include "RegularFile.h"
#include "SyncConservationCheck.h"
#include "SyncedLibrary.h"

#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

const QString kDatabase = QStringLiteral("/PhotoData/Photos.sqlite");
const QString kLibraryUuidFile = QStringLiteral("/Photos/Sync/CurrentLibraryUUID.plist");

} // namespace

int DescribeLibrary::run()
{
    QString why;
    // The target is checked before any device work, so an unwritable output fails without touching
    // the device.
    if (!RegularFile::isWritableTarget(output, &why))
        return fail(QStringLiteral("cannot write %1").arg(why));
    DeviceBackends backends; // the device is detached when the command ends
    QString error;
    const auto simulated = backends.attach(deviceFolder, &error);
    if (!simulated)
        return fail(error);
    const auto device = AMDevice::deviceFrom(simulated);
    if (!device)
        return fail(QStringLiteral("the device in %1 cannot be reached").arg(deviceFolder));
    if (device->isNeedInputPassCode())
        return fail(QStringLiteral("the device is locked with a passcode"));
    const auto afc = AFCMediaDirectory::open(device);
    if (!afc)
        return fail(QStringLiteral("the device's media area cannot be opened"));

    // The working copy: the database with its two journal files, each
    // copied when the device has it.
    QTemporaryDir work;
    const QString copy = work.filePath(QStringLiteral("Photos.sqlite"));
    // The main database must exist; the "-wal" and "-shm" files are copied only when present,
    // under the same suffixes beside the copy, each capped by the database size limit.
    if (!afc->fileExistsAtPath(kDatabase))
        return fail(QStringLiteral("the device has no photo database"));
    for (const char *suffix : {"", "-wal", "-shm"}) {
        const QString remote = kDatabase + QString::fromLatin1(suffix);
        if (afc->fileExistsAtPath(remote) && !afc->copyRemoteFile1ToLocalFile(remote, copy + QString::fromLatin1(suffix),
                                                                              DeviceFileLimits::kMaxDatabaseFileBytes))
            return fail(QStringLiteral("copying %1 failed: %2").arg(remote, afc->lasterror()));
    }

    SyncDescriptionBuilder::Device d;
    d.productVersion = device->productVersion();
    d.sqlPath = copy;
    // Runs only when the builder asks for it. It answers nullopt when the device has no such file,
    // and an empty array when copying or reading fails, so a missing file and an unreadable one
    // stay apart.
    d.currentLibraryUuidPlist = [&]() -> std::optional<QByteArray> {
        if (!afc->fileExistsAtPath(kLibraryUuidFile))
            return std::nullopt;
        const QString local = work.filePath(QStringLiteral("CurrentLibraryUUID.plist"));
        // A copy left by an earlier call is removed so it cannot be read in place of this one.
        QFile::remove(local);
        if (!afc->copyRemoteFile1ToLocalFile(kLibraryUuidFile, local, PropertyList::kMaxBytes))
            return QByteArray();
        return RegularFile::read(local, PropertyList::kMaxBytes).value_or(QByteArray());
    };
    // The library as it is, read by the conservation check's own reader.
    QString readError;
    // The library is read from the same copy the builder reads, so the check below compares like
    // with like.
    const std::optional<SyncedLibrary> before = SyncedLibrary::read(copy, d.productVersion, &readError);
    if (!before)
        return fail(QStringLiteral("the photo library could not be read: %1").arg(readError));
    SyncDescriptionBuilder builder(d, {deletePhotos, deleteAlbums, {}});
    const QString written = builder.createSyncPlistContent(0);
    // A null path means the builder failed. Otherwise it names the file it wrote, which is removed
    // on each refusal below so no rejected description stays behind.
    if (written.isNull())
        return fail(QStringLiteral("the photo library could not be read: %1").arg(builder.lastError()));
    if (!builder.missingLibraryReason().isEmpty()) {
        // Without the library UUID the description has no items: the
        // device would drop every synced picture.
        QFile::remove(written);
        return fail(QStringLiteral("the sync description names no library (%1); it would remove every synced "
                                   "picture from the device, so none is written")
                        .arg(builder.missingLibraryReason()));
    }

    // A description that would change more than the deletions asked for is
    // not written: delivered, it would lose pictures or albums.
    SyncConservationCheck::Intent intent;
    intent.deletedPictures = deletePhotos;
    intent.deletedAlbums = deleteAlbums;
    // A root that is not a dictionary cannot be checked, so it is refused as unreadable.
    const QVariant root = PropertyList::readFile(written);
    const QString problem = root.typeId() == QMetaType::QVariantMap
                                ? SyncConservationCheck::check(*before, intent, root.toMap())
                                : QStringLiteral("the sync description cannot be read back");
    if (!problem.isEmpty()) {
        QFile::remove(written);
        return fail(problem);
    }

    QFile in(written);
    // QSaveFile writes beside `output` and replaces it only on commit, so a failed copy leaves any
    // earlier file there untouched.
    QSaveFile out(output);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly) || out.write(in.readAll()) < 0 ||
        !out.commit())
        return fail(QStringLiteral("cannot write %1").arg(output));
    // The written path is the command's only standard output, and only on success.
    std::printf("%s\n", output.toUtf8().constData());
    return 0;
}
