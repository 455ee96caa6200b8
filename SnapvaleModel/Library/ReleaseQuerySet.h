#pragma once

#include "PhotoSqlQuery.h"

// The query operations on one working copy with the statements of one
// release family's tables, the same operations for every family. Made by
// ReleaseFamily::openQuerySet; the database closes with the object.
class ReleaseQuerySet : public PhotoSqlQuery {
public:
    ReleaseQuerySet(const QString &path, const PhotoSqlSchema &schema) : PhotoSqlQuery(path), schema_(schema) {}

    const PhotoSqlSchema &schema() const { return schema_; }

    int getPhotoLibraryZPK() { return photoLibraryKey(); }
    NVXPhotoList OueryCameraRollAlbum() { return cameraRoll(schema_); }
    NVXPhotoList OueryPhotoStreamAlbum() { return photoStream(schema_); }
    NVXPhotoList OueryPhotoLibraryAlbum() { return photoLibrary(schema_); }
    NVXPhotoList OueryOthersAlbum() { return othersAlbum(schema_); }
    NVXPhotoList OueryImportAlbum(int key) { return importAlbum(schema_, key); }
    NVXPhotoList OueryOthersPhoto(int albumKey) { return othersPhoto(schema_, albumKey); }

private:
    const PhotoSqlSchema &schema_;
};
