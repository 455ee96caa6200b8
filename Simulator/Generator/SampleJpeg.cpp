#include "SampleJpeg.h"

#include <QBuffer>
#include <QColor>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QTransform>

#include <algorithm>

namespace {

// Degrees clockwise that turn the stored pixels upright.
int turnOf(int orientation)
{
    switch (orientation) {
    case 3: return 180;
    case 6: return 90;
    case 8: return 270;
    default: return 0;
    }
}

QColor hsv(int hue, int saturation, int value)
{
    return QColor::fromHsv(((hue % 360) + 360) % 360, saturation, value);
}

} // namespace

QImage SampleJpeg::scene(const QSize &size, int hue, bool edited)
{
    if (size.isEmpty())
        return {};
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    if (edited)
        hue += 180;
    const int w = size.width(), h = size.height();
    const int shortSide = std::min(w, h);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(0, 0, w, h);
    sky.setColorAt(0, hsv(hue, 90, 250));
    sky.setColorAt(1, hsv(hue + 35, 200, 170));
    p.fillRect(image.rect(), sky);

    // A sun to the right of the middle and a horizon band in the lower third.
    QRadialGradient sun(QPointF(w * 0.68, h * 0.42), shortSide * 0.22);
    sun.setColorAt(0, hsv(hue + 160, 60, 255));
    sun.setColorAt(1, hsv(hue + 160, 170, 235));
    p.setPen(Qt::NoPen);
    p.setBrush(sun);
    p.drawEllipse(QPointF(w * 0.68, h * 0.42), shortSide * 0.22, shortSide * 0.22);
    p.fillRect(QRectF(0, h * 0.7, w, h * 0.3), hsv(hue + 90, 150, 120));

    // The orientation mark: only the top-left corner has it.
    const int block = std::max(2, shortSide / 4);
    p.fillRect(QRect(0, 0, block, block), Qt::white);
    p.fillRect(QRect(block / 4, block / 4, block / 2, block / 2), QColor(200, 20, 30));

    if (edited) {
        QPen frame(Qt::white);
        const int thick = std::max(1, shortSide / 20);
        frame.setWidth(thick);
        p.setPen(frame);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(thick / 2.0, thick / 2.0, w - thick, h - thick));
    }
    p.end();
    return image;
}

QImage SampleJpeg::stored(const QImage &upright, int orientation)
{
    const int turn = turnOf(orientation);
    if (turn == 0)
        return upright;
    return upright.transformed(QTransform().rotate(360 - turn));
}

QSize SampleJpeg::displaySize(const QSize &storedSize, int orientation)
{
    return turnOf(orientation) % 180 == 0 ? storedSize : storedSize.transposed();
}

QByteArray SampleJpeg::encode(const QImage &image, int quality, int orientation)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    if (!writer.write(image))
        return {};
    buffer.close();
    return orientation > 0 ? withOrientation(bytes, orientation) : bytes;
}

QByteArray SampleJpeg::withOrientation(const QByteArray &jpeg, int orientation)
{
    if (jpeg.size() < 2 || uchar(jpeg.at(0)) != 0xFF || uchar(jpeg.at(1)) != 0xD8)
        return {};
    // APP1: "Exif\0\0", then a big-endian TIFF header whose first IFD holds
    // one entry, Orientation (0x0112), SHORT, count 1, and no next IFD.
    const uchar o = uchar(orientation);
    static constexpr uchar head[] = {
        0xFF, 0xE1, 0x00, 0x22,             // marker, length 34 (itself included)
        'E', 'x', 'i', 'f', 0x00, 0x00,     // identifier
        'M', 'M', 0x00, 0x2A,               // TIFF header, big-endian
        0x00, 0x00, 0x00, 0x08,             // offset of the first IFD
        0x00, 0x01,                         // one entry
        0x01, 0x12, 0x00, 0x03,             // tag 0x0112, type SHORT
        0x00, 0x00, 0x00, 0x01,             // count 1
    };
    QByteArray segment(reinterpret_cast<const char *>(head), sizeof head);
    const char tail[] = {0x00, char(o), 0x00, 0x00, // the value, left-justified
                         0x00, 0x00, 0x00, 0x00};   // no next IFD
    segment.append(tail, sizeof tail);
    QByteArray out;
    out.reserve(jpeg.size() + segment.size());
    out.append(jpeg.left(2)).append(segment).append(jpeg.mid(2));
    return out;
}
