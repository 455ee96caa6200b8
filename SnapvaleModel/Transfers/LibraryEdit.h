#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// One change of the device's synced library that a sync carries: pictures
// deleted, albums deleted (with the pictures only they hold), an album
// renamed, or pictures added to albums.
struct LibraryEdit {
    enum class Kind { DeletePictures, DeleteAlbums, RenameAlbum, AddToAlbums };
    Kind kind = Kind::DeletePictures;

    // DeletePictures: the pictures' keys. DeleteAlbums: the keys of the
    // albums' pictures that leave the library with them.
    QList<int> pictureKeys;
    QList<int> albumKeys; // DeleteAlbums
    // RenameAlbum: the album's UUID as text (where the library keeps text)
    // or its 16 bytes, and its new and present title.
    QVariant albumUuid;
    QString newTitle;
    QString oldTitle;
    // AddToAlbums: the albums' and the pictures' UUIDs as text.
    QStringList albumUuids;
    QStringList pictureUuids;

    static LibraryEdit deletePictures(QList<int> pictureKeys)
    {
        LibraryEdit e;
        e.kind = Kind::DeletePictures;
        e.pictureKeys = std::move(pictureKeys);
        return e;
    }
    static LibraryEdit deleteAlbums(QList<int> albumKeys, QList<int> pictureKeys)
    {
        LibraryEdit e;
        e.kind = Kind::DeleteAlbums;
        e.albumKeys = std::move(albumKeys);
        e.pictureKeys = std::move(pictureKeys);
        return e;
    }
    static LibraryEdit renameAlbum(QVariant albumUuid, QString newTitle, QString oldTitle)
    {
        LibraryEdit e;
        e.kind = Kind::RenameAlbum;
        e.albumUuid = std::move(albumUuid);
        e.newTitle = std::move(newTitle);
        e.oldTitle = std::move(oldTitle);
        return e;
    }
    static LibraryEdit addToAlbums(QStringList albumUuids, QStringList pictureUuids)
    {
        LibraryEdit e;
        e.kind = Kind::AddToAlbums;
        e.albumUuids = std::move(albumUuids);
        e.pictureUuids = std::move(pictureUuids);
        return e;
    }
};
