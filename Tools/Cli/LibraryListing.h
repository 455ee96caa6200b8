#pragma once

#include "PhotoRecord.h"
#include "ReleaseFamily.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdio>

// The whole photo library of one working copy, read with the query set that
// a device version selects: the three category lists and every album with
// its photos, each list newest first.
class LibraryListing {
public:
    struct Album {
        PhotoRecordPtr album;
        PhotoList photos;
    };

    // Checks the input before reading: a supported version, an existing
    // SQLite database with the family's tables. False with a message.
    bool load(const QString &databasePath, const QString &iosVersion, QString *error);

    const ReleaseFamily &release() const { return release_; }
    const PhotoList &cameraRoll() const { return cameraRoll_; }
    const PhotoList &photoStream() const { return photoStream_; }
    const PhotoList &photoLibrary() const { return photoLibrary_; }
    const QList<Album> &albums() const { return albums_; }

    // The UUID text of a record as its family renders it; null when the
    // database holds no UUID.
    QString photoUuidText(const PhotoRecord &p) const;
    QString albumUuidText(const PhotoRecord &a) const;

    // Writes the listing as indented JSON, one photo a line; false when the
    // output fails.
    bool writeJson(FILE *output) const;
    // The listing as plain text.
    QByteArray toText() const;

private:
    QString path_;
    QString version_;
    ReleaseFamily release_;
    PhotoList cameraRoll_ = makePhotoList();
    PhotoList photoStream_ = makePhotoList();
    PhotoList photoLibrary_ = makePhotoList();
    QList<Album> albums_;
};
