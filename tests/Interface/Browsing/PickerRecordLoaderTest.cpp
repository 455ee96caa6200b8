// The import picker's worker-side preparation: what a chosen file or folder
// turns into, and what is left out (non-pictures, corrupt pictures, links,
// hidden content behind a misleading name).

#include "PickerRecordLoader.h"
#include "PngKinds.h"
#include "TempDir.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// A picture whose left half is red and right half blue, written in `format`.
bool writePicture(const QString &path, int width, int height, const char *format = "jpeg")
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QPainter(&image).fillRect(width / 2, 0, width - width / 2, height, Qt::blue);
    QImageWriter writer(path, format);
    return writer.write(image);
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A JPEG whose APP1 segment carries an orientation tag of `orientation`.
QByteArray jpegWithOrientation(int width, int height, quint16 orientation)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "jpeg");
    // Big-endian TIFF header with one IFD entry: tag 0x0112, SHORT, count 1.
    QByteArray tiff("MM\0\x2a\0\0\0\x08", 8);
    tiff += QByteArray("\0\x01", 2);
    tiff += QByteArray("\x01\x12\0\x03\0\0\0\x01", 8);
    tiff += char(orientation >> 8);
    tiff += char(orientation & 0xff);
    tiff += QByteArray("\0\0", 2);
    tiff += QByteArray("\0\0\0\0", 4);
    QByteArray app1 = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xFF\xE1", 2);
    const int length = int(app1.size()) + 2;
    segment += char(length >> 8);
    segment += char(length & 0xff);
    segment += app1;
    return jpeg.left(2) + segment + jpeg.mid(2);
}

} // namespace

TEST(PickerRecordLoader, PreparesRecordFromHeaderSizeAndScaledPreview)
{
    TempDir dir;
    const QString path = dir.file("wide.JPG");
    ASSERT_TRUE(writePicture(path, 1200, 400));
    const auto record = PickerRecordLoader::prepareRecord(path);
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->isChecked());
    EXPECT_EQ(record->imageName, QStringLiteral("wide.JPG"));
    EXPECT_EQ(record->imagePath, path);
    EXPECT_EQ(record->imageWidth, 1200);
    EXPECT_EQ(record->imageHeight, 400);
    EXPECT_EQ(record->photoSize, QFileInfo(path).size());
    EXPECT_FALSE(record->imageSizeString.isEmpty());
    ASSERT_EQ(record->displayImage.size(), QSize(54, 54));
    // The centre square of a half red, half blue picture holds both halves.
    const QColor left = record->displayImage.pixelColor(5, 27);
    const QColor right = record->displayImage.pixelColor(48, 27);
    EXPECT_GT(left.red(), 180);
    EXPECT_LT(left.blue(), 80);
    EXPECT_GT(right.blue(), 180);
    EXPECT_LT(right.red(), 80);

    // On a screen of two device pixels per point the preview has twice the
    // pixels and says so; it still shows 54 points wide.
    const auto sharp = PickerRecordLoader::prepareRecord(path, 2.0);
    ASSERT_TRUE(sharp);
    EXPECT_EQ(sharp->displayImage.size(), QSize(108, 108));
    EXPECT_EQ(sharp->displayImage.devicePixelRatio(), 2.0);
    EXPECT_EQ(sharp->displayImage.deviceIndependentSize(), QSizeF(54, 54));
}

TEST(PickerRecordLoader, RefusesWhatIsNotAReadablePicture)
{
    TempDir dir;
    ASSERT_TRUE(writePicture(dir.file("good.jpg"), 300, 200));
    QFile good(dir.file("good.jpg"));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray jpeg = good.readAll();
    // Header intact, entropy data gone: the size reads, the pixels do not.
    ASSERT_TRUE(writeBytes(dir.file("truncated.jpg"), jpeg.left(200)));
    ASSERT_TRUE(writeBytes(dir.file("text.jpg"), "just some text pretending to be a picture"));
    ASSERT_TRUE(writeBytes(dir.file("empty.png"), QByteArray()));
    ASSERT_TRUE(writeBytes(dir.file("drawing.png"), "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'/>"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.jpg"));

    const QStringList refused = {dir.file("truncated.jpg"), dir.file("text.jpg"),   dir.file("empty.png"),
                                 dir.file("drawing.png"),   dir.file("folder.jpg"), dir.file("missing.jpg"),
                                 QString()};
    for (const QString &path : refused)
        EXPECT_FALSE(PickerRecordLoader::prepareRecord(path)) << path.toStdString();

    // A picture under the wrong extension is still a picture: content decides.
    ASSERT_TRUE(writePicture(dir.file("actually-png.jpg"), 80, 60, "png"));
    EXPECT_TRUE(PickerRecordLoader::prepareRecord(dir.file("actually-png.jpg")));
}

TEST(PickerRecordLoader, ResolutionAndPreviewFollowTheOrientationTag)
{
    TempDir dir;
    const struct {
        quint16 orientation;
        QSize shown;
    } cases[] = {{1, QSize(300, 100)}, {6, QSize(100, 300)}, {8, QSize(100, 300)}, {3, QSize(300, 100)}};
    for (const auto &c : cases) {
        const QString path = dir.file(QStringLiteral("o%1.jpg").arg(c.orientation));
        ASSERT_TRUE(writeBytes(path, jpegWithOrientation(300, 100, c.orientation)));
        const auto record = PickerRecordLoader::prepareRecord(path);
        ASSERT_TRUE(record) << c.orientation;
        EXPECT_EQ(QSize(record->imageWidth, record->imageHeight), c.shown) << c.orientation;
        EXPECT_EQ(record->displayImage.size(), QSize(54, 54));
    }
}

// A solid picture of every PNG kind (a 1-bit palette picture as common image
// tools write one for a single colour, 8-bit palette, grey, grey+alpha,
// 16-bit, RGBA) previews as that colour, not as noise.
TEST(PickerRecordLoader, EveryPngKindPreviewsInItsColour)
{
    TempDir dir;
    for (const PngKinds::Kind &kind : PngKinds::kinds()) {
        SCOPED_TRACE(kind.name);
        const QString path = dir.file(QStringLiteral("%1.png").arg(QString::fromLatin1(kind.name)));
        ASSERT_TRUE(writeBytes(path, PngKinds::png(kind, 600, 600)));
        const auto record = PickerRecordLoader::prepareRecord(path);
        ASSERT_TRUE(record);
        EXPECT_EQ(QSize(record->imageWidth, record->imageHeight), QSize(600, 600));
        const QImage &preview = record->displayImage;
        ASSERT_EQ(preview.size(), QSize(54, 54));
        int worst = 0;
        for (int y = 0; y < preview.height(); ++y)
            for (int x = 0; x < preview.width(); ++x) {
                const QColor c = preview.pixelColor(x, y);
                worst = std::max({worst, std::abs(c.red() - kind.colour.red()),
                                  std::abs(c.green() - kind.colour.green()), std::abs(c.blue() - kind.colour.blue())});
            }
        EXPECT_LE(worst, 3);
    }
}

TEST(PickerRecordLoader, ExtensionsMatchInAnyLetterCase)
{
    const struct {
        const char *name;
        bool picture;
    } cases[] = {{"a.jpg", true},  {"a.JPG", true},   {"a.Jpeg", true}, {"b.PnG", true},  {"c.gif", true},
                 {"d.BMP", true},  {"e.txt", false},  {"jpg", false},   {".jpg", false},  {"dir.jpg/x", false},
                 {"f.jpg.txt", false}, {"g.", false}};
    for (const auto &c : cases)
        EXPECT_EQ(PickerRecordLoader::hasPictureExtension(QString::fromLatin1(c.name)), c.picture) << c.name;
}

TEST(PickerRecordLoader, FolderListingTakesSubfoldersButNoLinks)
{
    TempDir dir;
    const QString root = dir.file("pictures");
    QDir().mkpath(root + "/trip/day 2");
    QDir().mkpath(dir.file("elsewhere"));
    ASSERT_TRUE(writePicture(root + "/a.jpg", 20, 20));
    ASSERT_TRUE(writePicture(root + "/trip/b.PNG", 20, 20, "png"));
    ASSERT_TRUE(writePicture(root + "/trip/day 2/c.jpeg", 20, 20));
    ASSERT_TRUE(writeBytes(root + "/notes.txt", "x"));
    ASSERT_TRUE(writePicture(dir.file("elsewhere/outside.jpg"), 20, 20));
    ASSERT_TRUE(QFile::link(dir.file("elsewhere"), root + "/linked-folder"));
    ASSERT_TRUE(QFile::link(dir.file("elsewhere/outside.jpg"), root + "/linked.jpg"));
    ASSERT_TRUE(QFile::link(root, root + "/trip/loop")); // a cycle, were it followed

    const PickerRecordLoader::Listing listing = PickerRecordLoader::listFolder(root);
    EXPECT_FALSE(listing.truncated);
    QStringList relative;
    for (const QString &file : listing.files)
        relative << QDir(root).relativeFilePath(file);
    EXPECT_EQ(relative, (QStringList{"a.jpg", "trip/b.PNG", "trip/day 2/c.jpeg"}));

    EXPECT_TRUE(PickerRecordLoader::listFolder(dir.file("nothing-here")).files.isEmpty());
    EXPECT_TRUE(PickerRecordLoader::listFolder(root + "/a.jpg").files.isEmpty());
}

TEST(PickerRecordLoader, FolderListingStopsAtItsBound)
{
    TempDir dir;
    const int files = PickerRecordLoader::kMaxListedFiles + 5;
    for (int i = 0; i < files; ++i)
        ASSERT_TRUE(writeBytes(dir.file(QStringLiteral("p%1.jpg").arg(i, 5, 10, QLatin1Char('0'))), "x"));
    const PickerRecordLoader::Listing listing = PickerRecordLoader::listFolder(dir.path());
    EXPECT_TRUE(listing.truncated);
    EXPECT_EQ(listing.files.size(), PickerRecordLoader::kMaxListedFiles);

    std::atomic_bool stop{true};
    EXPECT_TRUE(PickerRecordLoader::listFolder(dir.path(), &stop).files.isEmpty());
}
