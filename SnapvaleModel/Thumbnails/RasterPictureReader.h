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
//
// Whatever the file stores (a palette, grey levels, 16 bits per channel, an
// alpha channel), read() answers 32-bit pixels: RGB32, or premultiplied
// ARGB32 when the picture has an alpha channel. So no caller meets an
// indexed, grey or 64-bit layout, and a scaled read of a palette or grey
// picture is scaled from its colours, never from its raw indexes.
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
    // Decodes at this size. The JPEG decoder scales while decoding; every
    // other picture is decoded whole, turned into 32-bit pixels and then
    // scaled smoothly (the decoders' own scaled reads of palette and grey
    // pictures answer noise).
    void setScaledSize(const QSize &size);
    // The turn and mirror the picture's orientation tag asks for (none when
    // refused or untagged). read() does not apply it.
    QImageIOHandler::Transformations transformation() const;
    // The picture at its stored orientation (no EXIF turn is applied).
    QImage read();
    // The pixel format read() answers for an image of any format.
    static QImage::Format answeredFormat(const QImage &image);

    // The accepted raster format that `head` (the first bytes of a file)
    // starts with; empty for every other content.
    static QByteArray rasterFormatOf(const QByteArray &head);

private:
    void configure();

    std::unique_ptr<QIODevice> device_;
    QImageReader reader_;
    QByteArray format_;
    QSize scaledSize_; // set for the decoders that do not scale while decoding
};
