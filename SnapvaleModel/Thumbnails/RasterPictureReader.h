#pragma once

#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QSize>
#include <QString>

#include <memory>

class QIODevice;

// Decodes a picture that came from a device or that a person picked for
// import. Such a file is untrusted: its name says nothing about what it holds,
// and a reader left to pick its decoder from the content would hand an SVG
// (which can make the decoder read other files of this computer) or a text
// format to a decoder we never meant to run. This reader tells the format from
// the file's leading bytes, accepts only the raster formats a device keeps
// (JPEG, PNG, GIF, TIFF, BMP), and pins the Qt reader to that one decoder.
// A refused or unreadable picture reads as a null image.
class RasterPictureReader {
public:
    // Reads the file at `path`; anything but a regular file is refused, so a
    // FIFO or a device node is never opened.
    explicit RasterPictureReader(const QString &path);
    // Reads the picture held in `bytes`.
    explicit RasterPictureReader(const QByteArray &bytes);
    ~RasterPictureReader();
    RasterPictureReader(const RasterPictureReader &) = delete;
    RasterPictureReader &operator=(const RasterPictureReader &) = delete;

    // The decoder's format name ("jpeg", "png", …); empty when refused.
    QByteArray format() const { return format_; }
    bool isAccepted() const { return !format_.isEmpty(); }
    // The picture's stored size; invalid when refused or unreadable.
    QSize size() const;
    // Decodes at this size (the JPEG decoder scales while decoding).
    void setScaledSize(const QSize &size);
    // The turn and mirror the picture's orientation tag asks for (none when
    // refused or untagged). read() does not apply it.
    QImageIOHandler::Transformations transformation() const;
    // The picture at its stored orientation (no EXIF turn is applied).
    QImage read();

    // The accepted raster format that `head` (the first bytes of a file)
    // starts with; empty for every other content.
    static QByteArray rasterFormatOf(const QByteArray &head);

private:
    void configure();

    std::unique_ptr<QIODevice> device_;
    QImageReader reader_;
    QByteArray format_;
};
