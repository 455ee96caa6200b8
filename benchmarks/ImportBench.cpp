// The import procedure end to end: N camera-sized JPEGs (200 of 3264x2448
// unless told) imported into the library of a family-8 simulated device by
// the same operation the views start (working copy, picture checks, UUIDs,
// description, sync, containers, uploads, the device's check and apply, the
// result record). Next to it, in the same run and on the same files, the
// container generation alone, which is the floor of any import.
//
//   bench_import [--count N] [--size WxH] [--runs R] [--family 8.0|8.3]

#include "AMDevice.h"
#include "BenchUtil.h"
#include "DeviceBackends.h"
#include "DeviceGenerator.h"
#include "SyncItemInfo.h"
#include "ImportJob.h"
#include "ThumbnailContainer.h"
#include "DeviceRecord.h"
#include "WorkerLane.h"
#include "TransferResult.h"
#include "OperationEvents.h"
#include "SampleJpeg.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <condition_variable>
#include <cstdio>
#include <mutex>

int main(int argc, char **argv)
{
    // The environment variables are set before QGuiApplication is constructed, so the
    // application's folders land in this temporary home.
    QTemporaryDir home;
    // Keep the application's folders (logs, sessions) out of the user's.
    for (const char *var : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(var, home.path().toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int count = bench::argValue(args, "--count", 200);
    // Any value below 1 becomes 1, so the medians always have at least one sample.
    const int runs = std::max(1, bench::argValue(args, "--runs", 1));
    QSize size(3264, 2448);
    // A value like "1920x1080" splits into 1920 and 1080. Anything that does not split into
    // exactly two parts keeps 3264x2448.
    if (const qsizetype i = args.indexOf("--size"); i >= 0 && i + 1 < args.size()) {
        const QStringList wh = args.at(i + 1).split('x');
        if (wh.size() == 2)
            size = QSize(wh[0].toInt(), wh[1].toInt());
    }
    QString family = QStringLiteral("8.3");
    if (const qsizetype i = args.indexOf("--family"); i >= 0 && i + 1 < args.size())
        family = args.at(i + 1);

    // This folder holds both the pictures and each run's device folder.
    QTemporaryDir dir;
    QList<ImportRequest::Picture> files;
    QList<std::shared_ptr<SyncItemInfo>> records;
    for (int i = 1; i <= count; ++i) {
        const QString path = QStringLiteral("%1/IMG_%2.jpg").arg(dir.path()).arg(i, 4, 10, QChar('0'));
        QFile f(path);
        // The second argument to scene changes with each picture: i=1 gives 37, and i=10 gives 370
        // % 360 = 10.
        if (!f.open(QIODevice::WriteOnly) || f.write(SampleJpeg::encode(SampleJpeg::scene(size, (37 * i) % 360), 90)) <= 0) {
            std::fprintf(stderr, "cannot write the pictures\n");
            return 1;
        }
        f.close();
        auto d = std::make_shared<PhotoRow>();
        d->imagePath = path;
        d->photoSize = int(QFileInfo(path).size());
        files << d;
        auto r = std::make_shared<SyncItemInfo>();
        r->setPhotoName(path);
        // The index is zero-padded to 12 digits, so picture 7 ends in 000000000007 and every UUID
        // is distinct.
        r->setPhotoUUID(QStringLiteral("BBBBBBBB-0000-4000-8000-%1").arg(i, 12, 10, QChar('0')));
        records << r;
    }
    DeviceBackends backends(DeviceBackends::SimulatedSyncAgent);

    std::vector<double> containerMs, importMs;
    // Each run generates its own device with its own serial (BENCHIMPORT0, BENCHIMPORT1, …), so no
    // run imports into a library an earlier run has already changed.
    for (int run = 0; run < runs; ++run) {
        DeviceOptions o;
        o.family = family;
        o.cameraRoll = 20;
        o.library = 20;
        o.stream = 5;
        o.albums = 3;
        o.serialNumber = QStringLiteral("BENCHIMPORT%1").arg(run);
        const QString device = dir.filePath(QStringLiteral("device%1").arg(run));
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
        // The container maker is built from the attached device's family code and product version.
        ThumbnailContainer maker(record->deviceInfo()->productFamilyCode(), record->deviceInfo()->productVersion());
        // One empty container stops the benchmark, because a missing container would make the
        // floor too low.
        for (const auto &r : records)
            if (maker.createImageData(*r).isEmpty()) {
                std::fprintf(stderr, "a container could not be made\n");
                return 1;
            }
        containerMs.push_back(double(t.nsecsElapsed()) / 1e6);

        auto op = ImportJob::make(ImportRequest::intoLibrary(files), record);
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        QObject listener;
        QObject::connect(op->events(), &OperationEvents::finished, &listener, [&] {
            std::lock_guard lock(m);
            done = true;
            cv.notify_all();
        }, Qt::DirectConnection);
        t.restart();
        op->start();
        {
            std::unique_lock lock(m);
            cv.wait(lock, [&] { return done; });
        }
        // The timer stops at finished; waiting for the lane to go idle happens after the sample is
        // taken, so that wait is not counted.
        importMs.push_back(double(t.nsecsElapsed()) / 1e6);
        TransferJob::lane().waitForIdle();
        // The run must end with the outcome Applied and with all count pictures imported; anything
        // else exits with the reason.
        if (op->outcome() != TransferJob::Outcome::Applied || op->successCount() != count) {
            std::fprintf(stderr, "the import failed: %s (%d of %d imported)\n", qPrintable(op->outcomeReason()),
                         op->successCount(), count);
            return 1;
        }
        // Detaches the device so the next run attaches a fresh one.
        backends.detach(simulated);
    }
    const double c = bench::median(containerMs), s = bench::median(importMs);
    std::printf("import of %d pictures of %dx%d into a family-%s simulated device, median of %d runs\n", count,
                size.width(), size.height(), qPrintable(family), runs);
    std::printf("  containers alone:  %9.1f ms  %7.2f pictures/s\n", c, count * 1000.0 / c);
    std::printf("  whole import:      %9.1f ms  %7.2f pictures/s  (operation start to completion)\n", s,
                count * 1000.0 / s);
    // The ratio is whole import over containers alone: 13,000 ms against 10,000 ms gives 1.30,
    // which is the target limit.
    std::printf("  import / containers: %7.2f  (target: at most 1.30)\n", s / c);
    return 0;
}
