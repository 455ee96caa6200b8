#pragma once

#include "SyncItemInfo.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

// The changes the library edits make to a sync description (the dictionary
// SyncDescriptionBuilder builds, whose "updates" list holds the album and picture
// items). Each change either applies whole or reports why it cannot, so a
// caller never delivers a description that does something other than what
// the user asked: the device drops whatever the description leaves out and
// lists in an album exactly what its "assetUUIDs" say.
class DescriptionEdit {
public:
    using Record = std::shared_ptr<SyncItemInfo>;

    // The index of the last item of "updates" whose "uuid" is `uuid` and, when
    // `itemType` is given, whose "itemType" is that; -1 when there is none.
    static int findItem(const QVariantMap &d, const QString &uuid, const QString &itemType = QString());

    // Adds a picture item per record (in order) and lists the new UUIDs in
    // the library album ("My Pictures") and in the target album: the existing
    // album item with UUID `albumUuid`, or `newAlbum` (an item without
    // "assetUUIDs"), which is appended after the pictures and lists exactly
    // them. Each UUID is listed once per album. False (d unchanged) with
    // `why` when the description has no library album or the target album
    // is not in it.
    static bool addImportedPictures(QVariantMap &d, const QList<Record> &records, const QString &albumUuid,
                                    const QVariantMap &newAlbum, QString *why);

    // Gives the album item `albumUuid` the name `title`. False (d unchanged)
    // when no album item has that UUID.
    static bool renameAlbum(QVariantMap &d, const QString &albumUuid, const QString &title, QString *why);

    // Lists each picture of `photoUuids` in each album of `albumUuids`,
    // skipping those an album already lists. False (d unchanged) when an
    // album or a picture is not in the description. `added` (optional)
    // receives how many memberships were added.
    static bool addToAlbums(QVariantMap &d, const QStringList &albumUuids, const QStringList &photoUuids,
                            QString *why, int *added = nullptr);

    static const QString kAsset; // "Asset"
    static const QString kAlbum; // "Album"
};
