#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// The picture operations behind covers, display thumbnails and the
// device's 16-bit thumbnails.
class ImageOperations {
public:
    // Centred square of the picture scaled to length x length; null when the
    // file does not decode.
    static QImage squareCover(const QString &path, int length);
    // Crop of `image` for a target of width x height; type "H" cuts the
    // horizontal middle, anything else the vertical middle. Null for a null
    // image or a size that is not positive.
    static QImage cropFor(const QImage &image, int width, int height, const QString &type);
    // A new opaque width x height image with the whole picture drawn into it
    // (transparent parts come out black). Null for a null image or a size
    // that is not positive.
    static QImage drawnInto(const QImage &image, int width, int height);
    // The picture as 16-bit pixels: ARGB1555 for "Format16bppRgb555", RGB565
    // for any other name; width * height * 2 bytes, rows top to bottom. Null
    // for a null image.
    static QByteArray to16BitPixels(const QImage &image, const QString &format);
};
