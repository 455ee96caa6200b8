// An import of N pictures (100 unless told) into a family-8.3 simulated
// device, end to end: thumbnail containers, uploads into the airlock, the
// device's check of every container and its apply into the photo database.
// Next to it, in the same run and on the same files, the container
// generation alone, which is the floor of the whole import.
//
//   bench_sync [--count N] [--size WxH] [--runs R] [--link usb2]

#include "AMDevice.h"
#include "BenchUtil.h"
#include "DeviceBackends.h"
#include "DeviceGenerator.h"
#include "SyncDescriptionBuilder.h"
#include "SyncSession.h"
#include "ThumbnailContainer.h"
#include "DeviceRecord.h"
#include "ImmediateSyncPrompt.h"
#include "PropertyList.h"
#include "RegularFile.h"
#include "SampleJpeg.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>

namespace {

using Record = SyncSession::Record;

QList<Record> makePictures(const QString &folder, int count, QSize size)
{
    QList<Record> list;
    for (int i = 1; i <= count; ++i) {
        const QString path = QStringLiteral("%1/import_%2.jpg").arg(folder).arg(i);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return {};
        f.write(SampleJpeg::encode(SampleJpeg::scene(size, (37 * i) % 360), 90));
        auto r = std::make_shared<SyncItemInfo>();
        r->setPhotoName(path);
        r->setPhotoUUID(QStringLiteral("BBBBBBBB-0000-4000-8000-%1").arg(i, 12, 10, QChar('0')));
        r->setPhotoDate(SyncDescriptionBuilder::kDateOffset + 460000000 + i);
        list << r;
    }
    return list;
}

// The device's library with `pictures` added to "My Pictures".
QString describe(const QString &device, const QString &work, const QString &version, const QList<Record> &pictures)
{
    const QString copy = work + "/Photos.sqlite";
    for (const char *suffix : {"", "-wal", "-shm"}) {
        QFile::remove(copy + suffix);
        QFile::copy(device + "/Media/PhotoData/Photos.sqlite" + suffix, copy + suffix);
    }
    SyncDescriptionBuilder::Device d;
    d.productVersion = version;
    d.sqlPath = copy;
    const QString uuidFile = device + "/Media/Photos/Sync/CurrentLibraryUUID.plist";
    d.currentLibraryUuidPlist = [uuidFile]() -> std::optional<QByteArray> {
        return RegularFile::read(uuidFile, PropertyList::kMaxBytes).value_or(QByteArray());
    };
    SyncDescriptionBuilder builder(d);
    auto description = builder.getPlistDictionary();
    if (!description)
        return {};
    QVariantList updates = description->value("updates").toList();
    QStringList uuids;
    for (const Record &r : pictures) {
        uuids << r->photoUUID();
        updates << QVariantMap{{"itemType", "Asset"}, {"caption", ""}, {"modificationDate", r->photoDate()},
                               {"isVideo", false}, {"latitude", float(qInf())}, {"longitude", float(qInf())},
                               {"uuid", r->photoUUID()}};
    }
    for (QVariant &u : updates) {
        QVariantMap item = u.toMap();
        if (item.value("subclass").toInt() == 5) {
            item.insert("assetUUIDs", item.value("assetUUIDs").toStringList() + uuids);
            u = item;
        }
    }
    description->insert("updates", updates);
    const QString path = work + "/PhotoLibrary.plist";
    return PropertyList::writeFile(path, *description, PropertyList::Format::Binary) ? path : QString();
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    // Keep the application's folders (logs, sessions) out of the user's.
    for (const char *var : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(var, home.path().toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int count = bench::argValue(args, "--count", 100);
    const int runs = std::max(1, bench::argValue(args, "--runs", 3));
    QSize size(1600, 1200);
    if (const qsizetype i = args.indexOf("--size"); i >= 0 && i + 1 < args.size()) {
        const QStringList wh = args.at(i + 1).split('x');
        if (wh.size() == 2)
            size = QSize(wh[0].toInt(), wh[1].toInt());
    }
    const bool usb2 = args.contains("--link") && args.value(args.indexOf("--link") + 1) == "usb2";

    QTemporaryDir dir;
    const QList<Record> pictures = makePictures(dir.path(), count, size);
    if (pictures.size() != count) {
        std::fprintf(stderr, "cannot write the pictures\n");
        return 1;
    }
    DeviceBackends backends(DeviceBackends::SimulatedSyncAgent);

    std::vector<double> containerMs, syncMs;
    qint64 containerBytes = 0;
    for (int run = 0; run < runs; ++run) {
        DeviceOptions o;
        o.family = "8.3";
        o.cameraRoll = 20;
        o.library = 20;
        o.stream = 5;
        o.albums = 3;
        o.serialNumber = QStringLiteral("BENCHSYNC%1").arg(run);
        if (usb2)
            o.link = SimulatedLink::usb2();
        const QString device = dir.filePath(QStringLiteral("device%1").arg(run));
        const QString work = dir.filePath(QStringLiteral("work%1").arg(run));
        QDir().mkpath(work);
        QString error;
        if (!DeviceGenerator::write(o, device, &error)) {
            std::fprintf(stderr, "cannot make the device: %s\n", qPrintable(error));
            return 1;
        }
        const auto simulated = backends.attach(device, &error);
        const auto amDevice = simulated ? AMDevice::deviceFrom(simulated) : nullptr;
        if (!amDevice) {
            std::fprintf(stderr, "cannot attach the device: %s\n", qPrintable(error));
            return 1;
        }
        auto record = std::make_shared<DeviceRecord>(amDevice);

        // The floor: every container made, nothing sent.
        QElapsedTimer t;
        t.start();
        ThumbnailContainer maker(record->deviceInfo()->productFamilyCode(), record->deviceInfo()->productVersion());
        containerBytes = 0;
        for (const Record &r : pictures)
            containerBytes += maker.createImageData(*r).size();
        containerMs.push_back(double(t.nsecsElapsed()) / 1e6);

        const QString plist = describe(device, work, record->deviceInfo()->productVersion(), pictures);
        SyncSession session(record, std::make_shared<ImmediateSyncPrompt>(), work);
        t.restart();
        bool ok = false;
        if (const auto ready = session.startSync(); ready && session.sendPhotoDataSync(*ready, plist)) {
            if (const auto manifest = session.waitAssetManifestDictionary()) {
                session.addPhotos(pictures, *manifest);
                ok = session.waitSyncFinished();
            }
        }
        syncMs.push_back(double(t.nsecsElapsed()) / 1e6);
        if (!ok || session.uploadedAssets().size() != count) {
            std::fprintf(stderr, "the sync failed: %s\n", qPrintable(session.lastError()));
            return 1;
        }
        backends.detach(simulated);
    }
    const double c = bench::median(containerMs), s = bench::median(syncMs);
    std::printf("import of %d pictures of %dx%d into a family-8.3 simulated device%s, median of %d runs\n", count,
                size.width(), size.height(), usb2 ? " behind the USB 2 link model" : "", runs);
    std::printf("  containers alone:  %8.1f ms  %7.1f pictures/s  (%.1f MB of containers)\n", c, count * 1000.0 / c,
                double(containerBytes) / 1e6);
    std::printf("  whole sync:        %8.1f ms  %7.1f pictures/s  (containers, uploads, device check and apply)\n",
                s, count * 1000.0 / s);
    std::printf("  sync / containers: %8.2f\n", s / c);
    return 0;
}
