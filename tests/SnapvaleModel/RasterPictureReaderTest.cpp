// Pictures from a device or picked for import are decoded only by the raster
// decoders they announce in their leading bytes.

#include "ImageOperations.h"
#include "PngKinds.h"
#include "RasterPictureReader.h"
#include "TempDir.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

QByteArray encoded(const char *format)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

struct ContentCase {
    const char *name;
    QByteArray bytes;
    QByteArray format; // empty: refused
};

} // namespace

TEST(RasterPictureReader, DecodesRasterPicturesAndRefusesEverythingElse)
{
    TempDir dir;
    const QString secret = dir.file("secret.png");
    ASSERT_TRUE(writeFile(secret, encoded("PNG")));
    const QByteArray svg = QString("<svg xmlns='http://www.w3.org/2000/svg' "
                                   "xmlns:xlink='http://www.w3.org/1999/xlink' width='40' height='30'>"
                                   "<image width='40' height='30' xlink:href='file://%1'/></svg>")
                               .arg(secret)
                               .toUtf8();
    const ContentCase cases[] = {
        {"jpeg", encoded("JPEG"), "jpeg"},
        {"png", encoded("PNG"), "png"},
        {"bmp", encoded("BMP"), "bmp"},
        {"svg", svg, {}},
        {"svg after a byte-order mark", "\xEF\xBB\xBF" + svg, {}},
        {"xpm", encoded("XPM"), {}},
        {"ppm", encoded("PPM"), {}},
        {"empty", QByteArray(), {}},
        {"random", QByteArray(4096, '\x5a'), {}},
    };
    for (const ContentCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Named like a device picture: the name must not matter.
        const QString path = dir.file("IMG_0001.JPG");
        ASSERT_TRUE(writeFile(path, c.bytes));
        RasterPictureReader fromFile(path);
        RasterPictureReader fromBytes(c.bytes);
        EXPECT_EQ(fromFile.format(), c.format);
        EXPECT_EQ(fromBytes.format(), c.format);
        const bool accepted = !c.format.isEmpty();
        const QImage decoded[] = {fromFile.read(), fromBytes.read()};
        for (const QImage &image : decoded)
            EXPECT_EQ(image.isNull() ? QSize() : image.size(), accepted ? QSize(40, 30) : QSize());
        // The helper that makes album covers too.
        EXPECT_EQ(ImageOperations::squareCover(path, 20).isNull(), !accepted);
        QFile::remove(path);
    }
}

TEST(RasterPictureReader, OnlyRegularFilesAreOpened)
{
    TempDir dir;
    const QString fifo = dir.file("IMG_0002.JPG");
    ASSERT_EQ(::mkfifo(fifo.toUtf8().constData(), 0600), 0);
    // Opening a FIFO for reading would wait for a writer forever.
    EXPECT_FALSE(RasterPictureReader(fifo).isAccepted());
    EXPECT_FALSE(RasterPictureReader(dir.path()).isAccepted());
    EXPECT_FALSE(RasterPictureReader(dir.file("missing.JPG")).isAccepted());
}

// Every PNG kind (palette, grey, 16-bit, alpha) and a grey JPEG read as
// 32-bit pixels of the picture's own colour, at full size and scaled: the PNG
// decoder's own scaled read of a 1-bit palette picture answered a noise of
// black and white.
TEST(RasterPictureReader, EveryKindReadsAs32BitPixelsOfItsColour)
{
    struct Case {
        std::string name;
        QByteArray bytes;
        QColor colour;
    };
    std::vector<Case> cases;
    for (const PngKinds::Kind &k : PngKinds::kinds())
        cases.push_back({k.name, PngKinds::png(k, 600, 600), k.colour});
    {
        QImage grey(600, 600, QImage::Format_Grayscale8);
        grey.fill(QColor(90, 90, 90));
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(grey.save(&buffer, "JPEG", 95));
        cases.push_back({"grey JPEG", jpeg, QColor(90, 90, 90)});
    }
    for (const Case &c : cases) {
        for (const QSize scaled : {QSize(), QSize(54, 54), QSize(75, 75)}) {
            SCOPED_TRACE(c.name + " scaled to " + std::to_string(scaled.width()));
            RasterPictureReader reader(c.bytes);
            ASSERT_TRUE(reader.isAccepted());
            if (scaled.isValid())
                reader.setScaledSize(scaled);
            const QImage image = reader.read();
            ASSERT_EQ(image.size(), scaled.isValid() ? scaled : QSize(600, 600));
            EXPECT_TRUE(image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32_Premultiplied)
                << image.format();
            int worst = 0;
            for (int y = 0; y < image.height(); y += 3)
                for (int x = 0; x < image.width(); x += 3) {
                    const QRgb p = image.pixel(x, y);
                    worst = std::max({worst, std::abs(qRed(p) - c.colour.red()), std::abs(qGreen(p) - c.colour.green()),
                                      std::abs(qBlue(p) - c.colour.blue()), 255 - qAlpha(p)});
                }
            EXPECT_LE(worst, 3);
        }
    }
}
