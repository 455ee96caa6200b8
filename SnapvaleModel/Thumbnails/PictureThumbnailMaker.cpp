#include "PictureThumbnailMaker.h"

#include "AFCDirectoryAccess.h"
#include "DeviceFileLimits.h"
#include "LegacyThumbnail.h"
#include "LogManager.h"
#include "RasterPictureReader.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTransform>

#include <algorithm>

namespace {

const QString kEditedRoot = QStringLiteral("PhotoData/Metadata/");
const QString kBadSuffix = QStringLiteral(".bad");

} // namespace

PictureThumbnailMaker::PictureThumbnailMaker(AFCDirectoryAccess *media, QString cacheFolder)
    : media_(media), folder_(std::move(cacheFolder))
{
}

QString PictureThumbnailMaker::cacheFolderIn(const QString &sessionFolder)
{
    return sessionFolder + QStringLiteral("/made-thumbnails");
}

QString PictureThumbnailMaker::cachePathOf(const PhotoRecord &photo, const QString &cacheFolder)
{
    if (photo.photoKind != 0 || cacheFolder.isEmpty() || !LegacyThumbnail::isMediaFolder(photo.photoPath) ||
        !LegacyThumbnail::isPlainFileName(photo.photoName))
        return {};
    // Everything that tells this picture, and this state of it, apart: the
    // database changes the modification date (and mostly the length) when
    // the picture is edited.
    QByteArray identity;
    identity += QByteArray::number(photo.photoZpk) + '\n';
    identity += photo.photoUUID.toHex() + photo.photoUUIDString.toUtf8() + '\n';
    identity += photo.photoPath.toUtf8() + '\n' + photo.photoName.toUtf8() + '\n';
    identity += QByteArray::number(photo.photoSize) + '\n' + QByteArray::number(photo.photoDateData) + '\n';
    identity += QByteArray::number(photo.photoOrientation);
    const QByteArray hash = QCryptographicHash::hash(identity, QCryptographicHash::Sha1).toHex();
    return cacheFolder + QLatin1Char('/') + QString::fromLatin1(hash) + QStringLiteral(".jpg");
}

QImage PictureThumbnailMaker::thumbnailOf(const QString &file, int turn, int longSide)
{
    RasterPictureReader reader(file);
    const QSize stored = reader.size();
    if (!reader.isAccepted() || !stored.isValid() || stored.isEmpty())
        return {};
    if (reader.format() == "jpeg") {
        // The largest reduction that still leaves `longSide` pixels on the
        // longer side; libjpeg rounds the reduced size up.
        const int longer = std::max(stored.width(), stored.height());
        for (int k : {8, 4, 2}) {
            if (longer / k >= longSide) {
                reader.setScaledSize(QSize((stored.width() + k - 1) / k, (stored.height() + k - 1) / k));
                break;
            }
        }
    }
    QImage image = reader.read();
    if (image.isNull())
        return {};
    if (image.width() > longSide || image.height() > longSide)
        image = image.scaled(longSide, longSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (turn % 360 != 0)
        image = image.transformed(QTransform().rotate(turn));
    return image;
}

QString PictureThumbnailMaker::make(const PhotoRecordPtr &photo)
{
    copied_ = false;
    if (!photo)
        return {};
    const QString cache = cachePathOf(*photo, folder_);
    if (cache.isEmpty())
        return {}; // a video, or a name that would leave the media area
    const QFileInfo cached(cache);
    if (cached.isFile() && cached.size() > 0)
        return cache;
    if (QFileInfo::exists(cache + kBadSuffix) || !media_)
        return {};

    const QString original = photo->photoPath + QLatin1Char('/') + photo->photoName;
    if (!QDir().mkpath(folder_))
        return {};
    // A private folder removed with the copy; the copy's name is ours.
    QTemporaryDir scratch(folder_ + QStringLiteral("/picture-XXXXXX"));
    if (!scratch.isValid())
        return {};
    const QString local = scratch.filePath(QStringLiteral("picture"));
    // The edited version is what the user sees; a failed copy leaves no
    // file, which tells that the device has none (one request saved).
    copied_ = media_->copyRemoteFile1ToLocalFile(kEditedRoot + original, local, DeviceFileLimits::kMaxPictureFileBytes) ||
              media_->copyRemoteFile1ToLocalFile(original, local, DeviceFileLimits::kMaxPictureFileBytes);
    if (!copied_)
        return {}; // not on the device (or it left): nothing to remember

    const QImage image = thumbnailOf(local, LegacyThumbnail::orientationDegreesOf(*photo));
    if (image.isNull()) {
        LogManager::singleton().writeWarnLog(
            QStringLiteral("Display thumbnail: %1/%2 does not decode; it shows as no picture")
                .arg(photo->photoPath.left(200), photo->photoName.left(200)));
        QFile marker(cache + kBadSuffix);
        if (marker.open(QIODevice::WriteOnly))
            marker.close();
        return {};
    }
    QSaveFile out(cache);
    if (!out.open(QIODevice::WriteOnly))
        return {};
    QImageWriter writer(&out, "jpeg");
    writer.setQuality(kJpegQuality);
    if (!writer.write(image) || !out.commit())
        return {};
    return cache;
}
