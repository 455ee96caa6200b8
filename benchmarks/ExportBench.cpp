// Export of pictures from a simulated device: the export operation (the
// progress copy, every progress announcement delivered to a listener like
// the progress window) in MB/s, next to `cp -r` of the same files in the same
// run; then the same over the modelled USB 2 link, next to that link's
// bulk-read floor (the same files read with the large-buffer copy).
//
//   bench_export [--count N] [--size-mb M] [--runs R] [--no-link]

#include "AFCDirectoryAccess.h"
#include "BenchUtil.h"
#include "DeviceBackends.h"
#include "DeviceGenerator.h"
#include "ExportJob.h"
#include "ExportRequest.h"
#include "DeviceRecord.h"
#include "WorkerLane.h"
#include "OperationEvents.h"
#include "PropertyList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>

namespace {

// Fills one 1 MB block with seeded random words once, then writes that block again and again. The
// last write is cut to what is left: 1.5 MB gives one full block and then 0.5 MB. If the file
// cannot be opened, it returns without writing anything.
void writeRandom(const QString &path, qint64 size, quint32 seed)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return;
    QByteArray block(1 << 20, '\0');
    QRandomGenerator rng(seed);
    // 1 MB divided by 4 gives exactly 262,144 quint32 words, so the whole block is random.
    rng.fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
    for (qint64 left = size; left > 0; left -= block.size())
        f.write(block.constData(), std::min<qint64>(left, block.size()));
}

// Keeps the simulated device next to its record, so the device can later be handed back to
// backends.detach.
struct Attached {
    std::shared_ptr<SimulatedDevice> simulated;
    DeviceRecordPtr record;
};

// Leaves record null when either the attach or AMDevice::deviceFrom fails; callers test record,
// not simulated.
Attached attach(DeviceBackends &backends, const QString &folder)
{
    Attached a;
    a.simulated = backends.attach(folder);
    if (auto device = a.simulated ? AMDevice::deviceFrom(a.simulated) : nullptr)
        a.record = std::make_shared<DeviceRecord>(device);
    return a;
}

// One export of every picture; false when not every picture arrived.
bool runExport(const DeviceRecordPtr &record, const PhotoArray &photos, const QString &target, qint64 *notes)
{
    // Clears and recreates the target before every run, so each run copies into an empty folder.
    QDir(target).removeRecursively();
    QDir().mkpath(target);
    auto op = ExportJob::make(ExportRequest::library(photos), target, record);
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    // With Qt::DirectConnection the handlers run in whichever thread emits, so the count is atomic
    // and done is read and written under the mutex.
    std::atomic<qint64> seen{0};
    double lastProgress = 0;
    QObject listener;
    const OperationEvents *events = op->events();
    // As the progress window: every item and progress announcement is read.
    QObject::connect(events, &OperationEvents::progressChanged, &listener, [&](double percent) {
        lastProgress = percent;
        ++seen;
    }, Qt::DirectConnection);
    QObject::connect(events, &OperationEvents::itemStarted, &listener, [&] { ++seen; }, Qt::DirectConnection);
    // Sets done under the lock before notifying; the wait predicate still sees it if finished
    // fires before the wait begins.
    QObject::connect(events, &OperationEvents::finished, &listener, [&] {
        std::lock_guard lock(m);
        done = true;
        cv.notify_all();
    }, Qt::DirectConnection);
    op->start();
    {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return done; });
    }
    // Lets the work still queued on the lane finish before the counts are read and before the next
    // run removes the target.
    TransferJob::lane().waitForIdle();
    *notes = seen.load();
    // A run counts as complete only when every photo succeeded and the last progress value was
    // exactly 100.
    return op->successCount() == photos.size() && lastProgress == 100.0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    int count = 2000, sizeMb = 2, runs = 3;
    bool link = true;
    // Index 0 is the program itself, so a name found there is ignored. A flag with no value after
    // it keeps the default, and a value that is not a number becomes 0.
    auto value = [&](const char *name, int *out) {
        if (const qsizetype i = args.indexOf(name); i > 0 && i + 1 < args.size())
            *out = args.at(i + 1).toInt();
    };
    value("--count", &count);
    value("--size-mb", &sizeMb);
    value("--runs", &runs);
    link = !args.contains("--no-link");

    QTemporaryDir tmp(QDir::currentPath() + "/bench-export-XXXXXX");
    const QString deviceFolder = tmp.filePath("device");
    // The generated device has a single camera-roll picture. The benchmark's own files are then
    // written straight into DCIM/101APPLE, and their records are built by hand to match.
    DeviceOptions o;
    o.cameraRoll = 1;
    o.library = o.stream = o.albums = 0;
    o.pictureSize = {32, 24};
    QString error;
    if (!DeviceGenerator::write(o, deviceFolder, &error)) {
        std::printf("could not make the device: %s\n", qPrintable(error));
        return 1;
    }
    // The pictures: random data (so nothing compresses), in the camera folder.
    const QString camera = deviceFolder + "/Media/DCIM/101APPLE";
    QDir().mkpath(camera);
    PhotoArray photos;
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("IMG_%1.JPG").arg(i, 4, 10, QChar('0'));
        writeRandom(camera + '/' + name, qint64(sizeMb) << 20, quint32(i + 1));
        auto p = std::make_shared<PhotoRecord>();
        p->photoPath = QStringLiteral("DCIM/101APPLE");
        p->photoName = name;
        p->photoSize = sizeMb << 20;
        photos << p;
    }
    const double totalMb = double(count) * sizeMb;
    DeviceBackends backends;

    std::printf("export of %d pictures of %d MB (%.0f MB), %d runs, medians\n", count, sizeMb, totalMb, runs);
    std::printf("%-34s %10s %10s %14s\n", "method", "MB/s", "ratio", "notifications");

    // Without a link: the export against cp -r of the same folder.
    Attached a = attach(backends, deviceFolder);
    if (!a.record) {
        std::printf("could not attach the device\n");
        return 1;
    }
    // Removes the output first because `cp -r` into a folder that already exists nests the copy
    // one level deeper.
    const double cpMs = bench::medianMs(runs, [&] {
        const QString out = tmp.filePath("cp-out");
        QDir(out).removeRecursively();
        bench::runProcess("cp", {"-r", camera, out});
    });
    bool ok = true;
    qint64 notes = 0;
    // ok collects the result of every run; one failed run makes the whole benchmark fail at the
    // end.
    const double exportMs = bench::medianMs(runs, [&] { ok &= runExport(a.record, photos, tmp.filePath("out"), &notes); });
    std::printf("%-34s %10.1f %10s %14s\n", "cp -r (floor)", totalMb / (cpMs / 1000.0), "1.00", "-");
    // The ratio is export time over cp time: cp at 1000 ms and export at 1300 ms print 1.30.
    std::printf("%-34s %10.1f %10.2f %14lld\n", "export", totalMb / (exportMs / 1000.0), exportMs / cpMs,
                (long long)notes);
    // Detaches the device and drops the record before device.plist is rewritten, so the next
    // attach reads the link settings.
    backends.detach(a.simulated);
    a = {};

    if (link) {
        // The same device behind the USB 2 link model.
        QVariantMap plist = PropertyList::readFile(deviceFolder + "/device.plist").toMap();
        const SimulatedLink::Settings usb2 = SimulatedLink::usb2();
        plist.insert("Link", SimulatedLink::toPlist(usb2));
        PropertyList::writeFile(deviceFolder + "/device.plist", plist, PropertyList::Format::Xml);
        Attached l = attach(backends, deviceFolder);
        auto device = l.record ? l.record->deviceHandle() : nullptr;
        auto afc = device ? AFCMediaDirectory::open(device) : nullptr;
        if (!afc) {
            std::printf("could not attach the device behind the link\n");
            return 1;
        }
        // The floor copies each file through the AFC directory over the same link, without the
        // export operation around it.
        const double floorMs = bench::medianMs(runs, [&] {
            const QString out = tmp.filePath("bulk-out");
            QDir(out).removeRecursively();
            QDir().mkpath(out);
            for (const PhotoRecordPtr &p : photos)
                ok &= afc->copyRemoteFile1ToLocalFile(p->photoPath + '/' + p->photoName, out + '/' + p->photoName);
        });
        const double linkMs =
            bench::medianMs(runs, [&] { ok &= runExport(l.record, photos, tmp.filePath("out"), &notes); });
        std::printf("%-34s %10.1f %10s %14s\n", "USB 2 link: bulk read (floor)", totalMb / (floorMs / 1000.0), "1.00",
                    "-");
        std::printf("%-34s %10.1f %10.2f %14lld\n", "USB 2 link: export", totalMb / (linkMs / 1000.0),
                    linkMs / floorMs, (long long)notes);
        // Converts bytesPerSecond to MB/s by dividing by 2^20.
        std::printf("(the link's nominal rate: %.1f MB/s)\n", double(usb2.bytesPerSecond) / (1 << 20));
        // Releases the AFC handle before detaching the device it was opened on.
        afc.reset();
        backends.detach(l.simulated);
    }
    // Failures are reported only after the figures are printed, so a partial run still shows its
    // numbers.
    if (!ok) {
        std::printf("an export or copy failed\n");
        return 1;
    }
    return 0;
}
