#pragma once

#include "PhotoRecord.h"

#include <QImage>
#include <QString>

class AFCDirectoryAccess;

// Makes the display thumbnail of a still picture that the device keeps no
// thumbnail of, from the picture itself, and keeps it in a cache folder.
//
// The picture shown is the edited version when the device keeps one, else
// the original. Its file is copied from the device into a private scratch
// folder (never under a name the device chose), decoded reduced (the JPEG
// decoder scales by 1/2, 1/4 or 1/8 while decoding, so a 12-megapixel photo
// never exists at full size here), turned upright by the record's
// orientation, scaled to kLongSide on its longer side and written as a JPEG
// into the cache folder. The cache file's name is a hash of what identifies
// the picture and its state in the device database (asset key, UUID, folder,
// name, file length, modification date, orientation): a picture that changes
// gets a new name, and the same picture is never read from the device again
// while its cache file is there.
//
// A picture that does not decode is logged once and remembered beside the
// cache (an empty ".bad" file under the same name), so it is neither copied
// nor logged again. Videos get nothing: no video is decoded.
class PictureThumbnailMaker {
public:
    // The longer side of a made thumbnail, in pixels: enough for the largest
    // cover (138 points) on a screen of two pixels per point.
    static constexpr int kLongSide = 276;
    static constexpr int kJpegQuality = 85;

    // `media` is an open media-area connection (may be null: cached
    // thumbnails only); `cacheFolder` is made when needed.
    PictureThumbnailMaker(AFCDirectoryAccess *media, QString cacheFolder);

    // The cache folder inside a device's session folder.
    static QString cacheFolderIn(const QString &sessionFolder);
    // The cache file of `photo` in `cacheFolder` (whether or not it is there
    // yet); empty for a video or a record without a usable folder or name.
    static QString cachePathOf(const PhotoRecord &photo, const QString &cacheFolder);

    // The local thumbnail file of `photo`: the cached one, or one made now.
    // Empty when none can be had (a video, a picture the device does not
    // have, a picture that does not decode, no connection).
    QString make(const PhotoRecordPtr &photo);

    // The thumbnail image of the picture file at `file`: decoded reduced
    // where the decoder can, turned `turn` degrees clockwise, at most
    // `longSide` pixels on its longer side. Null when it does not decode.
    static QImage thumbnailOf(const QString &file, int turn, int longSide = kLongSide);

    // Whether the last make() copied the picture from the device (tests).
    bool copiedPicture() const { return copied_; }

private:
    AFCDirectoryAccess *media_;
    QString folder_;
    bool copied_ = false;
};
