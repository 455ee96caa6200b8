#pragma once

#include "PhotoRecord.h"

#include <QList>
#include <QString>
#include <QStringList>

// What an export copies and where: an ordered list of groups, each a folder
// (below the export folder) and its pictures. A flat export ("library") has
// one group whose folder is the export folder itself; an export of albums or
// categories ("albums") has one group per album, in order.
//
// Album titles and picture names come from the device. Each folder name is
// made one safe path component (safeComponent) and unique within the
// request (case-insensitively, so the folders also stay apart on file
// systems that ignore case): two albums called "Trip" export into "Trip" and
// "Trip (2)", and an album called "Flag" or "ExportPhotos" is just another
// folder. The views hand the request to the export operation as it is.
class ExportRequest {
public:
    struct Group {
        QString folder; // relative to the export folder; empty for a flat export
        QString title;  // the album title as the device gives it
        PhotoArray photos;
    };

    // A flat export of `photos` into the export folder.
    static ExportRequest library(const PhotoArray &photos);
    // An export with one folder per album; add the albums in order.
    static ExportRequest albums();
    void addAlbum(const QString &title, const PhotoArray &photos);

    bool isFlat() const { return flat_; }
    const QList<Group> &groups() const { return groups_; }
    // Every picture of every group, in order.
    PhotoArray allPhotos() const;
    qsizetype photoCount() const;

    // `name` as one path component that stays where it is put: "/" and NUL
    // become "_", everything else is kept as the device gives it. The empty
    // name, "." and ".." are refused: the answer is a null string.
    static QString safeComponent(const QString &name);
    // Whether `path` lies strictly inside `folder`, both as written (no ".."
    // step leaves it) and on disk (no symbolic link on the way leads out).
    // The parts of `path` that do not exist yet are judged as written.
    static bool isInside(const QString &folder, const QString &path);

private:
    QString uniqueFolder(const QString &title) const;

    bool flat_ = true;
    QList<Group> groups_;
};
