// The photo data service over whole simulated devices: the full load with
// its display thumbnails for every release family, departures during the
// load, hostile names, and the model updates after edits.

#include "DeviceGenerator.h"
#include "AppFolders.h"
#include "ImageOperations.h"
#include "WorkingCopy.h"
#include "LegacyThumbnail.h"
#include "PhotoLibrary.h"
#include "LogManager.h"
#include "PhotoLibraryGenerator.h"
#include "SimulatedDeviceSession.h"
#include "LogLines.h"
#include "TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QMap>
#include <QSet>
#include <QThread>

#include <gtest/gtest.h>

#include <mutex>

namespace {

// Reads the whole file, or answers an empty array when it cannot be opened, so comparing two
// unreadable paths passes as equal.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The device thumbnail a release 7/8 device keeps for the photo, as the
// loader should pick it: the release's own size first, "3505.JPG" second.
QString deviceThumb78(const QString &media, const PhotoRecord &p, const QString &version)
{
    // The release's own name comes first: "8.1.2" picks "3505.JPG", "8.2" picks "5005.JPG", and
    // "7.1.2" or "8.4.1" keep "5003.JPG"; on 8.1 the first and second checks look at the same
    // file.
    QString first = "5003.JPG";
    if (version.startsWith("8.1"))
        first = "3505.JPG";
    else if (version.startsWith("8.2"))
        first = "5005.JPG";
    // Thumbnails sit in a folder per photo: the V2 tree, then the photo's path, then its name.
    const QString folder = media + "/PhotoData/Thumbnails/V2/" + p.photoPath + "/" + p.photoName + "/";
    if (QFileInfo::exists(folder + first))
        return folder + first;
    if (QFileInfo::exists(folder + "3505.JPG"))
        return folder + "3505.JPG";
    // An empty answer means the device holds neither file, which callers read as "no device
    // thumbnail".
    return {};
}

// The device thumbnail of a release 5/6 photo.
QString deviceThumb56(const QString &media, const PhotoRecord &p)
{
    // Non-zero kinds keep a ".THM" named by the title under the metadata tree; only kind 0 uses
    // the timestamp path below.
    if (p.photoKind != 0)
        return media + "/PhotoData/Metadata/DCIM/100APPLE/" + p.photoTitle + ".THM";
    // The stored date is widened to 64 bits before the fixed offset is added, and the sum is used
    // both as folder key and file suffix.
    const qint64 t = qint64(p.photoDateData) + 978307200;
    // The folder is the last two digits of |t|, zero padded: t = 1234567 gives
    // ".THMB/67/100APPLE___<name>.1234567"; llabs keeps the folder positive when t is negative.
    return media + QString("/DCIM/.THMB/%1/100APPLE___%2.%3").arg(std::llabs(t) % 100, 2, 10, QChar('0')).arg(p.photoName).arg(t);
}

// True when dates never rise along the list; equal neighbours pass (5, 5, 3), a rise fails (3, 5),
// and lists of zero or one record pass.
bool newestFirst(const PhotoList &list)
{
    for (qsizetype i = 1; i < list->size(); ++i) {
        if (list->at(i - 1)->photoDateData < list->at(i)->photoDateData)
            return false;
    }
    return true;
}

// The family selects the release 5/6 or 7/8 paths, while the exact version selects which 7/8
// thumbnail name wins.
struct FamilyCase {
    const char *family;
    const char *version;
};

class LoadPerFamily : public ::testing::TestWithParam<FamilyCase> {};

// Builds a device for the case, loads it once, then checks the category sizes, their order, the
// album keying and every record's thumbnail against the files on the simulated device.
TEST_P(LoadPerFamily, CategoriesAlbumsAndThumbnailsMatchTheDevice)
{
    const FamilyCase c = GetParam();
    TempDir dir;
    DeviceOptions options;
    options.family = c.family;
    options.productVersion = c.version;
    LibraryDescription library = DeviceGenerator::describe(options);
    // An album without photos: releases 7/8 give it no list, 5/6 an empty one.
    library.albums.append(LibraryDescription::makeAlbum(30, 1550, "Empty"));
    // The generator's own album count plus the empty album appended above.
    const int albums = options.albums + 1;
    ASSERT_TRUE(DeviceGenerator::write(options, library, dir.file("device")));
    const QString media = dir.file("device") + "/Media";
    // Every family other than "5" and "6", so "7", "8.0" and "8.3", takes the release 7/8
    // expectations.
    const bool modern = QString(c.family) != "5" && QString(c.family) != "6";

    // Where a release 7/8 device keeps both sizes, the release's own one wins.
    const QString firstChoice = QString(c.version).startsWith("8.1")   ? "3505.JPG"
                                : QString(c.version).startsWith("8.2") ? "5005.JPG"
                                                                       : "5003.JPG";

    // The session opens the written device as a record; the database check confirms the load has
    // something to copy.
    SimulatedDeviceSession session(dir.file("device"));
    ASSERT_TRUE(session.record);
    ASSERT_TRUE(WorkingCopy::deviceHasDatabase(session.record));

    // The thumbnails a release 5/6 device lacks before the load.
    QSet<QString> missingBefore;
    // Builds bare records holding just the fields deviceThumb56 reads; this must run before the
    // load, since the load uploads made thumbnails to exactly these paths and they would then
    // exist.
    for (const FixtureAsset &a : library.assets) {
        PhotoRecord p;
        p.photoKind = a.kind;
        p.photoDateData = int(a.modified);
        p.photoName = a.fileName.value_or(QString());
        p.photoTitle = a.title.value_or(QString());
        if (!modern && !QFileInfo::exists(deviceThumb56(media, p)))
            missingBefore << p.photoName;
    }

    // getAllPhotos runs the whole load; the category getters afterwards answer the lists it
    // filled.
    PhotoLibrary service(session.record);
    const PhotoList all = service.getAllPhotos();
    ASSERT_TRUE(all);
    EXPECT_EQ(service.cameraRollPhotos()->size(), options.cameraRoll);
    EXPECT_EQ(service.photoLibPhotos()->size(), options.library);
    EXPECT_EQ(service.photoStrPhotos()->size(), options.stream);
    EXPECT_EQ(service.myAlbums()->size(), albums);

    // All photos: camera roll, library, stream, the very same records.
    PhotoArray expected = *service.cameraRollPhotos() + *service.photoLibPhotos() + *service.photoStrPhotos();
    ASSERT_EQ(*all, expected);
    // Each category is checked on its own, since the concatenation as a whole need not be ordered.
    for (const PhotoList &list : {service.cameraRollPhotos(), service.photoLibPhotos(), service.photoStrPhotos()})
        EXPECT_TRUE(newestFirst(list));

    // Album lists: keyed by album; releases 7/8 leave empty albums out.
    int withPhotos = 0, withoutPhotos = 0;
    for (const PhotoRecordPtr &album : *service.myAlbums()) {
        // Album lists are keyed by albumZpk, not by position in myAlbums.
        const bool listed = service.myAlbumsPhotos()->contains(album->albumZpk);
        if (album->photoCounts > 0) {
            ++withPhotos;
            ASSERT_TRUE(listed) << album->albumTitle.toStdString();
            EXPECT_EQ(service.myAlbumsPhotos()->value(album->albumZpk)->size(), album->photoCounts);
            EXPECT_TRUE(newestFirst(service.myAlbumsPhotos()->value(album->albumZpk)));
        } else {
            ++withoutPhotos;
            // An empty album has a list only on releases 5/6, and that list must be empty.
            EXPECT_EQ(listed, !modern) << album->albumTitle.toStdString();
            if (listed) {
                EXPECT_TRUE(service.myAlbumsPhotos()->value(album->albumZpk)->isEmpty());
            }
        }
    }
    EXPECT_GT(withPhotos, 0);
    EXPECT_EQ(withoutPhotos, 1);
    // Releases 7/8 key only the albums with photos; releases 5/6 key every album, the empty one
    // included.
    EXPECT_EQ(service.myAlbumsPhotos()->size(), modern ? withPhotos : albums);

    // Every record's thumbnail: a copy of the device's where it has one;
    // on releases 5/6 a made 98 x 98 picture, uploaded, where it had none.
    PhotoArray everything = *all;
    // Album records are checked too, so a photo in an album is checked once per list it appears
    // in.
    for (const PhotoList &list : *service.myAlbumsPhotos())
        everything += *list;
    int copied = 0, made = 0, absent = 0;
    for (const PhotoRecordPtr &p : everything) {
        SCOPED_TRACE(p->photoName.toStdString());
        // On releases 7/8 every record gets a path, but a file exists there only when the device
        // had a thumbnail to copy.
        if (modern) {
            ASSERT_FALSE(p->thumbPath.isEmpty());
            const QString source = deviceThumb78(media, *p, c.version);
            if (source.isEmpty()) {
                EXPECT_FALSE(QFileInfo::exists(p->thumbPath));
                ++absent;
            } else {
                EXPECT_EQ(readAll(p->thumbPath), readAll(source));
                ++copied;
            }
        } else if (!missingBefore.contains(p->photoName)) {
            EXPECT_EQ(readAll(p->thumbPath), readAll(deviceThumb56(media, *p)));
            ++copied;
        } else if (p->photoKind != 0) {
            EXPECT_TRUE(p->thumbPath.isNull());
            ++absent;
        } else {
            ASSERT_FALSE(p->thumbPath.isEmpty());
            EXPECT_EQ(QImageReader(p->thumbPath).size(), QSize(98, 98));
            EXPECT_EQ(readAll(deviceThumb56(media, *p)), readAll(p->thumbPath)); // uploaded
            ++made;
        }
    }
    // Each branch must run at least once, so the generator's fixture has to cover copied, made and
    // absent thumbnails.
    EXPECT_GT(copied, 0);
    if (modern) {
        EXPECT_GT(absent, 0); // the generator leaves some without any
    } else {
        EXPECT_GT(made, 0);
    }

    // The first choice beats the fallback when a folder holds both.
    if (modern && firstChoice != "3505.JPG") {
        const PhotoRecordPtr p = service.cameraRollPhotos()->first();
        const QString folder = media + "/PhotoData/Thumbnails/V2/" + p->photoPath + "/" + p->photoName + "/";
        QDir().mkpath(folder);
        for (const QString &name : {firstChoice, QString("3505.JPG")}) {
            QFile f(folder + name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(name.toUtf8());
        }
        // An empty input list is answered with an empty list and touches nothing.
        const PhotoList again = service.getCameraRollThumbnails(makePhotoList());
        EXPECT_TRUE(again->isEmpty());
        PhotoList one = makePhotoList();
        one->append(p);
        // Re-copying the one record rewrites the file at its existing thumbPath, which is why the
        // same path is read back.
        service.getCameraRollThumbnails(one);
        EXPECT_EQ(readAll(p->thumbPath), firstChoice.toUtf8());
    }
}

// Seven cases, two of them on family "8.0" with different versions to exercise each thumbnail
// choice.
INSTANTIATE_TEST_SUITE_P(Families, LoadPerFamily,
                         ::testing::Values(FamilyCase{"5", "5.1.1"}, FamilyCase{"6", "6.1.3"},
                                           FamilyCase{"7", "7.1.2"}, FamilyCase{"8.0", "8.1.2"},
                                           FamilyCase{"8.0", "8.2"}, FamilyCase{"8.0", "8.4.1"},
                                           FamilyCase{"8.3", "8.3"}),
                         [](const auto &info) {
                             // Test names come from the version, e.g. "8.1.2" becomes "iOS8_1_2".
                             return QString(info.param.version).replace('.', '_').prepend("iOS").toStdString();
                         });

// ---- Release 5/6 thumbnails made from the full-size picture ---------------

class MadeThumbnails : public ::testing::Test {
protected:
    // A device of the family whose every picture lacks a device thumbnail.
    void make(const QString &family, qint64 freeBytes = 8LL << 30)
    {
        // make may run more than once per test; each call rewrites the same device folder and
        // replaces library.
        options.family = family;
        options.missingThumbnailEvery = 1;
        // The default is 8LL << 30 = 8589934592 bytes, enough for every upload; callers pass a
        // small value to force the no-space path.
        options.freeBytes = freeBytes;
        library = DeviceGenerator::describe(options);
        ASSERT_TRUE(DeviceGenerator::write(options, library, dir.file("device")));
    }
    // The device's media root, derived from dir each time rather than stored.
    QString media() const { return dir.file("device") + "/Media"; }
    // The first camera-roll still picture with the orientation.
    const FixtureAsset *picture(int orientation) const
    {
        // Answers a pointer into library.assets, so it goes stale when make() rebuilds library.
        for (const FixtureAsset &a : library.assets) {
            if (a.kind == 0 && a.directory == "DCIM/100APPLE" && a.orientation == orientation)
                return &a;
        }
        return nullptr;
    }
    // Replaces the picture's file (and drops its edited version), loads
    // the device and answers the picture's thumbnail (read while the device
    // is there: its folder goes with it).
    QImage thumbnailOf(const FixtureAsset &a, const QImage &picture, QString *file)
    {
        *file = media() + "/" + *a.directory + "/" + *a.fileName;
        // Saved as JPEG at quality 95; a failed save answers a null image so the caller's size
        // check fails.
        if (!picture.save(*file, "JPEG", 95))
            return {};
        QFile::remove(media() + "/PhotoData/Metadata/" + *a.directory + "/" + *a.fileName);
        // The session and service live only inside this call, so the thumbnail is decoded into a
        // QImage before they go.
        SimulatedDeviceSession session(dir.file("device"));
        if (!session.record)
            return {};
        PhotoLibrary service(session.record);
        if (!service.getAllPhotos())
            return {};
        for (const PhotoRecordPtr &q : *service.cameraRollPhotos()) {
            if (q->photoName == *a.fileName)
                return QImage(q->thumbPath);
        }
        return {};
    }
    // Shared by make, picture and thumbnailOf; the TempDir keeps the device folder alive for the
    // whole test.
    TempDir dir;
    DeviceOptions options;
    LibraryDescription library;
};

// Left half red, right half blue: the turn shows where red ends up.
QImage halves(int w, int h)
{
    // Filled blue first, then the left columns painted red: for w = 200, columns 0 to 99 are red
    // and 100 to 199 blue.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::blue);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w / 2; ++x)
            image.setPixel(x, y, qRgb(255, 0, 0));
    return image;
}

// Loose thresholds leave room for the colour shifts of JPEG encoding and scaling.
bool reddish(QRgb c) { return qRed(c) > 200 && qBlue(c) < 60; }
bool bluish(QRgb c) { return qBlue(c) > 200 && qRed(c) < 60; }

TEST_F(MadeThumbnails, OrientationTurnsThePictureAndReleaseSixTurnsItThreeTimes)
{
    // Where red lands in the 98 x 98 thumbnail for orientation 6: family 5
    // turns 90 degrees clockwise (red on top), family 6 270 (red below).
    for (const char *family : {"5", "6"}) {
        SCOPED_TRACE(family);
        make(family);
        // Orientation 6 is the case where families 5 and 6 turn the picture differently.
        const FixtureAsset *a = picture(6);
        ASSERT_TRUE(a);
        QString file;
        // A 200 x 100 picture, wider than tall, so after a quarter turn its red half lies across
        // the top or bottom.
        const QImage thumb(thumbnailOf(*a, halves(200, 100), &file));
        ASSERT_EQ(thumb.size(), QSize(98, 98));
        const bool five = QString(family) == "5";
        // Column 49 is the middle; rows 10 and 88 sit well inside the top and bottom halves of the
        // 98-pixel square.
        EXPECT_TRUE(reddish(thumb.pixel(49, five ? 10 : 88)));
        EXPECT_TRUE(bluish(thumb.pixel(49, five ? 88 : 10)));
    }
}

TEST_F(MadeThumbnails, ReducedDecodingGivesTheSameThumbnail)
{
    // A detailed 1600 x 1200 picture, decoded at a quarter by the JPEG
    // decoder, against the thumbnail made from the full decode and encoded
    // the same way (the checker pattern lives mostly in the colour channels,
    // which the JPEG encoding of the 98 x 98 result itself blurs).
    QImage big(1600, 1200, QImage::Format_RGB32);
    // Red and green run as gradients while blue is a 40-pixel checker, e.g. pixel (800, 600) has
    // red 127, green 127 and blue 255 because 20 + 15 is odd.
    for (int y = 0; y < big.height(); ++y)
        for (int x = 0; x < big.width(); ++x)
            big.setPixel(x, y, qRgb((x * 255) / 1600, (y * 255) / 1200, ((x / 40 + y / 40) % 2) * 255));
    make("5");
    const FixtureAsset *a = picture(1);
    ASSERT_TRUE(a);
    // An orientation of 1 makes the reference need no turn.
    ASSERT_EQ(a->orientation, 1) << "the fixture picture must not be turned";
    QString file;
    const QImage made(thumbnailOf(*a, big, &file));
    const QString referencePath = dir.file("reference.jpg");
    // The reference is made from the saved file read back, so both sides start from the same JPEG,
    // then cropped to 1200 x 1200, drawn at 98 x 98 and saved at the loader's quality.
    ASSERT_TRUE(ImageOperations::drawnInto(ImageOperations::cropFor(QImage(file), 1200, 1200, "H"), 98, 98)
                    .save(referencePath, "JPEG", LegacyThumbnail::kJpegQuality));
    const QImage reference(referencePath);
    ASSERT_EQ(made.size(), reference.size());
    double total = 0;
    // Sums absolute differences over all 98 * 98 * 3 = 28812 channel samples; the mean must stay
    // under 3.
    for (int y = 0; y < 98; ++y)
        for (int x = 0; x < 98; ++x) {
            const QRgb m = made.pixel(x, y), r = reference.pixel(x, y);
            total += std::abs(qRed(m) - qRed(r)) + std::abs(qGreen(m) - qGreen(r)) + std::abs(qBlue(m) - qBlue(r));
        }
    EXPECT_LT(total / (98.0 * 98.0 * 3.0), 3.0); // mean difference per channel
}

TEST_F(MadeThumbnails, APictureThatIsNoRasterImageGetsNoThumbnailAndNothingIsUploaded)
{
    // A "JPEG" that is really SVG, drawing a file of this computer: decoding
    // it would show (and upload to the device) what that file holds.
    make("5");
    // A red PNG the SVG links to; a thumbnail drawn from it would show red.
    const QString secret = dir.file("secret.png");
    QImage red(64, 64, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(secret, "PNG"));
    const FixtureAsset *a = picture(1);
    ASSERT_TRUE(a);
    // The camera-roll picture's file is overwritten with SVG text while keeping its JPEG name.
    const QString file = media() + "/" + *a->directory + "/" + *a->fileName;
    QFile svg(file);
    ASSERT_TRUE(svg.open(QIODevice::WriteOnly | QIODevice::Truncate));
    svg.write(QString("<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
                      "width='640' height='480'><image width='640' height='480' xlink:href='file://%1'/></svg>")
                  .arg(secret)
                  .toUtf8());
    svg.close();
    // The metadata copy is removed so the device has no thumbnail for this picture and the loader
    // has to make one.
    QFile::remove(media() + "/PhotoData/Metadata/" + *a->directory + "/" + *a->fileName);

    SimulatedDeviceSession session(dir.file("device"));
    ASSERT_TRUE(session.record);
    PhotoLibrary service(session.record);
    ASSERT_TRUE(service.getAllPhotos());
    bool seen = false;
    // Only the replaced picture is checked, and the seen flag proves it was listed at all.
    for (const PhotoRecordPtr &q : *service.cameraRollPhotos()) {
        if (q->photoName != *a->fileName)
            continue;
        seen = true;
        // No thumbnail path is given and nothing appears at the device's timestamp path.
        EXPECT_TRUE(q->thumbPath.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(deviceThumb56(media(), *q)));
    }
    EXPECT_TRUE(seen);
}

TEST_F(MadeThumbnails, AFullDeviceKeepsTheThumbnailLocal)
{
    // 1000 free bytes, below any thumbnail's size, so every upload is refused.
    make("5", 1000); // less than any thumbnail's size
    SimulatedDeviceSession session(dir.file("device"));
    ASSERT_TRUE(session.record);
    // The log capture starts before the service so the load's warnings are counted.
    LogLines log;
    PhotoLibrary service(session.record);
    ASSERT_TRUE(service.getAllPhotos());
    int made = 0;
    for (const PhotoRecordPtr &p : *service.cameraRollPhotos()) {
        if (p->photoKind != 0)
            continue;
        // The made thumbnail still exists locally even though the upload was refused.
        ASSERT_TRUE(QFileInfo::exists(p->thumbPath)) << p->photoName.toStdString();
        EXPECT_FALSE(QFileInfo::exists(deviceThumb56(media(), *p)));
        ++made;
    }
    EXPECT_GT(made, 0);
    // At least one space warning per made thumbnail; more are allowed.
    EXPECT_GE(log.count("Device space not sufficient!"), made);
}

// ---- Hostile and missing names ------------------------------------------

TEST(PhotoDataNames, HostileNamesGetNoLocalFileAndStayListed)
{
    // One release 5/6 family and one release 7/8 family, since their thumbnail paths differ.
    for (const char *family : {"6", "8.3"}) {
        SCOPED_TRACE(family);
        TempDir dir;
        DeviceOptions options;
        options.family = family;
        LibraryDescription library = DeviceGenerator::describe(options);
        // Two camera-roll pictures with names that would leave the folder.
        int changed = 0;
        for (FixtureAsset &a : library.assets) {
            if (a.directory == "DCIM/100APPLE" && a.kind == 0 && changed < 2)
                a.fileName = changed++ == 0 ? "../../../escaped.JPG" : "sub/dir.JPG";
        }
        ASSERT_TRUE(DeviceGenerator::write(options, library, dir.file("device")));
        SimulatedDeviceSession session(dir.file("device"));
        ASSERT_TRUE(session.record);
        PhotoLibrary service(session.record);
        ASSERT_TRUE(service.getAllPhotos());
        // Renamed pictures remain in the camera roll; only their thumbnails are withheld.
        EXPECT_EQ(service.cameraRollPhotos()->size(), options.cameraRoll); // still listed
        const QString tmp = WorkingCopy::folder(session.record);
        for (const PhotoRecordPtr &p : *service.cameraRollPhotos()) {
            // Checks only the renamed records, found by the '/' in their names.
            if (!p->photoName.contains('/'))
                continue;
            // Family 6 leaves the path null; family 8.3 may set a path, but no file may exist
            // there.
            if (QString(family) == "6")
                EXPECT_TRUE(p->thumbPath.isNull());
            else
                EXPECT_FALSE(QFileInfo::exists(p->thumbPath));
        }
        // Nothing appeared beside or above the temporary folder.
        const QString support = AppFolders::supportPath();
        // Scans the support folder and its two parents for any file name containing "escaped".
        for (const QString &place : {support, QFileInfo(support).path(), QFileInfo(QFileInfo(support).path()).path()}) {
            for (const QString &entry : QDir(place).entryList(QDir::Files))
                EXPECT_FALSE(entry.contains("escaped")) << place.toStdString();
        }
        // The subfolder name must not have been created inside the working copy folder.
        EXPECT_FALSE(QFileInfo::exists(tmp + "/sub"));
    }
}

TEST(PhotoDataNames, APictureNamedLikeTheWorkingCopyLeavesItAlone)
{
    // Release 5 makes the thumbnails of every album's pictures between the
    // album queries; a picture of the first album called "Photos.sqlite"
    // must not replace the database the later queries read.
    TempDir dir;
    DeviceOptions options;
    options.family = "5";
    options.missingThumbnailEvery = 1; // every thumbnail is made
    LibraryDescription library = DeviceGenerator::describe(options);
    // Counts members per album key from the fixture, to compare with the loaded album lists later.
    QMap<int, int> members;
    bool renamed = false;
    for (FixtureAsset &a : library.assets) {
        for (int key : a.albums)
            ++members[key];
        // Only the first kind 0 picture in album 10 is renamed to the database file name.
        if (!renamed && a.kind == 0 && a.albums.contains(10)) {
            a.fileName = "Photos.sqlite";
            renamed = true;
        }
    }
    ASSERT_TRUE(renamed);
    // Album 11 must have members, so at least one album query runs after album 10's thumbnails are
    // made.
    ASSERT_GT(members.value(11), 0);
    ASSERT_TRUE(DeviceGenerator::write(options, library, dir.file("device")));
    SimulatedDeviceSession session(dir.file("device"));
    ASSERT_TRUE(session.record);
    PhotoLibrary service(session.record);
    ASSERT_TRUE(service.getAllPhotos());
    // Each album's list size must match the fixture's membership count, which would not hold if
    // the later queries had read a replaced database.
    for (const PhotoRecordPtr &album : *service.myAlbums())
        EXPECT_EQ(service.myAlbumsPhotos()->value(album->albumZpk)->size(), members.value(album->albumZpk))
            << album->albumTitle.toStdString();
    // The full-size copies are gone once their thumbnails are made.
    const QString work = WorkingCopy::folder(session.record);
    // No "fullsize-*" entry may remain in the working copy folder after the load.
    EXPECT_TRUE(QDir(work).entryList({"fullsize-*"}, QDir::AllEntries).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(work + "/IMG_0001.JPG"));
}

// Each record keeps the thumbnail of its own picture, also where UUIDs do not
// tell pictures apart: none at all, or one UUID on several pictures.
struct UuidCase {
    const char *name;
    const char *family;
    bool shareFirst; // false: clear the UUIDs
};

class PhotoDataUuids : public ::testing::TestWithParam<UuidCase> {};

TEST_P(PhotoDataUuids, EveryRecordKeepsItsOwnThumbnail)
{
    const UuidCase c = GetParam();
    TempDir dir;
    DeviceOptions options;
    options.family = c.family;
    // Set explicitly so the run does not depend on the generator's default for missing thumbnails.
    options.missingThumbnailEvery = 0;
    LibraryDescription library = DeviceGenerator::describe(options);
    QByteArray shared;
    int changed = 0;
    for (FixtureAsset &a : library.assets) {
        // Changes only the first three kind 0 pictures in DCIM/100APPLE.
        if (a.directory != "DCIM/100APPLE" || a.kind != 0 || changed == 3)
            continue;
        // Either every UUID is cleared, or the first picture's UUID is copied onto the next two.
        if (!c.shareFirst)
            a.uuid.clear();
        else if (shared.isEmpty())
            shared = a.uuid;
        else
            a.uuid = shared;
        ++changed;
    }
    ASSERT_EQ(changed, 3);
    ASSERT_TRUE(DeviceGenerator::write(options, library, dir.file("device")));
    SimulatedDeviceSession session(dir.file("device"));
    ASSERT_TRUE(session.record);
    PhotoLibrary service(session.record);
    ASSERT_TRUE(service.getAllPhotos());
    const QString media = dir.file("device") + "/Media";
    // The version the device reports drives deviceThumb78's choice, as it does for the loader.
    const QString version = session.record->deviceInfo()->productVersion();
    QSet<QString> paths;
    for (const PhotoRecordPtr &p : *service.cameraRollPhotos()) {
        paths << p->thumbPath;
        // Families starting with "8" and family "7" use the release 7/8 names; the rest use the
        // timestamp or THM path.
        const QString own = QString(c.family).startsWith('8') || QString(c.family) == "7"
                                ? deviceThumb78(media, *p, version)
                                : deviceThumb56(media, *p);
        if (!own.isEmpty() && QFileInfo::exists(own)) {
            EXPECT_EQ(readAll(p->thumbPath), readAll(own)) << p->photoName.toStdString();
        }
    }
    // Distinct paths must equal the record count, so no two records share a thumbnail file.
    EXPECT_EQ(paths.size(), service.cameraRollPhotos()->size());
}

// Test names come from the case's name field.
INSTANTIATE_TEST_SUITE_P(Names, PhotoDataUuids,
                         ::testing::Values(UuidCase{"NoUuid83", "8.3", false}, UuidCase{"SharedUuid83", "8.3", true},
                                           UuidCase{"SharedUuid7", "7", true}, UuidCase{"SharedUuid6", "6", true}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- Departure during the load, locked and unsupported devices ------------

TEST(PhotoDataDevice, ADeviceLeavingDuringTheLoadEndsItWithoutARecord)
{
    TempDir dir;
    DeviceOptions options;
    options.family = "7";
    options.cameraRoll = 30;
    ASSERT_TRUE(DeviceGenerator::write(options, dir.file("device")));
    SimulatedDeviceSession session(dir.file("device"));
    ASSERT_TRUE(session.record);
    // The device leaves after the database and a few thumbnails.
    qint64 database = 0;
    // Sums the sizes of the database and its two journals; a missing file contributes 0.
    for (const char *suffix : {"", "-wal", "-shm"})
        database += QFileInfo(dir.file("device") + "/Media/PhotoData/Photos.sqlite" + suffix).size();
    // The device detaches 3000 bytes after the database bytes, so the departure falls while the
    // thumbnails are being copied.
    session.device->faults()->detachAfterBytes = database + 3000;

    PhotoList all;
    std::shared_ptr<PhotoLibrary> service;
    std::atomic<bool> done{false};
    // The load runs on its own thread while this thread waits in spinUntil, for up to 60000 ms.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        service = std::make_shared<PhotoLibrary>(session.record);
        all = service->getAllPhotos();
        done = true;
    }));
    worker->start();
    ASSERT_TRUE(spinUntil([&] { return done.load(); }, 60000));
    worker->wait();
    // The departure removes the device's folder, working copy included, at
    // a moment the load does not control: the load either keeps what the
    // copy of the database had, or fails with a reason; never an empty
    // library.
    if (all) {
        // A kept load still lists all 30 camera-roll photos from the copied database.
        EXPECT_EQ(service->cameraRollPhotos()->size(), 30);
        int present = 0;
        for (const PhotoRecordPtr &p : *all)
            present += QFileInfo::exists(p->thumbPath) ? 1 : 0;
        // At least one thumbnail file must be missing, since the device left during the thumbnail
        // copying.
        EXPECT_LT(present, all->size());
    } else {
        EXPECT_FALSE(service->loadError().isEmpty());
    }
    // After the departure the registry drops the record and its database is no longer reported.
    ASSERT_TRUE(spinUntil([&] { return session.departed; }));
    EXPECT_FALSE(DeviceRegistry::singleton().hasRecord(session.key));
    EXPECT_FALSE(WorkingCopy::deviceHasDatabase(session.record));
}

TEST(PhotoDataDevice, WorkingCopyIsReplacedWholeAndStaleJournalsGo)
{
    TempDir dir;
    DeviceOptions options;
    ASSERT_TRUE(DeviceGenerator::write(options, dir.file("device")));
    // The device keeps no -wal, so after the refresh the copy must have none either.
    QFile::remove(dir.file("device") + "/Media/PhotoData/Photos.sqlite-wal");
    SimulatedDeviceSession session(dir.file("device"));
    ASSERT_TRUE(session.record);
    const QString local = WorkingCopy::folder(session.record) + "/Photos.sqlite";
    {
        QFile stale(local + "-wal");
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("stale journal");
    }
    EXPECT_FALSE(WorkingCopy::deviceHasDatabase(session.record));
    // refresh answers the local database path and copies the device's database byte for byte.
    EXPECT_EQ(WorkingCopy::refresh(session.record), local);
    EXPECT_EQ(readAll(local), readAll(dir.file("device") + "/Media/PhotoData/Photos.sqlite"));
    // The -shm is present after the copy, while the stale -wal is gone.
    EXPECT_TRUE(QFileInfo::exists(local + "-shm"));
    EXPECT_FALSE(QFileInfo::exists(local + "-wal"));
}

TEST(PhotoDataDevice, UnsupportedReleaseLogsTheVersionAndLeavesListsNull)
{
    TempDir dir;
    DeviceOptions options;
    options.family = "5";
    // Family 5 files reporting version 4.3.5, a release the loader does not support.
    options.productVersion = "4.3.5";
    ASSERT_TRUE(DeviceGenerator::write(options, dir.file("device")));
    SimulatedDeviceSession session(dir.file("device"));
    ASSERT_TRUE(session.record);
    LogLines log;
    PhotoLibrary service(session.record);
    EXPECT_FALSE(service.getAllPhotos());
    // The version is logged five times: once for each of the four queries and once for the load.
    EXPECT_EQ(log.count("Device Version:4.3.5"), 5); // four queries and the load
    EXPECT_FALSE(service.cameraRollPhotos());
    EXPECT_FALSE(service.photoLibPhotos());
    EXPECT_FALSE(service.myAlbums());
    // allPhotos answers an empty list, whereas the category lists stay null.
    EXPECT_TRUE(service.allPhotos()->isEmpty());
}

} // namespace

// ---- A library that cannot be read ------------------------------------------

namespace {

// Replaces the device's database with bytes that are no database, beside
// empty journal files (so the device still reports its database).
void spoilDatabase(const QString &device)
{
    // Only the main file gets 8192 'x' bytes; both journals are truncated to empty, and they must
    // still exist so the device keeps reporting a database.
    const QString db = device + "/Media/PhotoData/Photos.sqlite";
    for (const char *suffix : {"", "-wal", "-shm"}) {
        QFile f(db + suffix);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        if (*suffix == 0)
            f.write(QByteArray(8192, 'x'));
    }
}

TEST(PhotoDataUnreadable, TheLoadFailsWithAReasonWhileQueriesAnswerEmptyLists)
{
    TempDir dir;
    DeviceOptions options;
    options.family = "6";
    ASSERT_TRUE(DeviceGenerator::write(options, dir.file("device")));
    spoilDatabase(dir.file("device"));
    SimulatedDeviceSession session(dir.file("device"));
    ASSERT_TRUE(session.record);
    LogLines log;
    PhotoLibrary service(session.record);
    // Construction copies the database, which works because the bytes are there, so no error is
    // set yet.
    EXPECT_TRUE(service.loadError().isEmpty()) << "the copy itself worked";
    // Reading fails, and the load answers null rather than an empty list.
    EXPECT_EQ(service.getAllPhotos(), nullptr);
    EXPECT_TRUE(service.loadError().startsWith("the photo library could not be read: "))
        << service.loadError().toStdString();
    EXPECT_TRUE(service.loadError().contains("not a database")) << service.loadError().toStdString();
    EXPECT_FALSE(service.cameraRollPhotos()) << "nothing is shown as loaded";
    EXPECT_TRUE(service.allPhotos()->isEmpty());
    // The same reason text goes to the error log.
    EXPECT_TRUE(log.errors().contains(service.loadError()));
    // The get* queries still answer non-null empty lists after the failed load.
    for (const PhotoList &list : {service.getCameraRollPhotos(), service.getMyAlbums(), service.getPhotoLibPhotos()}) {
        ASSERT_TRUE(list);
        EXPECT_TRUE(list->isEmpty());
    }
}

TEST(PhotoDataUnreadable, AFailedCopyIsReportedAndLeavesNoWorkingCopy)
{
    TempDir dir;
    DeviceOptions options;
    options.family = "8.3";
    ASSERT_TRUE(DeviceGenerator::write(options, dir.file("device")));
    SimulatedDeviceSession session(dir.file("device"));
    ASSERT_TRUE(session.record);
    const QString local = WorkingCopy::folder(session.record) + "/Photos.sqlite";

    // Every read from the device fails from here on.
    session.device->faults()->failReads = true;
    QString error;
    // refresh still answers the local path; the failure shows only in the error text.
    EXPECT_EQ(WorkingCopy::refresh(session.record, &error), local);
    EXPECT_TRUE(error.startsWith("copying /PhotoData/Photos.sqlite from the device failed")) << error.toStdString();
    // No partial database or journals remain after the failed copy.
    for (const char *suffix : {"", "-wal", "-shm"})
        EXPECT_FALSE(QFileInfo::exists(local + suffix)) << suffix;
    {
        LogLines log;
        PhotoLibrary service(session.record);
        // The constructor logs the copy failure, and the load then reports the copy reason.
        EXPECT_TRUE(log.contains("taken photo database error"));
        EXPECT_EQ(service.getAllPhotos(), nullptr);
        EXPECT_TRUE(service.loadError().contains("copying /PhotoData/Photos.sqlite")) << service.loadError().toStdString();
        EXPECT_FALSE(QFileInfo::exists(local)) << "reading a missing copy must not create it";
    }

    session.device->faults()->failReads = false;
    // With reads working again but the database removed, refresh reports that the device has none
    // and leaves no -wal behind.
    QFile::remove(dir.file("device") + "/Media/PhotoData/Photos.sqlite");
    WorkingCopy::refresh(session.record, &error);
    EXPECT_EQ(error, "the device has no photo database");
    EXPECT_FALSE(QFileInfo::exists(local + "-wal"));
}

TEST(PhotoDataUnreadable, UpdatesThatCannotReadTheLibraryLeaveTheListsShown)
{
    TempDir dir;
    DeviceOptions options;
    options.family = "8.3";
    ASSERT_TRUE(DeviceGenerator::write(options, dir.file("device")));
    SimulatedDeviceSession session(dir.file("device"));
    ASSERT_TRUE(session.record);
    PhotoLibrary service(session.record);
    ASSERT_TRUE(service.getAllPhotos());
    ASSERT_TRUE(service.loadError().isEmpty()) << service.loadError().toStdString();
    // Six sizes, captured as one list, so a single comparison shows whether any list changed.
    auto sizes = [&] {
        return QList<qsizetype>{service.cameraRollPhotos()->size(), service.photoLibPhotos()->size(),
                                service.photoStrPhotos()->size(), service.myAlbums()->size(),
                                service.myAlbumsPhotos()->size(), service.allPhotos()->size()};
    };
    const QList<qsizetype> before = sizes();
    ASSERT_GT(before[0], 0);

    spoilDatabase(dir.file("device"));
    using Kind = PhotoLibrary::RefreshKind;
    // Each kind of refresh against the spoiled database leaves every list as it was but sets a
    // load error.
    for (Kind kind : {Kind::Library, Kind::Stream, Kind::CameraRoll, Kind::Albums, Kind::Everything}) {
        SCOPED_TRACE(static_cast<unsigned>(kind));
        service.refresh(kind, 0);
        EXPECT_EQ(sizes(), before);
        EXPECT_FALSE(service.loadError().isEmpty());
    }
    // An import with an empty list must also leave the lists unchanged.
    service.importChangePhotoData({}, "albumImport");
    EXPECT_EQ(sizes(), before);
    // With device reads failing, a refresh reports the copy failure, and the lists stay as shown.
    session.device->faults()->failReads = true;
    service.refresh(PhotoLibrary::RefreshKind::CameraRoll, 0);
    EXPECT_EQ(sizes(), before);
    EXPECT_TRUE(service.loadError().contains("copying")) << service.loadError().toStdString();
}

} // namespace
