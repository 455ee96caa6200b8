/*
 * Imports pictures picked on the computer into the device's photo library through a sync
 * description. run() checks the request and resolves the target: the library, an existing synced
 * album, or a new album named by its title or by the folder. It then reads the device's library as
 * `before`, builds one record per readable picture, writes a description that adds them, checks
 * that description against the expected result, and delivers it. After a confirmed delivery,
 * appliedPictures reads the library again to find which uploads the device kept and whether
 * anything else changed, and recordOutcomes gives each record one result. Every path out of run()
 * ends with finish().
 */
#include "ImportJob.h"

#include "DescriptionEdit.h"
#include "DeviceTime.h"
#include "LogManager.h"
#include "PhotoLibrary.h"
#include "PictureFiles.h"
#include "ReleaseFamily.h"
#include "UuidText.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

ImportJob::Ptr ImportJob::make(ImportRequest request, DeviceRecordPtr record)
{
    return Ptr(new ImportJob(std::move(request), std::move(record)));
}

ImportJob::ImportJob(ImportRequest request, DeviceRecordPtr record)
    : SyncJob(std::move(record)), request_(std::move(request))
{
}

// Keeps the last path component of each completed copy; recordOutcomes later clears imported_ and
// refills it with the UUIDs of applied pictures.
void ImportJob::completedCopyThumbInfo(const QString &devicePath)
{
    imported_.append(devicePath.section('/', -1));
}

// Gives each non-null picture of the request the same result: cancelled when `cancelled` is set,
// otherwise failed with `why`. It serves the refusals that happen before any record exists.
void ImportJob::failAll(const QString &why, bool cancelled)
{
    for (const ImportRequest::Picture &p : request_.pictures) {
        if (!p)
            continue;
        const QString name = QFileInfo(p->imagePath).fileName();
        if (cancelled) {
            ++ignoreCount_;
            resultWriter_.cancelled(name);
        } else {
            ++failedCount_;
            resultWriter_.failed(name, why);
        }
    }
}

QList<ImportJob::Record> ImportJob::importRecords(SyncDescriptionBuilder &builder)
{
    QList<Record> records;
    const std::shared_ptr<UuidAllocator> allocator = builder.allocator();
    // The device's UTC offset shifts the local clock before the conversion; with no device info
    // the offset is 0. The date is computed once, so every record of this import carries the same
    // value.
    const qint32 offset = record_ && record_->deviceInfo() ? record_->deviceInfo()->timeZoneOffsetFromUTC() : 0;
    const qint64 date = qint64(DeviceTime::secondsSince1904(QDateTime::currentDateTime().addSecs(-offset)));
    for (const ImportRequest::Picture &p : request_.pictures) {
        if (!p)
            continue;
        const QString name = QFileInfo(p->imagePath).fileName();
        // A picked file is untrusted: only a readable raster picture goes on.
        if (!PictureFiles::isImportable(p->imagePath)) {
            LogManager::singleton().writeWarnLog(
                QStringLiteral("import: %1 is not a readable picture; skipped").arg(p->imagePath));
            ++failedCount_;
            resultWriter_.failed(name, QStringLiteral("not a readable picture"));
            continue;
        }
        // Without an allocator no UUID can be given, so the picture fails with an empty reason;
        // run() turns to builder.lastError() when no record results.
        if (!allocator) {
            ++failedCount_;
            resultWriter_.failed(name, QString());
            continue;
        }
        auto r = std::make_shared<SyncItemInfo>();
        r->setPhotoUUID(allocator->next());
        logInfo(QStringLiteral("import: %1 becomes %2").arg(name, r->photoUUID()));
        // photoName holds the full computer path; the result names are taken from its last
        // component.
        r->setPhotoName(p->imagePath);
        r->setPhotoDate(date);
        records << r;
    }
    return records;
}

QSet<QString> ImportJob::appliedPictures(const QList<Record> &records, const SyncedLibrary &before,
                                                    SyncConservationCheck::Intent intent, QString *why,
                                                    QString *libraryProblem)
{
    // The device said it applied the description; read its library again
    // to see which of the uploaded pictures it really kept (it leaves out a
    // container it finds invalid and still ends without an error), and
    // that everything else is as the import should leave it.
    QSet<QString> applied;
    const QStringList uploaded = delivery_.uploadedAssets();
    const std::optional<SyncedLibrary> after = delivery_.readDeviceAgain(why);
    // When the second read fails, no picture counts as applied.
    if (!after)
        return applied;
    // A record counts as applied only when it was uploaded and the re-read library lists its
    // normalized UUID. An uploaded record that is missing sets `why`, which becomes the failure
    // reason of every record that was not applied.
    for (const Record &r : records) {
        const QString uuid = SyncedLibrary::normalUuid(r->photoUUID());
        if (uploaded.contains(r->photoUUID()) && after->pictures.contains(uuid))
            applied.insert(r->photoUUID());
        else if (uploaded.contains(r->photoUUID()))
            *why = QStringLiteral("the device did not keep the picture");
    }
    // What should be there with the pictures that arrived.
    const auto arrived = [&](const QString &u) { return applied.contains(u); };
    // `intent` is a copy, so narrowing it changes only this check. For example, with A and B
    // uploaded and only A kept, the check expects A as a new picture and as an album member, and
    // not B.
    intent.newPictures.erase(std::remove_if(intent.newPictures.begin(), intent.newPictures.end(),
                                            [&](const QString &u) { return !arrived(u); }),
                             intent.newPictures.end());
    for (QStringList &members : intent.addedMembers)
        members.erase(std::remove_if(members.begin(), members.end(), [&](const QString &u) { return !arrived(u); }),
                      members.end());
    // Any other difference between the expected library and the re-read one is a library problem,
    // kept apart from the per-picture results.
    const QStringList diffs =
        SyncConservationCheck::differences(SyncConservationCheck::expected(before, intent), *after, before);
    if (!diffs.isEmpty()) {
        *libraryProblem = QStringLiteral("the device's library is not as the import should leave it: %1")
                              .arg(SyncConservationCheck::summary(diffs));
        LogManager::singleton().writeErrorLog(*libraryProblem);
    }
    return applied;
}

void ImportJob::recordOutcomes(const QList<Record> &records, const QSet<QString> &applied,
                                              const QString &why)
{
    // Cleared because completedCopyThumbInfo may have filled it with file names; afterwards it
    // holds only the UUIDs of applied pictures.
    imported_.clear();
    for (const Record &r : records) {
        const QString name = QFileInfo(r->photoName()).fileName();
        // Uploaded is not enough: only what the device applied is imported.
        if (applied.contains(r->photoUUID())) {
            ++successCount_;
            resultWriter_.transferred(name);
            imported_ << r->photoUUID();
        } else if (cancelled_.load() && !deviceLeft_.load()) {
            ++ignoreCount_;
            resultWriter_.cancelled(name);
        } else {
            ++failedCount_;
            resultWriter_.failed(name, why);
        }
    }
}

void ImportJob::run()
{
    const bool newAlbumFromFolder = request_.makesAlbumFromFolder();
    const QString tag = newAlbumFromFolder ? QStringLiteral("(into a new album)") : QStringLiteral("(into the library)");
    logInfo(QStringLiteral("import begins %1").arg(tag));
    int count = 0;
    // Null entries are skipped here and everywhere else, so `count` is the number of real pictures
    // and plannedBytes_ counts only them.
    for (const ImportRequest::Picture &p : request_.pictures) {
        if (p) {
            ++count;
            plannedBytes_ += qMax(0, p->photoSize);
        }
    }
    if (count == 0) {
        finish(Outcome::Applied, QString()); // nothing to do: the window closes at once
        return;
    }
    // A non-empty refusal fails every picture before anything is read from the device.
    const QString refusal = delivery_.writeRefusal();
    if (!refusal.isEmpty()) {
        failAll(refusal);
        finish(Outcome::Failed, refusal);
        return;
    }
    // The target: the library, a synced album (one made on the device
    // cannot be synced into), an album made here and not on the device yet,
    // or a new album named after the folder.
    QString albumUuid;
    QString newAlbumTitle;
    if (newAlbumFromFolder) {
        newAlbumTitle = QFileInfo(QDir::cleanPath(request_.folderPath)).fileName();
        if (newAlbumTitle.isEmpty()) {
            const QString why = QStringLiteral("the folder gives the album no name");
            failAll(why);
            finish(Outcome::Failed, why);
            return;
        }
    } else if (request_.album) {
        // An album that was created here but is not yet on the device carries kNewAlbumKey, and
        // this import makes it under its title.
        if (request_.album->albumZpk == PhotoLibrary::kNewAlbumKey) {
            newAlbumTitle = request_.album->albumTitle;
        } else if (!request_.album->isSyncedAlbum()) {
            const QString why = QStringLiteral("pictures can only be imported into albums synced from a computer; "
                                               "\"%1\" was made on the device")
                                    .arg(request_.album->albumTitle);
            failAll(why);
            finish(Outcome::Failed, why);
            return;
        } else {
            // Whether the album's UUID is taken in text form depends on the device's release
            // family; with no device info, an empty version string is used.
            const bool textForm = ReleaseFamily(record_->deviceInfo() ? record_->deviceInfo()->productVersion()
                                                                     : QString())
                                      .storesUuidAsText();
            albumUuid = UuidText::ofRecord(request_.album->albumUUID, request_.album->albumUUIDString, textForm);
            if (albumUuid.isEmpty()) {
                const QString why = QStringLiteral("the album \"%1\" has no identifier").arg(request_.album->albumTitle);
                failAll(why);
                finish(Outcome::Failed, why);
                return;
            }
        }
    }

    logInfo(QStringLiteral("import: %1 pictures %2").arg(count).arg(tag));
    emit events_.statusChanged(QStringLiteral("MSG_COM_Sync_ReadDataBase"));
    QString why;
    const std::optional<SyncDescriptionBuilder::Device> device = delivery_.builderDevice(&why);
    if (!device) {
        failAll(why);
        finish(Outcome::Failed, why);
        return;
    }
    // The library as it is, read by the check's own reader: what the
    // import must keep, and whether its target can take it.
    const std::optional<SyncedLibrary> before = SyncDelivery::readLibrary(*device, &why);
    // A new album's title must not clash with an existing one, and an existing target must still
    // be a synced album in `before`; either check sets `why`.
    if (before) {
        if (!newAlbumTitle.isEmpty()) {
            const QString taken = before->clashingTitle(newAlbumTitle);
            if (!taken.isEmpty())
                why = QStringLiteral("another album is already named \"%1\"").arg(taken);
        } else if (!albumUuid.isEmpty()) {
            why = before->whyNotSyncedAlbum(albumUuid);
        }
    }
    // Both a failed read and a target refused just above end here with the same handling.
    if (!before || !why.isEmpty()) {
        failAll(why);
        finish(Outcome::Failed, why);
        return;
    }
    SyncDescriptionBuilder builder(*device);
    const QList<Record> records = importRecords(builder);
    // Each picture already has its result from importRecords. A builder error means the library
    // itself could not be read.
    if (records.isEmpty()) {
        const bool unreadable = !builder.lastError().isEmpty();
        if (unreadable) {
            why = QStringLiteral("the photo library could not be read: %1").arg(builder.lastError());
            finish(Outcome::Failed, why);
        } else {
            finish(Outcome::Failed, QStringLiteral("none of the pictures can be read"));
        }
        return;
    }
    // The departure is checked before the cancel, so a device that left while a cancel was also
    // asked for reports a failure.
    if (deviceLeft_.load()) {
        logInfo(QStringLiteral("import: the device left while the pictures were prepared %1").arg(tag));
        recordOutcomes(records, {}, deviceLeftReason());
        finish(Outcome::Failed, deviceLeftReason());
        return;
    }
    if (cancelled_.load()) {
        recordOutcomes(records, {}, QString());
        finish(Outcome::Cancelled, QString());
        return;
    }

    emit events_.statusChanged(QStringLiteral("MSG_COM_Sync_CreatePlist"));
    logInfo(QStringLiteral("import: writing the sync description %1").arg(tag));
    SyncConservationCheck::Intent intent;
    // Each record is expected as a new picture; album memberships are added inside the edit
    // callback, once the target album's UUID is known.
    for (const Record &r : records)
        intent.newPictures << r->photoUUID();
    QString plist = SyncDelivery::writeDescription(
        builder,
        [&](QVariantMap &d, QString *w) {
            QVariantMap newAlbum;
            if (!newAlbumTitle.isEmpty()) {
                // The new album's UUID is made only here, so the intent can name it only inside
                // the callback.
                newAlbum = builder.createNullAlbumInfo(newAlbumTitle);
                if (newAlbum.isEmpty()) {
                    *w = QStringLiteral("no identifier could be made for the new album");
                    return false;
                }
                const QString newUuid = newAlbum.value(QStringLiteral("uuid")).toString();
                intent.newAlbums.insert(newUuid, newAlbumTitle);
                intent.addedMembers.insert(newUuid, intent.newPictures);
            } else if (!albumUuid.isEmpty()) {
                intent.addedMembers.insert(albumUuid, intent.newPictures);
            }
            // For the library target both albumUuid and newAlbum are empty, and the intent expects
            // no album membership.
            return DescriptionEdit::addImportedPictures(d, records, albumUuid, newAlbum, w);
        },
        &why);
    logInfo(QStringLiteral("import: sync description written %1").arg(tag));
    if (!plist.isEmpty()) {
        // The written description is checked against `before` and the intent before anything is
        // sent; a mismatch clears plist, so the failure branch below runs with that reason.
        why = SyncDelivery::conservationProblem(plist, *before, intent);
        if (!why.isEmpty())
            plist.clear();
    }
    if (plist.isEmpty()) {
        // Every record is failed directly rather than through recordOutcomes, since nothing was
        // delivered.
        for (const Record &r : records) {
            ++failedCount_;
            resultWriter_.failed(QFileInfo(r->photoName()).fileName(), why);
        }
        finish(Outcome::Failed, why);
        return;
    }
    // The last cancel check; after it the description is sent.
    if (cancelled_.load()) {
        recordOutcomes(records, {}, QString());
        finish(Outcome::Cancelled, QString());
        return;
    }

    const bool confirmed = deliver(plist, records, SyncDelivery::ManifestUse::Upload);
    // A departure during the delivery fails every record, whether or not the delivery was
    // confirmed.
    if (deviceLeft_.load()) {
        logInfo(QStringLiteral("import: the device left during the sync %1").arg(tag));
        recordOutcomes(records, {}, deviceLeftReason());
        finish(Outcome::Failed, deviceLeftReason());
        return;
    }
    // The delivery's error is the default reason, and appliedPictures may replace it.
    why = delivery_.lastError();
    QSet<QString> applied;
    QString libraryProblem;
    if (confirmed)
        applied = appliedPictures(records, *before, intent, &why, &libraryProblem);
    recordOutcomes(records, applied, why);
    // A library problem fails a confirmed import as a whole, even when each picture was applied.
    // Otherwise the import is Applied only when no record failed or was cancelled. For example,
    // with 3 pictures picked, one unreadable and 2 applied, failedCount_ is 1, and the import ends
    // Failed with "1 of the pictures were not imported".
    if (confirmed && !libraryProblem.isEmpty())
        finish(Outcome::Failed, libraryProblem);
    else if (confirmed)
        finish(failedCount_ == 0 && ignoreCount_ == 0 ? Outcome::Applied : Outcome::Failed,
               failedCount_ ? QStringLiteral("%1 of the pictures were not imported").arg(failedCount_ + ignoreCount_)
                           : QString());
    else if (cancelled_.load())
        finish(Outcome::Cancelled, why);
    else
        finish(Outcome::Failed, why.isEmpty() ? QStringLiteral("the device did not apply the import") : why);
    logInfo(QStringLiteral("import ends %1").arg(tag));
}

