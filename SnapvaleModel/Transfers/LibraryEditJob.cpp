/*
 * Turns one LibraryEdit into a sync and reports whether the device took it. plan() splits the edit
 * into four parts: removal feeds the description builder, change edits the built description,
 * refusal judges the library as read before anything is built, and intent tells the conservation
 * checks what may differ. run() keeps a fixed order: write refusal and builder device, read the
 * library, refuse, build, check the description, deliver, then read the device again and compare.
 * Any failing step ends the job through finish() with its reason.
 */
#include "LibraryEditJob.h"

#include "DescriptionEdit.h"
#include "UuidText.h"

#include <algorithm>

// The constructor is private, so a job exists only as a shared Ptr made here.
LibraryEditJob::Ptr LibraryEditJob::make(LibraryEdit edit, DeviceRecordPtr record)
{
    return Ptr(new LibraryEditJob(std::move(edit), std::move(record)));
}

LibraryEditJob::LibraryEditJob(LibraryEdit edit, DeviceRecordPtr record)
    : SyncJob(std::move(record)), edit_(std::move(edit))
{
}

// Used in the begin and end log lines of run(); the last return covers a kind value outside the
// four enumerators.
QString LibraryEditJob::kindName() const
{
    switch (edit_.kind) {
    case LibraryEdit::Kind::DeletePictures:
        return QStringLiteral("deleting pictures");
    case LibraryEdit::Kind::DeleteAlbums:
        return QStringLiteral("deleting albums");
    case LibraryEdit::Kind::RenameAlbum:
        return QStringLiteral("renaming an album");
    case LibraryEdit::Kind::AddToAlbums:
        return QStringLiteral("adding to albums");
    }
    return QStringLiteral("an edit");
}

// Byte form goes through its hex text and UuidText::fromHex, so both forms reach the refusal, the
// change and the intent as the same kind of text.
QString LibraryEditJob::renamedAlbumUuid() const
{
    // The album's UUID comes as text where the library keeps text, else as its 16 bytes.
    return edit_.albumUuid.typeId() == QMetaType::QByteArray
               ? UuidText::fromHex(UuidText::hexOf(edit_.albumUuid.toByteArray()))
               : edit_.albumUuid.toString();
}

// Only AddToAlbums and RenameAlbum set change; the two deletions reach the description through
// removal alone, and the intent lists what the checks expect to be gone.
LibraryEditJob::Plan LibraryEditJob::plan() const
{
    Plan p;
    switch (edit_.kind) {
    case LibraryEdit::Kind::DeletePictures: {
        const QList<int> photos = edit_.pictureKeys;
        p.removal.pictures = photos;
        // The refusal captures a copy of the keys, so it does not depend on edit_ when it is
        // called.
        p.intent.deletedPictures = photos;
        // Only synced pictures go with a sync: a Camera Roll or Photo
        // Stream picture would stay, and the edit would only seem done.
        p.refusal = [photos](const SyncedLibrary &library) {
            // Keys are checked in the order the edit gives them; the first non-empty reason is the
            // refusal.
            for (int key : photos) {
                const QString why = library.whyNotSynced(key);
                if (!why.isEmpty())
                    return why;
            }
            return QString();
        };
        break;
    }
    case LibraryEdit::Kind::DeleteAlbums: {
        // pictureKeys here are the pictures that leave with the albums, so they feed both the
        // builder's removal and the intent.
        const QList<int> albums = edit_.albumKeys;
        p.removal.albums = albums;
        p.removal.albumPictures = edit_.pictureKeys;
        p.intent.deletedAlbums = albums;
        p.intent.deletedAlbumPictures = edit_.pictureKeys;
        // Only albums synced from a computer: the description does not
        // list the others, so deleting one would only drop its pictures.
        p.refusal = [albums](const SyncedLibrary &library) {
            for (int key : albums) {
                const QString why = library.whyNotSyncedAlbum(key);
                if (!why.isEmpty())
                    return why;
            }
            return QString();
        };
        break;
    }
    case LibraryEdit::Kind::AddToAlbums: {
        const QStringList albums = edit_.albumUuids;
        const QStringList photos = edit_.pictureUuids;
        // Each listed album expects every listed picture; with two albums and three pictures the
        // intent holds three added members under each album.
        for (const QString &album : albums)
            p.intent.addedMembers[album] += photos;
        // Albums are all checked before any picture, so a non-synced album is reported even when a
        // picture is also missing.
        p.refusal = [albums, photos](const SyncedLibrary &library) {
            for (const QString &album : albums) {
                const QString why = library.whyNotSyncedAlbum(album);
                if (!why.isEmpty())
                    return why;
            }
            for (const QString &photo : photos) {
                // Every picture with that UUID (the first by key answers for them).
                const QString uuid = SyncedLibrary::normalUuid(photo);
                // Collects every key whose UUID matches; an empty normalized UUID matches nothing,
                // so such a picture is reported as not on the device.
                QList<int> keys;
                for (auto it = library.uuidOfKey.cbegin(); it != library.uuidOfKey.cend(); ++it)
                    if (!uuid.isEmpty() && it.value() == uuid)
                        keys << it.key();
                if (keys.isEmpty())
                    return QStringLiteral("the picture %1 is not on the device").arg(photo);
                // Sorting makes the smallest key's reason come first, so the same library always
                // gives the same refusal text.
                std::sort(keys.begin(), keys.end());
                for (int key : std::as_const(keys)) {
                    const QString why = library.whyNotSynced(key);
                    if (!why.isEmpty())
                        return why;
                }
            }
            return QString();
        };
        p.change = [albums, photos](QVariantMap &d, QString *w) {
            return DescriptionEdit::addToAlbums(d, albums, photos, w);
        };
        break;
    }
    case LibraryEdit::Kind::RenameAlbum: {
        const QString uuid = renamedAlbumUuid();
        const QString title = edit_.newTitle;
        // The intent is keyed by the normalized UUID so it compares with the library's own form.
        p.intent.renamedAlbums.insert(SyncedLibrary::normalUuid(uuid), title);
        p.refusal = [uuid, title](const SyncedLibrary &library) {
            QString why = library.whyNotSyncedAlbum(uuid);
            if (!why.isEmpty())
                return why;
            const QList<const SyncedLibrary::Album *> album = library.syncedAlbumsWithUuid(uuid);
            // The clash check is given the key of the first synced album with that UUID.
            const QString taken = library.clashingTitle(title, album.first()->key);
            if (!taken.isEmpty())
                why = QStringLiteral("another album is already named \"%1\"").arg(taken);
            return why;
        };
        p.change = [uuid, title](QVariantMap &d, QString *w) { return DescriptionEdit::renameAlbum(d, uuid, title, w); };
        break;
    }
    }
    return p;
}

// Each step may write its reason into why; a step runs only while why is empty, so the first
// failure's reason is the one finish() reports.
void LibraryEditJob::run()
{
    logInfo(QStringLiteral("%1 begins").arg(kindName()));
    // The guard's destructor writes the end line on every return path below, the early failures
    // included.
    struct LogEnd {
        const LibraryEditJob &job;
        ~LogEnd() { job.logInfo(QStringLiteral("%1 ends").arg(job.kindName())); }
    } logEnd{*this};

    QString why = delivery_.writeRefusal();
    std::optional<SyncDescriptionBuilder::Device> device;
    // The builder device is asked for only when the write refusal is empty; otherwise device stays
    // empty and the refusal text is the failure reason.
    if (why.isEmpty())
        device = delivery_.builderDevice(&why);
    if (!device) {
        finish(Outcome::Failed, why);
        return;
    }
    const Plan p = plan();
    emit events_.statusChanged(QStringLiteral("MSG_COM_Sync_CreatePlist"));
    // The library as it is, read by the check's own reader. An edit a sync
    // cannot do is refused here, before anything is built or sent.
    const std::optional<SyncedLibrary> before = SyncDelivery::readLibrary(*device, &why);
    // A failed read leaves before empty with its reason in why, so neither the refusal nor the
    // builder runs.
    if (before && p.refusal)
        why = p.refusal(*before);
    QString plist;
    if (before && why.isEmpty()) {
        SyncDescriptionBuilder builder(*device, p.removal);
        plist = SyncDelivery::writeDescription(builder, p.change, &why);
    }
    if (!plist.isEmpty()) {
        // The description is checked against the library as read before; a problem clears plist so
        // it takes the same failure path as a build that produced nothing.
        why = SyncDelivery::conservationProblem(plist, *before, p.intent);
        if (!why.isEmpty())
            plist.clear();
    }
    if (plist.isEmpty()) {
        finish(Outcome::Failed, why);
        return;
    }
    // Cancellation is looked at once, after all reading and building and before anything is sent;
    // a cancel after this point is seen only through deliver's result.
    if (cancelled_.load()) {
        finish(Outcome::Cancelled, QString());
        return;
    }
    // No assets are passed, and FileErrors makes every asset request the device makes get a file
    // error.
    const bool confirmed = deliver(plist, {}, SyncDelivery::ManifestUse::FileErrors);
    if (confirmed) {
        // Applied only when the device, read again, shows the change.
        const std::optional<SyncedLibrary> after = delivery_.readDeviceAgain(&why);
        if (after) {
            // differences compares the expected library (before plus intent) with the new read;
            // leftBehind adds what the intent removes but the device still holds. Either list
            // being non-empty fails the job.
            const QStringList diffs =
                SyncConservationCheck::differences(SyncConservationCheck::expected(*before, p.intent), *after, *before)
                + SyncConservationCheck::leftBehind(*before, p.intent, *after);
            if (!diffs.isEmpty())
                why = QStringLiteral("the device's library does not show the change: %1")
                          .arg(SyncConservationCheck::summary(diffs));
        }
        finish(why.isEmpty() ? Outcome::Applied : Outcome::Failed, why);
    } else if (deviceLeft_.load()) {
        finish(Outcome::Failed, deviceLeftReason());
    } else if (cancelled_.load()) {
        finish(Outcome::Cancelled, QString());
    } else {
        finish(Outcome::Failed, delivery_.lastError().isEmpty() ? QStringLiteral("the device did not apply the change")
                                                                : delivery_.lastError());
    }
}
