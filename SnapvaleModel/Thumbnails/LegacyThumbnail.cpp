/*
 * Finds or makes the 98 x 98 thumbnail of one photo and answers its local path. The constructor
 * derives the device folder and file name from the record. readPhotoThumbImage first tries to copy
 * the device's own thumbnail. For a picture without one, createThumbnailImage copies the full-size
 * file into a scratch folder, and getCreateThumbPath decodes it reduced, turns it, crops the
 * centred square and passes it to suchAsScalingImage. saveThumbImagetoDevice writes the JPEG
 * locally and uploads it only when the name fits, the device accepts writes and space allows.
 */
#include "LegacyThumbnail.h"

#include "DeviceFileLimits.h"
#include "ImageOperations.h"
#include "WorkingCopy.h"
#include "LogManager.h"
#include "RasterPictureReader.h"
#include "ReleaseFamily.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstdlib>

namespace {

const QString kPictureThumbRoot = QStringLiteral("/DCIM/.THMB");
const QString kVideoThumbFolder = QStringLiteral("/PhotoData/Metadata/DCIM/100APPLE");
const QString kPicturePrefix = QStringLiteral("100APPLE___");
// Seconds from 1970-01-01 to 2001-01-01.
constexpr qint64 kEpochOffset = 978307200;

// QFileInfo::exists follows links and is false for a dangling link, so the symlink test lets such
// a link be removed as well.
void removeLocal(const QString &path)
{
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        QFile::remove(path);
}

} // namespace

LegacyThumbnail::LegacyThumbnail(AFCDirectoryAccess *media, PhotoRecordPtr photoData, DeviceRecordPtr deviceRecord)
    : _mediaDir(media), _photoData(std::move(photoData)), _deviceRecord(std::move(deviceRecord)),
      logHandle(&LogManager::singleton())
{
    // Must run before getThumbnailPath, which builds the picture folder from thumbForerName_.
    setThumbnailNames();
    thumbnailPath = getThumbnailPath();
    thumbnailFileName = getThumbnailFileName();
}

void LegacyThumbnail::log(const QString &line) const { logHandle->writeInfoLog(line); }

bool LegacyThumbnail::isPlainFileName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

// For example, "DCIM/100APPLE" passes, while "/DCIM", "DCIM//x" (empty segment) and "a/../b" are
// all refused.
bool LegacyThumbnail::isMediaFolder(const QString &path)
{
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char('\\')) ||
        path.contains(QChar(0)))
        return false;
    for (const QStringView part : QStringView(path).split(QLatin1Char('/'))) {
        if (part.isEmpty() || part == u"." || part == u"..")
            return false;
    }
    return true;
}

qint64 LegacyThumbnail::timeText() const { return qint64(_photoData->photoDateData) + kEpochOffset; }

void LegacyThumbnail::setThumbnailNames()
{
    // The last two decimal digits of the time pick the folder; llabs keeps a negative time in
    // 0..99. For example, 1234567 gives 67 ("67"), and 1234503 gives 3, padded to "03".
    const qint64 n = std::llabs(timeText()) % 100;
    thumbForerName_ = n < 10 ? QStringLiteral("0%1").arg(n) : QString::number(n);
}

QString LegacyThumbnail::getThumbnailPath() const
{
    // Any nonzero kind counts as a video and shares one flat folder.
    if (_photoData->photoKind != 0)
        return kVideoThumbFolder;
    return kPictureThumbRoot + QLatin1Char('/') + thumbForerName_;
}

QString LegacyThumbnail::getThumbnailFileName() const { return thumbnailFileNameOf(*_photoData); }

QString LegacyThumbnail::thumbnailFileNameOf(const PhotoRecord &photo)
{
    if (photo.photoKind != 0)
        return photo.photoTitle + QStringLiteral(".THM");
    // For example, name "IMG_0001.JPG" with photoDateData 100 gives
    // "100APPLE___IMG_0001.JPG.978307300".
    return kPicturePrefix + photo.photoName + QLatin1Char('.') + QString::number(qint64(photo.photoDateData) + kEpochOffset);
}

QString LegacyThumbnail::localThumbnailName() const { return localThumbnailNameOf(*_photoData); }

QString LegacyThumbnail::localThumbnailNameOf(const PhotoRecord &photo)
{
    // The device's name is made of the picture's name and time, which two
    // pictures may share; the asset key keeps each record's local copy apart.
    return QStringLiteral("key%1_").arg(photo.photoZpk) + thumbnailFileNameOf(photo);
}

bool LegacyThumbnail::fitsDeviceName() const
{
    if (_photoData->photoKind != 0)
        return true;
    // Counted in UTF-8 bytes: the prefix takes 11 of the 39, leaving 28 bytes for the name.
    return (kPicturePrefix + _photoData->photoName).toUtf8().size() <= kDeviceNameLimit;
}

QString LegacyThumbnail::readPhotoThumbImage()
{
    // Reset on each call, because getCreateThumbPath and suchAsScalingImage read these sizes
    // later.
    createThumbW = kThumbSide;
    createThumbH = kThumbSide;
    // The local name is "key<number>_" plus this name, so checking it keeps the local path inside
    // the working folder.
    if (!isPlainFileName(thumbnailFileName))
        return {};
    const QString folder = WorkingCopy::folder(_deviceRecord);
    const QString local = folder + QLatin1Char('/') + localThumbnailName();
    // Clears an earlier copy, so a copy that fails or stops early cannot leave an old file to be
    // answered.
    removeLocal(local);
    const QString remote = thumbnailPath + QLatin1Char('/') + thumbnailFileName;
    // The copy is capped at the thumbnail byte limit, and is skipped when the name cannot exist on
    // the device.
    if (_mediaDir && fitsDeviceName() && _mediaDir->copyRemoteFile1ToLocalFile(remote, local, DeviceFileLimits::kMaxThumbnailFileBytes))
        return local;
    if (_photoData->photoKind != 0)
        return {}; // a video's thumbnail is not made from the movie
    return createThumbnailImage(folder);
}

QString LegacyThumbnail::createThumbnailImage(const QString &folder)
{
    const QString name = _photoData->photoName;
    log(QStringLiteral("Begin create thumbnails, photoName: %1").arg(name));
    // Set before any check, so imageName() reflects the last attempt even when it fails.
    imageName_ = kPicturePrefix + name;
    // Cleared so a failed attempt answers null rather than a path left over from an earlier call.
    imageTmpPath.clear();
    if (!isPlainFileName(name) || !_mediaDir) {
        log(QStringLiteral("this photo isn't exist: %1").arg(name));
        log(QStringLiteral("Create thumbnails end"));
        return {};
    }
    // The edited version, when the device keeps one, is what the user sees.
    QString source = QStringLiteral("PhotoData/Metadata/") + _photoData->photoPath + QLatin1Char('/') + name;
    // Falls back to the original file in the picture's own folder.
    if (!_mediaDir->fileExistsAtPath(source))
        source = _photoData->photoPath + QLatin1Char('/') + name;
    QDir().mkpath(folder);
    if (_mediaDir->fileExistsAtPath(source)) {
        // The full-size copy goes into a private folder that is removed with
        // it: under its own name in the temporary folder, a picture called
        // "Photos.sqlite" would replace the database working copy (and every
        // copy would stay until the application quits).
        QTemporaryDir scratch(folder + QStringLiteral("/fullsize-XXXXXX"));
        const QString copy = scratch.path() + QLatin1Char('/') + name;
        // The copy is capped at the picture byte limit; the scratch folder and the copy are
        // removed when `scratch` leaves scope.
        if (scratch.isValid() && _mediaDir->copyRemoteFile1ToLocalFile(source, copy, DeviceFileLimits::kMaxPictureFileBytes))
            imageTmpPath = getCreateThumbPath(copy, folder);
    } else {
        log(QStringLiteral("this photo isn't exist: %1").arg(name));
    }
    log(QStringLiteral("Create thumbnails end"));
    return imageTmpPath;
}

int LegacyThumbnail::getOrientationValue() const { return orientationDegreesOf(*_photoData); }

int LegacyThumbnail::orientationDegreesOf(const PhotoRecord &photo)
{
    // Other values, mirrored ones included, give no turn.
    switch (photo.photoOrientation) {
    case 6: return 90;
    case 3: return 180;
    case 8: return 270;
    default: return 0;
    }
}

QImage LegacyThumbnail::decodeReduced(const QString &file, int minSide)
{
    // The record's orientation is applied afterwards, not the file's tag.
    RasterPictureReader reader(file);
    const QSize size = reader.size();
    // Only JPEG gets decode-time reduction; other formats decode at full size.
    if (size.isValid() && reader.format() == "jpeg") {
        // Tries the largest reduction first. For example, 4032 x 3024 with minSide 196: 3024 / 8 =
        // 378 >= 196, so factor 8 and size 504 x 378.
        int factor = 1;
        for (int k : {8, 4, 2}) {
            if (std::min(size.width(), size.height()) / k >= minSide) {
                factor = k;
                break;
            }
        }
        if (factor > 1) {
            // The decoder's own reduction: libjpeg scales by 1/2, 1/4 or 1/8
            // while decoding, to the rounded-up size.
            reader.setScaledSize(QSize((size.width() + factor - 1) / factor, (size.height() + factor - 1) / factor));
        }
    }
    return reader.read();
}

QString LegacyThumbnail::getCreateThumbPath(const QString &file, const QString &folder)
{
    // Twice the larger side keeps enough pixels for smooth scaling to 98: 2 * 98 = 196.
    const QImage original = decodeReduced(file, 2 * std::max(createThumbW, createThumbH));
    int angle = getOrientationValue();
    // Release 6 records the orientation so that the turn comes out three
    // times as large (reduced modulo 360 by the rotation).
    angle *= ReleaseFamily(_deviceRecord ? _deviceRecord->deviceInfo()->productVersion() : QString()).madeThumbnailTurns();

    QImage crop;
    // The suffix only tells the rotated path ("") from the unrotated one ("--") in the log.
    auto cut = [&](const QImage &image, const char *suffix) {
        log(QStringLiteral("Cut image%1").arg(QLatin1String(suffix)));
        // Cuts along the longer side. For example, 300 x 200 gives cropFor(image, 200, 200, "H"),
        // the centred 200 x 200; a square goes to "W".
        if (image.height() < image.width()) {
            log(QStringLiteral("Cut image height%1").arg(QLatin1String(suffix)));
            crop = ImageOperations::cropFor(image, image.height(), image.height(), QStringLiteral("H"));
        } else {
            log(QStringLiteral("Cut image width%1").arg(QLatin1String(suffix)));
            crop = ImageOperations::cropFor(image, image.width(), image.width(), QStringLiteral("W"));
        }
        log(QStringLiteral("Cut image end%1").arg(QLatin1String(suffix)));
    };
    if (angle != 0) {
        if (original.isNull()) {
            log(QStringLiteral("Original image is nil"));
        } else {
            log(QStringLiteral("Begin rotate image"));
            const QImage rotated = rotateImage(original, angle);
            log(QStringLiteral("Rotate image end"));
            if (rotated.isNull())
                log(QStringLiteral("Rotate image is nil"));
            else
                cut(rotated, "");
        }
    } else if (original.isNull()) {
        log(QStringLiteral("Original image is nil"));
    } else {
        cut(original, "--");
    }
    // Any null along the way (decode, turn or crop) ends here with no thumbnail.
    if (crop.isNull()) {
        log(QStringLiteral("Crop image is nil"));
        return {};
    }
    log(QStringLiteral("Scaling image"));
    const QString result = suchAsScalingImage(crop, createThumbW, createThumbH, folder);
    log(QStringLiteral("Scaling image end"));
    return result;
}

QImage LegacyThumbnail::rotateImage(const QImage &image, int degrees)
{
    if (image.isNull())
        return {};
    // Normalises to 0..359, so -90 becomes (-90 + 360) % 360 = 270, and 450 becomes 90.
    const int d = ((degrees % 360) + 360) % 360;
    if (d % 90 == 0) {
        // Quarter turns are exact pixel moves.
        return d == 0 ? image : image.transformed(QTransform().rotate(d));
    }
    const double r = d * 3.141592653589793 / 180.0;
    const double c = std::cos(r), s = std::sin(r);
    const double W = image.width(), H = image.height();
    // The rotated bounding box. For example, 100 x 50 at 45 degrees gives max(35.4, 106.1), so
    // newW = newH = 106.
    const int newW = int(std::max(std::abs(c * W - s * H), std::abs(c * W + s * H)));
    const int newH = int(std::max(std::abs(s * W - c * H), std::abs(s * W + c * H)));
    QImage canvas(newW, newH, QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull())
        return {};
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    // Source mode copies pixels without blending, so the corners outside the turned picture stay
    // transparent.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Qt's y axis points down, so a positive angle turns clockwise.
    painter.translate(newW / 2.0, newH / 2.0);
    painter.rotate(d);
    painter.drawImage(QPointF(-W / 2.0, -H / 2.0), image);
    painter.end();
    return canvas;
}

QString LegacyThumbnail::suchAsScalingImage(const QImage &image, int width, int height, const QString &folder)
{
    QImage canvas = ImageOperations::drawnInto(image, width, height);
    if (canvas.isNull()) {
        log(QStringLiteral("Scaling image error"));
        // A black square is still saved, so a scaling failure yields a plain thumbnail rather than
        // none.
        canvas = QImage(width, height, QImage::Format_RGB32);
        canvas.fill(Qt::black);
    }
    log(QStringLiteral("Copy thumbnail to device"));
    return saveThumbImagetoDevice(canvas, folder);
}

QString LegacyThumbnail::saveThumbImagetoDevice(const QImage &image, const QString &folder)
{
    QDir().mkpath(folder);
    const QString local = folder + QLatin1Char('/') + localThumbnailName();
    // QSaveFile writes to a temporary file and replaces `local` only on commit, so a failed write
    // leaves no partial JPEG.
    QSaveFile file(local);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    QImageWriter writer(&file, "jpeg");
    writer.setQuality(kJpegQuality);
    if (!writer.write(image) || !file.commit())
        return {};
    if (!_mediaDir || !fitsDeviceName())
        return local; // the device cannot hold a thumbnail under this name
    if (_deviceRecord && _deviceRecord->deviceHandle() && !_deviceRecord->deviceHandle()->acceptsWrites())
        return local; // a real device is read-only for this program: the thumbnail stays here
    // With no device record, free is 0, so every file size fails the check below and nothing is
    // uploaded.
    const qint64 free = _deviceRecord ? _deviceRecord->deviceInfo()->totalDataAvailable() : 0;
    if (QFileInfo(local).size() >= free) {
        log(QStringLiteral("Device space not sufficient!"));
        return local;
    }
    // Creates the thumbnail folder on the device when the "<NN>" folder is missing.
    if (!_mediaDir->fileExistsAtPath(thumbnailPath))
        _mediaDir->mkdir(thumbnailPath);
    // The upload's result is not checked; the local path is answered whether or not the copy
    // succeeded.
    _mediaDir->copyLocalFileToRemoteFile(local, thumbnailPath + QLatin1Char('/') + thumbnailFileName);
    return local;
}
