#pragma once

#include "PhotoRecord.h"
#include "PhotoRow.h"

#include <QList>
#include <QString>

#include <memory>

// What an import takes into the device's library: the pictures a person
// picked, and where they go (the library, an album, or a new album named
// after the folder they came from).
struct ImportRequest {
    using Picture = std::shared_ptr<PhotoRow>;

    QList<Picture> pictures;
    // The album they go into; nullptr: the library (unless folderPath is set).
    PhotoRecordPtr album;
    // Set: a new album named after this computer folder.
    QString folderPath;

    static ImportRequest intoLibrary(QList<Picture> pictures) { return {std::move(pictures), nullptr, QString()}; }
    static ImportRequest intoAlbum(PhotoRecordPtr album, QList<Picture> pictures)
    {
        return {std::move(pictures), std::move(album), QString()};
    }
    static ImportRequest asNewAlbum(const QString &folderPath, QList<Picture> pictures)
    {
        return {std::move(pictures), nullptr, folderPath};
    }
    bool makesAlbumFromFolder() const { return !folderPath.isEmpty(); }
};
