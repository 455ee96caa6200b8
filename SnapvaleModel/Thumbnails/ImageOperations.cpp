#include "ImageOperations.h"

#include "RasterPictureReader.h"

#include <QPainter>
#include <QtEndian>
#include <cmath>

namespace {

// Largest canvas the image helpers make: the same budget the image reader
// allows for a decoded picture (256 MB at 4 bytes per pixel). Larger sizes
// can only come from nonsense arguments and would exhaust memory.
constexpr qint64 kMaxCanvasPixels = qint64(1) << 26;

// Decodes a picture file at its stored orientation (the orientation tag is
// applied elsewhere). The leading bytes decide among the raster formats, so
// a picture with a wrong extension still decodes and nothing else does.
QImage decodePicture(const QString &path)
{
    return RasterPictureReader(path).read();
}

bool canvasSizeOk(qint64 width, qint64 height)
{
    return width > 0 && height > 0 && width * height <= kMaxCanvasPixels;
}

} // namespace

QImage ImageOperations::squareCover(const QString &path, int length)
{
    if (length <= 0)
        return {};
    const QImage picture = decodePicture(path);
    if (picture.isNull())
        return {};
    const int W = picture.width();
    const int H = picture.height();
    const QImage square = W > H ? cropFor(picture, H, H, QStringLiteral("H"))
                                : cropFor(picture, W, W, QStringLiteral("W"));
    if (square.isNull())
        return {};
    return drawnInto(square, length, length);
}

QImage ImageOperations::cropFor(const QImage &image, int width, int height, const QString &type)
{
    if (image.isNull() || width <= 0 || height <= 0)
        return {};
    // The crop geometry is computed in single precision and truncated, in a
    // lower-left origin (y grows upwards, measured from the bottom edge).
    const float W = static_cast<float>(image.width());
    const float H = static_cast<float>(image.height());
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    float x = 0.0f;
    float y = 0.0f;
    float canvasW = 0.0f;
    float canvasH = 0.0f;
    if (type == u"H") {
        x = std::trunc((W - h) * 0.5f);
        canvasW = std::trunc(H);
        canvasH = std::trunc(h * H / w);
    } else {
        y = std::trunc((H - w) * 0.5f);
        canvasW = std::trunc(W);
        canvasH = std::trunc(h * W / w);
    }
    if (!std::isfinite(canvasH) || canvasH > float(kMaxCanvasPixels))
        return {};
    const int cw = static_cast<int>(canvasW);
    const int ch = static_cast<int>(canvasH);
    if (!canvasSizeOk(cw, ch))
        return {};

    QImage canvas(cw, ch, QImage::Format_RGB32);
    if (canvas.isNull())
        return {};
    canvas.fill(Qt::black);
    // Qt's origin is the top-left corner: a rectangle at lower-left y with
    // height r starts at y_qt = (height of its surface) - y - r. For the
    // centred square crops this only matters when the cut-off rows are odd
    // in number: the extra row is dropped at the top.
    const QRectF source(x, H - y - float(ch), float(cw), float(ch));
    const QRectF target(0.0, double(ch) - double(height), double(width), double(height));
    QPainter painter(&canvas);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image, source);
    painter.end();
    return canvas;
}

QImage ImageOperations::drawnInto(const QImage &image, int width, int height)
{
    if (image.isNull() || !canvasSizeOk(width, height))
        return {};
    QImage canvas(width, height, QImage::Format_RGB32);
    if (canvas.isNull())
        return {};
    canvas.fill(Qt::black);
    // Scale first with Qt's smooth (area-averaging) scaler, which keeps large
    // reductions free of aliasing, then composite at 1:1 over the black fill.
    const QImage scaled = image.size() == QSize(width, height)
                              ? image
                              : image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&canvas);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QPointF(0.0, 0.0), scaled);
    painter.end();
    return canvas;
}

QByteArray ImageOperations::to16BitPixels(const QImage &image, const QString &format)
{
    if (image.isNull())
        return {};
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (argb.isNull())
        return {};
    const bool argb1555 = format == u"Format16bppRgb555";
    const int width = argb.width();
    const int height = argb.height();
    QByteArray out(qsizetype(width) * height * 2, Qt::Uninitialized);
    char *dst = out.data();
    // Pixel layout, one 16-bit little-endian word per pixel, rows from the
    // top down, no gap between rows:
    //   ARGB1555: bit 15 alpha (1 when alpha >= 128), bits 14-10 red,
    //             bits 9-5 green, bits 4-0 blue;
    //   RGB565:   bits 15-11 red, bits 10-5 green, bits 4-0 blue.
    // Components are the premultiplied ones, rounded to nearest:
    //   c5 = (c8 * 31 + 127) / 255, c6 = (c8 * 63 + 127) / 255.
    const auto to5 = [](int c) { return (c * 31 + 127) / 255; };
    const auto to6 = [](int c) { return (c * 63 + 127) / 255; };
    for (int row = 0; row < height; ++row) {
        const QRgb *line = reinterpret_cast<const QRgb *>(argb.constScanLine(row));
        for (int col = 0; col < width; ++col) {
            const QRgb px = line[col];
            const int r = qRed(px);
            const int g = qGreen(px);
            const int b = qBlue(px);
            quint16 word;
            if (argb1555)
                word = static_cast<quint16>((qAlpha(px) >= 128 ? 0x8000 : 0) | to5(r) << 10 | to5(g) << 5 | to5(b));
            else
                word = static_cast<quint16>(to5(r) << 11 | to6(g) << 5 | to5(b));
            qToLittleEndian(word, dst);
            dst += 2;
        }
    }
    return out;
}
