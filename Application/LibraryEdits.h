#pragma once

#include "DeviceRecord.h"
#include "LibraryEdit.h"
#include "PhotoRecord.h"
#include "ReleaseFamily.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The library edits a person asks for, made from the records they chose:
// the window and the command line make the same requests the same way.
class LibraryEdits {
public:
    LibraryEdits() = delete;

    // The release family of a device (how its library keeps identifiers).
    static ReleaseFamily familyOf(const DeviceRecordPtr &record);
    // A picture's or album's UUID in the form the edit sends, or empty.
    static QString pictureUuid(const PhotoRecord &photo, ReleaseFamily family);
    static QString albumUuid(const PhotoRecord &album, ReleaseFamily family);
    // The UUIDs of `photos` (those that have one), in their order.
    static QStringList pictureUuids(const QList<PhotoRecordPtr> &photos, ReleaseFamily family);

    static LibraryEdit deletePictures(const QList<PhotoRecordPtr> &photos);
    // The albums with the keys `albumKeys`, and every picture `membersOf`
    // gives for them, which leaves the library with them.
    static LibraryEdit deleteAlbums(const QList<int> &albumKeys,
                                    const std::function<QList<PhotoRecordPtr>(int albumKey)> &membersOf);
    static LibraryEdit renameAlbum(const PhotoRecord &album, const QString &title, ReleaseFamily family);
    static LibraryEdit addToAlbums(const QStringList &albumUuids, const QList<PhotoRecordPtr> &photos,
                                   ReleaseFamily family);
    // The record of an album an import makes, titled `title`, before the
    // device has it.
    static PhotoRecordPtr newAlbum(const QString &title);
};
