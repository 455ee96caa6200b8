#include "PickerRecordLoader.h"

#include "ImageOperations.h"
#include "PictureFiles.h"
#include "SizeText.h"
#include "RasterPictureReader.h"

#include <QDir>
#include <QFileInfo>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The image turned and mirrored as the orientation tag asks.
QImage oriented(QImage image, QImageIOHandler::Transformations t)
{
    if (image.isNull() || t == QImageIOHandler::TransformationNone)
        return image;
    if (t & QImageIOHandler::TransformationMirror)
        image = image.mirrored(true, false);
    if (t & QImageIOHandler::TransformationFlip)
        image = image.mirrored(false, true);
    if (t & QImageIOHandler::TransformationRotate90)
        image = image.transformed(QTransform().rotate(90));
    return image;
}

} // namespace

QStringList PickerRecordLoader::pictureExtensions()
{
    return {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("gif"),
            QStringLiteral("bmp")};
}

bool PickerRecordLoader::hasPictureExtension(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot <= slash + 1)
        return false;
    return pictureExtensions().contains(path.mid(dot + 1).toLower());
}

PickerRecordLoader::Listing PickerRecordLoader::listFolder(const QString &folder, const std::atomic_bool *stop)
{
    Listing listing;
    const QFileInfo root(folder);
    if (folder.isEmpty() || folder.contains(QChar(0)) || !root.isDir())
        return listing;

    // Depth-first in name order with an explicit stack, so that a deep tree
    // cannot exhaust the call stack. QDir::NoSymLinks leaves links out of
    // the listing altogether: neither a linked folder is entered nor a
    // linked file offered.
    struct Pending {
        QString path;
        int depth;
    };
    std::vector<Pending> folders{{root.absoluteFilePath(), 0}};
    int visited = 0;
    while (!folders.empty()) {
        if (stop && stop->load())
            return listing;
        const Pending current = std::move(folders.back());
        folders.pop_back();
        const QFileInfoList entries = QDir(current.path).entryInfoList(
            QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
        std::vector<Pending> children;
        for (const QFileInfo &entry : entries) {
            if (++visited > kMaxVisitedEntries) {
                listing.truncated = true;
                return listing;
            }
            if (entry.isSymLink())
                continue;
            if (entry.isDir()) {
                if (current.depth + 1 <= kMaxDepth)
                    children.push_back({entry.absoluteFilePath(), current.depth + 1});
                else
                    listing.truncated = true;
            } else if (entry.isFile() && hasPictureExtension(entry.fileName())) {
                if (listing.files.size() >= kMaxListedFiles) {
                    listing.truncated = true;
                    return listing;
                }
                listing.files.append(entry.absoluteFilePath());
            }
        }
        // A folder's files come before its subfolders' (children pushed in
        // reverse so the first name is taken first).
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            folders.push_back(std::move(*it));
    }
    return listing;
}

std::shared_ptr<PhotoRow> PickerRecordLoader::prepareRecord(const QString &path, qreal pixelRatio)
{
    const qreal ratio = std::clamp(pixelRatio, 1.0, 4.0);
    const int side = int(std::lround(kPreviewSide * ratio));
    RasterPictureReader reader(path); // refuses anything but a regular file
    if (!reader.isAccepted())
        return nullptr;
    const QSize stored = reader.size(); // from the header, no pixels decoded
    if (!stored.isValid() || stored.isEmpty())
        return nullptr;
    const qint32 length = PictureFiles::fileLength(path);
    if (length <= 0)
        return nullptr;

    // Decode just large enough for the preview: the short side comes out at
    // the preview's side (the JPEG decoder scales while decoding, so a 12 MP
    // photo never becomes 48 MB of pixels here).
    const int shortSide = std::min(stored.width(), stored.height());
    if (shortSide > side) {
        const double scale = double(side) / shortSide;
        reader.setScaledSize(QSize(std::max(side, int(std::ceil(stored.width() * scale))),
                                   std::max(side, int(std::ceil(stored.height() * scale)))));
    }
    const QImageIOHandler::Transformations turn = reader.transformation();
    const QImage picture = oriented(reader.read(), turn);
    if (picture.isNull())
        return nullptr; // the header was fine, the pixels are not

    const int W = picture.width();
    const int H = picture.height();
    const QImage square = W > H ? ImageOperations::cropFor(picture, H, H, QStringLiteral("H"))
                                : ImageOperations::cropFor(picture, W, W, QStringLiteral("W"));
    QImage preview = ImageOperations::drawnInto(square, side, side);
    if (preview.isNull())
        return nullptr;
    preview.setDevicePixelRatio(ratio);

    auto record = std::make_shared<PhotoRow>(true);
    record->imageName = QFileInfo(path).fileName();
    const bool quarterTurn = turn & QImageIOHandler::TransformationRotate90;
    record->imageWidth = quarterTurn ? stored.height() : stored.width();
    record->imageHeight = quarterTurn ? stored.width() : stored.height();
    record->photoSize = length;
    record->imageSizeString = SizeText::of(length, 2);
    record->imagePath = path;
    record->displayImage = preview;
    return record;
}
