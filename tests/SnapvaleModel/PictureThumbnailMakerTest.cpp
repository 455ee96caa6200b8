// Pictures of a release 7/8 device that keeps no display thumbnail of them
// get one made from the picture on the loader's threads, cached in the
// session folder; a picture that does not decode ends as "no picture".

#include "DeviceGenerator.h"
#include "LogLines.h"
#include "WorkingCopy.h"
#include "LegacyThumbnail.h"
#include "PhotoLibrary.h"
#include "PictureThumbnailMaker.h"
#include "RasterPictureReader.h"
#include "SimulatedDeviceSession.h"
#include "TempDir.h"
#include "ThumbnailLoader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <memory>

namespace {

// One load of the device with its own loader, every record's thumbnail
// asked for and waited for.
struct LoadedDevice {
    std::shared_ptr<PhotoLibrary> service;
    std::unique_ptr<ThumbnailLoader> loader;
    PhotoArray records;
    QHash<const PhotoRecord *, bool> delivered; // record -> available

    explicit LoadedDevice(const DeviceRecordPtr &record, const std::function<void(PhotoRecord &)> &change = {})
    {
        service = std::make_shared<PhotoLibrary>(record);
        service->setDeferThumbnails(true);
        if (!service->getAllPhotos())
            return;
        records = *service->allPhotos();
        for (const PhotoList &album : *service->myAlbumsPhotos())
            records += *album;
        if (change)
            for (const PhotoRecordPtr &p : records)
                change(*p);
        const auto s = service;
        loader = std::make_unique<ThumbnailLoader>([s](const PhotoRecord &p) { return s->thumbnailLocalPath(p); },
                                                   [s] { return s->makeThumbnailFetcher(); });
        QObject::connect(loader.get(), &ThumbnailLoader::thumbnailReady,
                         [this](const PhotoRecordPtr &p, bool available) { delivered.insert(p.get(), available); });
        for (const PhotoRecordPtr &p : records)
            loader->request(p);
        spinUntil([this] { return loader->pendingCount() == 0; }, 60000);
    }
};

class MadeDisplayThumbnails : public ::testing::Test {
protected:
    void SetUp() override
    {
        DeviceOptions o;
        o.family = "8.3";
        o.cameraRoll = 12;
        o.library = 6;
        o.stream = 4;
        o.albums = 2;
        o.missingThumbnailEvery = 3;
        o.pictureSize = QSize(1200, 900); // large enough for a reduced decode
        ASSERT_TRUE(DeviceGenerator::write(o, dir.file("device")));
    }
    QString media() const { return dir.file("device") + "/Media"; }
    QString pictureFile(const PhotoRecord &p, bool edited = false) const
    {
        return media() + (edited ? "/PhotoData/Metadata/" : "/") + p.photoPath + "/" + p.photoName;
    }
    bool hasDeviceThumbnail(const PhotoRecord &p) const
    {
        const QString folder = media() + "/PhotoData/Thumbnails/V2/" + p.photoPath + "/" + p.photoName + "/";
        return QFileInfo::exists(folder + "5003.JPG") || QFileInfo::exists(folder + "3505.JPG");
    }
    // The file the user sees: the edited version when there is one.
    QString shownFile(const PhotoRecord &p) const
    {
        return QFileInfo::exists(pictureFile(p, true)) ? pictureFile(p, true) : pictureFile(p);
    }
    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    TempDir dir;
};

// The size a made thumbnail of `file` has: turned upright by the record's
// orientation, at most PictureThumbnailMaker::kLongSide on its longer side.
QSize uprightFitted(const QString &file, int orientation)
{
    QSize size = RasterPictureReader(file).size();
    if (orientation == 6 || orientation == 8)
        size.transpose();
    const int side = PictureThumbnailMaker::kLongSide;
    return size.width() > side || size.height() > side ? size.scaled(side, side, Qt::KeepAspectRatio) : size;
}

} // namespace

TEST_F(MadeDisplayThumbnails, EveryPictureEndsWithAnImageAndOneThatDoesNotDecodeAsNoPicture)
{
    // One picture without a device thumbnail does not decode.
    PhotoRecordPtr broken;
    {
        SimulatedDeviceSession probe(dir.file("device"));
        ASSERT_TRUE(probe.record);
        PhotoLibrary service(probe.record);
        ASSERT_TRUE(service.getAllPhotos());
        for (const PhotoRecordPtr &p : *service.allPhotos())
            if (!broken && p->photoKind == 0 && !hasDeviceThumbnail(*p))
                broken = p;
    }
    ASSERT_TRUE(broken);
    write(pictureFile(*broken), "\xFF\xD8\xFF not a picture after all");
    QFile::remove(pictureFile(*broken, true));

    SimulatedDeviceSession device(dir.file("device"));
    ASSERT_TRUE(device.record);
    LogLines log;
    LoadedDevice load(device.record);
    ASSERT_TRUE(load.loader);
    ASSERT_GT(load.records.size(), 20);

    int made = 0, videosWithout = 0;
    for (const PhotoRecordPtr &p : load.records) {
        SCOPED_TRACE(p->photoName.toStdString());
        const bool deviceHas = hasDeviceThumbnail(*p);
        const bool isBroken = p->photoPath == broken->photoPath && p->photoName == broken->photoName;
        ASSERT_TRUE(load.delivered.contains(p.get()));
        if (isBroken || (p->photoKind != 0 && !deviceHas)) {
            EXPECT_EQ(load.loader->state(p), ThumbnailState::Missing);
            EXPECT_FALSE(load.delivered.value(p.get()));
            videosWithout += p->photoKind != 0;
            continue;
        }
        EXPECT_EQ(load.loader->state(p), ThumbnailState::Ready);
        EXPECT_TRUE(load.delivered.value(p.get()));
        const QImage image = load.loader->image(p);
        ASSERT_FALSE(image.isNull());
        if (!deviceHas) {
            ++made;
            // Upright, reduced, and the record names its local file.
            const QSize want = uprightFitted(shownFile(*p), p->photoOrientation);
            EXPECT_NEAR(image.width(), want.width(), 1);
            EXPECT_NEAR(image.height(), want.height(), 1);
            EXPECT_TRUE(QFileInfo(p->thumbPath).isFile());
            EXPECT_TRUE(p->thumbPath.startsWith(WorkingCopy::folder(device.record)));
        }
    }
    EXPECT_GT(made, 4);
    EXPECT_EQ(log.lines().filter("does not decode").size(), 1);

    // The next loader neither reads the broken picture again nor logs it.
    LoadedDevice again(device.record);
    ASSERT_TRUE(again.loader);
    for (const PhotoRecordPtr &p : again.records)
        if (p->photoPath == broken->photoPath && p->photoName == broken->photoName) {
            EXPECT_EQ(again.loader->state(p), ThumbnailState::Missing);
        }
    EXPECT_EQ(log.lines().filter("does not decode").size(), 1);
}

TEST_F(MadeDisplayThumbnails, ASecondLoaderReusesTheCacheAndAChangedPictureIsMadeAgain)
{
    SimulatedDeviceSession device(dir.file("device"));
    ASSERT_TRUE(device.record);
    PhotoArray madeOnes;
    {
        LoadedDevice first(device.record);
        ASSERT_TRUE(first.loader);
        for (const PhotoRecordPtr &p : first.records)
            if (p->photoKind == 0 && !hasDeviceThumbnail(*p) && first.loader->state(p) == ThumbnailState::Ready)
                madeOnes << p;
    }
    ASSERT_GT(madeOnes.size(), 4);

    // The pictures leave the device: only the cache can give their thumbnails.
    const PhotoRecordPtr changed = madeOnes.first();
    for (const PhotoRecordPtr &p : madeOnes) {
        QFile::remove(pictureFile(*p));
        QFile::remove(pictureFile(*p, true));
    }
    LoadedDevice second(device.record);
    ASSERT_TRUE(second.loader);
    int reused = 0;
    for (const PhotoRecordPtr &p : second.records)
        if (p->photoKind == 0 && !hasDeviceThumbnail(*p))
            reused += second.loader->state(p) == ThumbnailState::Ready;
    EXPECT_GE(reused, madeOnes.size());

    // One picture is edited on the device: a new file and a new modification
    // date in the database. Its old thumbnail must not be shown.
    QImage red(1200, 900, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(pictureFile(*changed), "JPEG", 90));
    const auto edit = [&](PhotoRecord &p) {
        if (p.photoPath == changed->photoPath && p.photoName == changed->photoName)
            p.photoDateData += 60;
    };
    LoadedDevice third(device.record, edit);
    ASSERT_TRUE(third.loader);
    int seen = 0;
    for (const PhotoRecordPtr &p : third.records) {
        if (p->photoPath != changed->photoPath || p->photoName != changed->photoName)
            continue;
        ++seen;
        const QImage image = third.loader->image(p);
        ASSERT_FALSE(image.isNull());
        const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2);
        EXPECT_GT(centre.red(), 200);
        EXPECT_LT(centre.green(), 60);
    }
    EXPECT_GT(seen, 0);

    // Whatever the database says changed gives the picture a new cache file.
    PhotoRecord base = *changed;
    const QString folder = PictureThumbnailMaker::cacheFolderIn(dir.path());
    const QString path = PictureThumbnailMaker::cachePathOf(base, folder);
    for (const auto &alter : std::initializer_list<void (*)(PhotoRecord &)>{
             [](PhotoRecord &p) { p.photoSize += 1; }, [](PhotoRecord &p) { p.photoDateData += 1; },
             [](PhotoRecord &p) { p.photoOrientation = p.photoOrientation == 6 ? 8 : 6; }, [](PhotoRecord &p) { p.photoZpk += 1; }}) {
        PhotoRecord other = base;
        alter(other);
        EXPECT_NE(PictureThumbnailMaker::cachePathOf(other, folder).toStdString(), path.toStdString());
    }
}
