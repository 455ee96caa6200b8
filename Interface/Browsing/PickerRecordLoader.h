#pragma once

#include "PhotoRow.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

// The worker-side preparation of the import picker, kept apart from the
// window so that it can run (and be tested) without one.
//
// Every path comes from a person's choice and is treated as hostile: the
// content decides whether a file is a picture (RasterPictureReader), the
// size is read from the header, the 54-pixel preview is decoded scaled, and
// a folder walk follows no symbolic link and stops at a bound.
class PickerRecordLoader {
public:
    PickerRecordLoader() = delete;

    // At most this many pictures are offered for one import.
    static constexpr int kMaxRecords = 1000;
    // Side of the square preview shown in the picker's table.
    static constexpr int kPreviewSide = 54;
    // A folder walk stops after this many picture candidates (a few more than
    // the records offered, so that unreadable files do not hide the notice),
    static constexpr int kMaxListedFiles = 2 * kMaxRecords;
    // after looking at this many entries of any kind,
    static constexpr int kMaxVisitedEntries = 200000;
    // and does not descend deeper than this.
    static constexpr int kMaxDepth = 64;

    struct Listing {
        QStringList files;      // picture candidates, depth-first in name order
        bool truncated = false; // a bound was reached: more may be there
    };

    // Extensions (lower case) of the pictures the import takes.
    static QStringList pictureExtensions();
    // Whether the file name ends in one of them, in any letter case.
    static bool hasPictureExtension(const QString &path);

    // The picture candidates below `folder` and its subfolders. Symbolic
    // links (to files or folders) are skipped, as are hidden entries. Stops
    // early when `stop` becomes true.
    static Listing listFolder(const QString &folder, const std::atomic_bool *stop = nullptr);

    // One checked picker record for the file at `path`: name, pixel size
    // after the orientation tag's turn, file length and its text, and the
    // centre square of the picture as a kPreviewSide preview. Null when the
    // file is not a readable raster picture, is empty, or its pixels do not
    // decode (a truncated or corrupt file). On a screen of `pixelRatio`
    // device pixels per point the preview has that many pixels per point
    // (and says so), so it stays sharp there.
    static std::shared_ptr<PhotoRow> prepareRecord(const QString &path, qreal pixelRatio = 1.0);
};
