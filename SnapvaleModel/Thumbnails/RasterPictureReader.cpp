/*
 * Picks a decoder for a picture by its leading bytes and drives a QImageReader pinned to it.
 * Either constructor puts the content behind device_ and calls configure(), which sniffs the
 * format and binds reader_ to the device with all format guessing off, but only for an accepted
 * format. size(), setScaledSize(), transformation() and read() all check isAccepted() first, so a
 * refused or unopened source answers empty values. read() converts to 32-bit pixels before it
 * applies any non-JPEG scaling.
 */
#include "RasterPictureReader.h"

#include "RegularFile.h"

#include <QBuffer>
#include <QFile>

namespace {

// Enough leading bytes for every signature below.
constexpr qint64 kSignatureBytes = 8;
// Far above any picture a device keeps (a panorama is some tens of MB).
constexpr qint64 kMaxPictureBytes = qint64(1) << 30;

} // namespace

QByteArray RasterPictureReader::rasterFormatOf(const QByteArray &head)
{
    if (head.startsWith("\xFF\xD8\xFF"))
        return "jpeg";
    if (head.startsWith("\x89PNG\r\n\x1A\n"))
        return "png";
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a"))
        return "gif";
    // Built with an explicit length of 4 because these signatures hold a zero byte, where a C
    // string would end.
    if (head.startsWith(QByteArray("II*\0", 4)) || head.startsWith(QByteArray("MM\0*", 4)))
        return "tiff";
    if (head.startsWith("BM"))
        return "bmp";
    return {};
}

RasterPictureReader::RasterPictureReader(const QString &path)
{
    // A FIFO would block the open, a device node would read without end.
    auto file = std::make_unique<QFile>();
    QString error;
    // On any failure device_ stays null and format_ stays empty, so the reader counts as refused
    // and configure() is never reached.
    if (path.isEmpty() || path.contains(QChar(0)) || !RegularFile::openForReading(*file, path, kMaxPictureBytes, &error))
        return;
    device_ = std::move(file);
    configure();
}

RasterPictureReader::RasterPictureReader(const QByteArray &bytes)
{
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    device_ = std::move(buffer);
    configure();
}

// Defined here, where QIODevice is a complete type, so the unique_ptr can delete it.
RasterPictureReader::~RasterPictureReader() = default;

void RasterPictureReader::configure()
{
    // peek() reads without consuming, so the decoder still starts at byte zero.
    format_ = rasterFormatOf(device_->peek(kSignatureBytes));
    if (format_.isEmpty())
        return;
    // Only the named decoder may read: neither the content nor the file
    // name may choose another one.
    reader_.setDevice(device_.get());
    reader_.setFormat(format_);
    reader_.setAutoDetectImageFormat(false);
    reader_.setDecideFormatFromContent(false);
    reader_.setAutoTransform(false);
}

QSize RasterPictureReader::size() const
{
    return isAccepted() ? reader_.size() : QSize();
}

void RasterPictureReader::setScaledSize(const QSize &size)
{
    if (!isAccepted())
        return;
    if (format_ == "jpeg")
        reader_.setScaledSize(size);
    else
        scaledSize_ = size;
}

QImageIOHandler::Transformations RasterPictureReader::transformation() const
{
    return isAccepted() ? reader_.transformation() : QImageIOHandler::TransformationNone;
}

QImage::Format RasterPictureReader::answeredFormat(const QImage &image)
{
    return image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
}

QImage RasterPictureReader::read()
{
    if (!isAccepted())
        return {};
    QImage image = reader_.read();
    if (image.isNull())
        return {};
    const QImage::Format wanted = answeredFormat(image);
    if (image.format() != wanted)
        image.convertTo(wanted);
    if (scaledSize_.isValid() && !scaledSize_.isEmpty() && image.size() != scaledSize_)
        image = image.scaled(scaledSize_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}
