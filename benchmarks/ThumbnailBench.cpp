// The display thumbnail made from a picture that the device keeps no
// thumbnail of. First the decode alone: a 12-megapixel (4000 x 3000) camera
// JPEG made into a 276-pixel thumbnail the way the loader makes it (the JPEG
// decoder reduces by 1/8 while decoding) against a full-size decode scaled
// down, with the pixel memory each decode holds. Then the whole path on a
// simulated release-8.3 device that keeps no display thumbnails, behind the
// USB 2 link model: the picture copied, decoded reduced and cached, per
// picture, through the session's loader; and the same pictures again from a
// second loader, which finds them in the cache.
//
//   bench_thumbnails [--runs N] [--pictures N]

#include "BenchUtil.h"
#include "DeviceBackends.h"
#include "DeviceEvents.h"
#include "DeviceGenerator.h"
#include "PhotoLibrary.h"
#include "DeviceRegistry.h"
#include "PictureThumbnailMaker.h"
#include "RasterPictureReader.h"
#include "SampleJpeg.h"
#include "SimulatedLink.h"
#include "ThumbnailLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

constexpr QSize kCamera(4000, 3000);

// A camera-like picture: the sample scene with fine grain, so the decoder
// has as much to do as with a photograph.
QByteArray cameraJpeg()
{
    QImage image = SampleJpeg::scene(kCamera, 200);
    QRandomGenerator random(12);
    for (int y = 0; y < image.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int grain = int(random.bounded(24)) - 12;
            line[x] = qRgb(std::clamp(qRed(line[x]) + grain, 0, 255), std::clamp(qGreen(line[x]) + grain, 0, 255),
                           std::clamp(qBlue(line[x]) + grain, 0, 255));
        }
    }
    return SampleJpeg::encode(image, 90);
}

// One loader over the device's lists asking for every record; answers the
// milliseconds until all are delivered and how many came with an image.
double loadAll(const DeviceRecordPtr &record, int *images)
{
    auto service = std::make_shared<PhotoLibrary>(record);
    service->setDeferThumbnails(true);
    if (!service->getAllPhotos())
        return -1;
    ThumbnailLoader loader([service](const PhotoRecord &p) { return service->thumbnailLocalPath(p); },
                           [service] { return service->makeThumbnailFetcher(); });
    *images = 0;
    QObject::connect(&loader, &ThumbnailLoader::thumbnailReady,
                     [&](const PhotoRecordPtr &, bool available) { *images += available ? 1 : 0; });
    QElapsedTimer t;
    t.start();
    for (const PhotoRecordPtr &p : *service->allPhotos())
        loader.request(p);
    bench::waitUntil([&] { return loader.pendingCount() == 0; }, 600000);
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int runs = bench::argValue(args, "--runs", 5);
    const int pictures = bench::argValue(args, "--pictures", 6);
    QTemporaryDir tmp;
    qputenv("XDG_DATA_HOME", tmp.filePath("home").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", tmp.filePath("config").toLocal8Bit());

    // ---- The decode alone ---------------------------------------------------
    const QString file = tmp.filePath("camera.jpg");
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(cameraJpeg()) <= 0) {
            std::printf("the camera picture could not be written\n");
            return 1;
        }
    }
    std::printf("12 MP JPEG (%d x %d, %.1f MB) to a %d-pixel display thumbnail, median of %d runs:\n",
                kCamera.width(), kCamera.height(), QFileInfo(file).size() / 1e6, PictureThumbnailMaker::kLongSide,
                runs);
    QSize reducedSize, thumbSize;
    const double reducedMs = bench::medianMs(runs, [&] {
        const QImage thumb = PictureThumbnailMaker::thumbnailOf(file, 0);
        thumbSize = thumb.size();
    });
    {
        // What the reduced decode holds before the last scaling.
        RasterPictureReader reader(file);
        reader.setScaledSize(QSize((kCamera.width() + 7) / 8, (kCamera.height() + 7) / 8));
        reducedSize = reader.read().size();
    }
    QSize fullSize;
    const double fullMs = bench::medianMs(runs, [&] {
        const QImage full = RasterPictureReader(file).read();
        fullSize = full.size();
        const QImage thumb = full.scaled(PictureThumbnailMaker::kLongSide, PictureThumbnailMaker::kLongSide,
                                         Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (thumb.size() != thumbSize)
            std::printf("  (the full decode gives a %d x %d thumbnail)\n", thumb.width(), thumb.height());
    });
    std::printf("  reduced decode (1/8 in the decoder) + scale: %8.1f ms per thumbnail, decoded %d x %d (%.1f MB)\n",
                reducedMs, reducedSize.width(), reducedSize.height(), reducedSize.width() * reducedSize.height() * 4 / 1e6);
    std::printf("  full decode + scale:                         %8.1f ms per thumbnail, decoded %d x %d (%.1f MB)\n",
                fullMs, fullSize.width(), fullSize.height(), fullSize.width() * fullSize.height() * 4 / 1e6);
    std::printf("  the reduced decode is %.1fx faster; thumbnail %d x %d\n", fullMs / reducedMs, thumbSize.width(),
                thumbSize.height());

    // ---- The whole path on a device -----------------------------------------
    DeviceOptions o;
    o.family = QStringLiteral("8.3");
    o.cameraRoll = pictures;
    o.library = o.stream = o.albums = 0;
    o.pictureSize = kCamera;
    o.missingThumbnailEvery = 1; // the device keeps no display thumbnail
    o.link = SimulatedLink::usb2();
    const QString folder = tmp.filePath("device");
    if (!DeviceGenerator::write(o, folder)) {
        std::printf("the device could not be written\n");
        return 1;
    }
    // The device's pictures become the grainy camera picture too.
    const QByteArray camera = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    QDirIterator it(folder + "/Media", {"*.JPG"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(camera);
    }
    DeviceBackends backends;
    DeviceRegistry::singleton().startListen();
    QString key;
    QObject arrivals; // the context of the connection below
    QObject::connect(&DeviceRegistry::singleton(), &DeviceRegistry::deviceArrived, &arrivals,
                     [&](const QString &arrivedKey) { key = arrivedKey; });
    const auto device = backends.attach(folder);
    spinUntil([&] { return !key.isEmpty(); }, 60000);
    DeviceRegistry::singleton().disconnect(&arrivals);
    const DeviceRecordPtr record = key.isEmpty() ? nullptr : DeviceRegistry::singleton().recordForKey(key);
    if (!record) {
        std::printf("the device did not arrive\n");
        return 1;
    }
    int images = 0;
    const double madeMs = loadAll(record, &images);
    const int made = images;
    const double cachedMs = loadAll(record, &images);
    std::printf("release 8.3 device without display thumbnails, %d camera-roll items of %d x %d (%d thumbnails made),\n"
                "USB 2 link model, 3 loader threads:\n",
                pictures, kCamera.width(), kCamera.height(), made);
    std::printf("  made from the picture (copy, reduced decode, cache): %8.1f ms per picture\n",
                madeMs / std::max(1, pictures));
    std::printf("  from the cache, second loader:                        %8.1f ms per picture (%d images)\n",
                cachedMs / std::max(1, pictures), images);
    backends.detach(device);
    DeviceRegistry::singleton().applicationWillTerminate();
    return 0;
}
