/*
 * Turns the records a person selected into LibraryEdit requests. It reads each device's release
 * family to decide whether UUIDs go out as text or as their stored bytes. The UUID helpers feed
 * addToAlbums, while the deletions go by the records' integer keys.
 */
#include "LibraryEdits.h"

#include "DeviceDetails.h"
#include "PhotoLibrary.h"
#include "UuidText.h"

ReleaseFamily LibraryEdits::familyOf(const DeviceRecordPtr &record)
{
    // A missing record, or a record without details, gives the family built from an empty version
    // string.
    const DeviceDetails *info = record ? record->deviceInfo() : nullptr;
    return ReleaseFamily(info ? info->productVersion() : QString());
}

QString LibraryEdits::pictureUuid(const PhotoRecord &photo, ReleaseFamily family)
{
    return UuidText::ofRecord(photo.photoUUID, photo.photoUUIDString, family.storesUuidAsText());
}

QString LibraryEdits::albumUuid(const PhotoRecord &album, ReleaseFamily family)
{
    return UuidText::ofRecord(album.albumUUID, album.albumUUIDString, family.storesUuidAsText());
}

QStringList LibraryEdits::pictureUuids(const QList<PhotoRecordPtr> &photos, ReleaseFamily family)
{
    QStringList uuids;
    for (const PhotoRecordPtr &p : photos) {
        // Null records and records without a UUID are skipped, so the list can be shorter than
        // photos but keeps their order.
        const QString uuid = p ? pictureUuid(*p, family) : QString();
        if (!uuid.isEmpty())
            uuids.append(uuid);
    }
    return uuids;
}

LibraryEdit LibraryEdits::deletePictures(const QList<PhotoRecordPtr> &photos)
{
    QList<int> keys;
    // Null entries are skipped, and the keys keep the order of photos.
    for (const PhotoRecordPtr &p : photos)
        if (p)
            keys.append(p->photoZpk);
    return LibraryEdit::deletePictures(keys);
}

LibraryEdit LibraryEdits::deleteAlbums(const QList<int> &albumKeys,
                                       const std::function<QList<PhotoRecordPtr>(int albumKey)> &membersOf)
{
    QList<int> pictures;
    // membersOf is called once per album key. Picture keys are appended in album order, and
    // repeats are not removed.
    for (int key : albumKeys)
        for (const PhotoRecordPtr &p : membersOf(key))
            if (p)
                pictures.append(p->photoZpk);
    return LibraryEdit::deleteAlbums(albumKeys, pictures);
}

LibraryEdit LibraryEdits::renameAlbum(const PhotoRecord &album, const QString &title, ReleaseFamily family)
{
    // The album's identity as the library keeps it: text, or its 16 bytes.
    const QVariant identity = family.storesUuidAsText() ? QVariant(album.albumUUIDString) : QVariant(album.albumUUID);
    // The album's current title goes along with the new one.
    return LibraryEdit::renameAlbum(identity, title, album.albumTitle);
}

LibraryEdit LibraryEdits::addToAlbums(const QStringList &albumUuids, const QList<PhotoRecordPtr> &photos,
                                      ReleaseFamily family)
{
    return LibraryEdit::addToAlbums(albumUuids, pictureUuids(photos, family));
}

PhotoRecordPtr LibraryEdits::newAlbum(const QString &title)
{
    auto album = std::make_shared<PhotoRecord>();
    // Only the key, kind and title are set; the key is the one PhotoLibrary reserves for a new
    // album.
    album->albumZpk = PhotoLibrary::kNewAlbumKey;
    album->albumKind = PhotoRecord::kSyncedAlbumKind;
    album->albumTitle = title;
    return album;
}
