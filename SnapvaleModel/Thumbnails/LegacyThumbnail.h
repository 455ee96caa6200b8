#pragma once

#include "AFCDirectoryAccess.h"
#include "DeviceRecord.h"
#include "PhotoRecord.h"

#include <QImage>
#include <QString>

class LogManager;

// The display thumbnail of one photo of a release-5 or release-6 device.
// Those devices keep picture thumbnails in "/DCIM/.THMB/<NN>/" and video
// thumbnails beside the videos' metadata; when a picture has none, one is
// made from the full-size file (turned by its orientation, cropped to the
// centred square, scaled to 98 x 98), kept locally and written into the
// device's thumbnail folder so that the next load finds it there.
//
// Names come from the device and are not trusted: a photo whose local
// file name would not be a plain file name (a path separator, "." or "..",
// a NUL) gets no local file at all, and nothing is deleted or written for it.
class LegacyThumbnail {
public:
    // The longest "100APPLE___" + picture name the device's thumbnail folder
    // takes, in bytes.
    static constexpr int kDeviceNameLimit = 39;
    static constexpr int kThumbSide = 98;
    // JPEG quality of made thumbnails.
    static constexpr int kJpegQuality = 90;

    // `media` is the open media-area connection shared by a whole list.
    LegacyThumbnail(AFCDirectoryAccess *media, PhotoRecordPtr photoData, DeviceRecordPtr deviceRecord);

    // The local thumbnail path, or a null string when no thumbnail could be
    // copied or made.
    QString readPhotoThumbImage();

    // "/PhotoData/Metadata/DCIM/100APPLE" for a video, else
    // "/DCIM/.THMB/<NN>".
    QString getThumbnailPath() const;
    // "<title>.THM" for a video, else "100APPLE___<name>.<T>", T being the
    // modification time on the 1970 scale.
    QString getThumbnailFileName() const;
    // The local copy's name: the device name behind the asset key, so that
    // records sharing a device name keep files of their own.
    QString localThumbnailName() const;
    static QString thumbnailFileNameOf(const PhotoRecord &photo);
    static QString localThumbnailNameOf(const PhotoRecord &photo);
    // Whether the device can hold the thumbnail under its name: a picture
    // name beyond the device's 39-byte limit has no device thumbnail, so
    // none is looked for or uploaded; the local one is still made and used.
    bool fitsDeviceName() const;

    // Copies the full-size picture into a scratch folder inside `folder`,
    // makes the thumbnail from it and removes the copy; the local thumbnail
    // path or null.
    QString createThumbnailImage(const QString &folder);
    QString getCreateThumbPath(const QString &file, const QString &folder);
    // 90 for orientation 6, 180 for 3, 270 for 8, else 0.
    int getOrientationValue() const;
    // The same clockwise turn for any record (the full-size preview turns
    // its pictures as the thumbnails are turned).
    static int orientationDegreesOf(const PhotoRecord &photo);
    // The image turned `degrees` clockwise on a canvas that holds it whole.
    static QImage rotateImage(const QImage &image, int degrees);
    QString suchAsScalingImage(const QImage &image, int width, int height, const QString &folder);
    QString saveThumbImagetoDevice(const QImage &image, const QString &folder);

    QString imageName() const { return imageName_; }
    QString thumbForerName() const { return thumbForerName_; }

    // Whether a device-given name may name a local file.
    static bool isPlainFileName(const QString &name);
    // Whether a picture's folder as the device names it stays inside the
    // media area: relative, no empty, "." or ".." segment, no backslash or NUL.
    static bool isMediaFolder(const QString &path);

private:
    void setThumbnailNames();
    qint64 timeText() const;
    // Decodes the picture, reduced by the JPEG decoder where the reduced
    // picture still has at least `minSide` pixels on its shorter side (the
    // 98 x 98 result stays the same within rounding).
    static QImage decodeReduced(const QString &file, int minSide);
    void log(const QString &line) const;

    QString thumbnailPath;
    QString thumbnailFileName;
    int createThumbW = kThumbSide;
    int createThumbH = kThumbSide;
    QString imageName_;
    QString thumbForerName_;
    AFCDirectoryAccess *_mediaDir;
    PhotoRecordPtr _photoData;
    QString imageTmpPath;
    DeviceRecordPtr _deviceRecord;
    LogManager *logHandle;
};
