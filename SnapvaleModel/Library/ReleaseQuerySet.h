#pragma once

#include "PhotoSqlQuery.h"

// The query operations on one working copy with the statements of one
// release family's tables, the same operations for every family. Made by
// ReleaseFamily::openQuerySet; the database closes with the object.
class ReleaseQuerySet : public PhotoSqlQuery {
public:
    ReleaseQuerySet(const QString &path, const PhotoSqlSchema &schema) : PhotoSqlQuery(path), schema_(schema) {}

    const PhotoSqlSchema &schema() const { return schema_; }

    int queryPhotoLibraryKey() { return photoLibraryKey(); }
    PhotoList queryCameraRoll() { return cameraRoll(schema_); }
    PhotoList queryPhotoStream() { return photoStream(schema_); }
    PhotoList queryPhotoLibrary() { return photoLibrary(schema_); }
    PhotoList queryAlbums() { return othersAlbum(schema_); }
    PhotoList queryImportAlbum(int key) { return importAlbum(schema_, key); }
    PhotoList queryAlbumPhotos(int albumKey) { return othersPhoto(schema_, albumKey); }

private:
    const PhotoSqlSchema &schema_;
};
