// What a person waits for when a device is plugged in: from the device's
// arrival to its lists being ready and the first 48 thumbnails (a first
// window's worth) delivered, on a 20,000-picture release-8.3 device behind
// the USB 2 link model (1 ms per file request, 30 MB/s). Next to it, in the
// same run and under the same link, the floor: the three database files and
// those 48 thumbnail files read with plain file-service calls. For contrast,
// the old eager load that fetched every thumbnail before anything was shown.
// Last, the peak memory of a process holding a 50,000-picture library in a
// device session.
//
//   bench_open [--photos N] [--runs N] [--memory-photos N] [--no-eager]
//   bench_open --hold DEVICE     (child: loads DEVICE, prints nothing)

#include "BenchUtil.h"
#include "DeviceBackends.h"
#include "DeviceEvents.h"
#include "DeviceGenerator.h"
#include "DeviceSession.h"
#include "PhotoLibrary.h"
#include "DeviceRegistry.h"
#include "SimulatedLink.h"
#include "ThumbnailLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int kFirstWindow = 48;

void freshHome(const QString &root)
{
    QDir(root).removeRecursively();
    QDir().mkpath(root);
    qputenv("XDG_DATA_HOME", root.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (root + "/config").toLocal8Bit());
}

// Attaches the folder and waits until the registry has its record.
DeviceRecordPtr arrive(DeviceBackends &backends, const QString &folder, std::shared_ptr<SimulatedDevice> *device)
{
    QString key;
    QObject arrivals; // the context of the connection below
    QObject::connect(&DeviceRegistry::singleton(), &DeviceRegistry::deviceArrived, &arrivals,
                     [&](const QString &arrivedKey) { key = arrivedKey; });
    *device = backends.attach(folder);
    spinUntil([&] { return !key.isEmpty(); }, 60000);
    DeviceRegistry::singleton().disconnect(&arrivals);
    return key.isEmpty() ? nullptr : DeviceRegistry::singleton().recordForKey(key);
}

void leave(DeviceBackends &backends, const std::shared_ptr<SimulatedDevice> &device)
{
    backends.detach(device);
    spinUntil([] { return DeviceRegistry::singleton().getConnectedDeviceCount() == 0; }, 10000);
}

// Arrival to lists and the first window's thumbnails, through a session.
double openToFirstWindow(DeviceBackends &backends, const QString &folder, QStringList *thumbs)
{
    QElapsedTimer t;
    t.start();
    std::shared_ptr<SimulatedDevice> device;
    const DeviceRecordPtr record = arrive(backends, folder, &device);
    if (!record)
        return -1;
    double ms = -1;
    {
        DeviceSession session(record);
        bool done = false;
        int delivered = 0;
        QObject::connect(&session, &DeviceSession::failed, [&](const QString &why) {
            std::printf("load failed: %s\n", why.toUtf8().constData());
            done = true;
        });
        QObject::connect(&session, &DeviceSession::loaded, [&](const DeviceLists &lists) {
            ThumbnailLoader *loader = session.thumbnails();
            const qsizetype n = std::min<qsizetype>(kFirstWindow, lists.cameraRoll->size());
            QObject::connect(loader, &ThumbnailLoader::thumbnailReady, [&, n] {
                if (++delivered == n)
                    done = true;
            });
            thumbs->clear();
            for (qsizetype i = 0; i < n; ++i) {
                const PhotoRecordPtr &p = lists.cameraRoll->at(i);
                loader->image(p);
                *thumbs << "/PhotoData/Thumbnails/V2/" + p->photoPath + "/" + p->photoName + "/5003.JPG";
            }
        });
        session.load();
        spinUntil([&] { return done; }, 600000);
        if (delivered >= kFirstWindow)
            ms = t.elapsed();
    }
    leave(backends, device);
    return ms;
}

// The same bytes read with plain file-service calls in 1 MB blocks.
double floorRead(const QString &folder, const QStringList &thumbs)
{
    auto device = SimulatedDevice::open(folder);
    if (!device)
        return -1;
    std::shared_ptr<AfcConnection> afc;
    QElapsedTimer t;
    t.start();
    if (device->connect() != 0 || device->startSession() != 0 || device->startFileService("com.apple.afc", &afc) != 0)
        return -1;
    std::vector<char> buffer(1 << 20);
    QStringList files{"/PhotoData/Photos.sqlite", "/PhotoData/Photos.sqlite-shm", "/PhotoData/Photos.sqlite-wal"};
    files += thumbs;
    qint64 bytes = 0;
    for (const QString &path : files) {
        std::uint64_t ref = 0;
        if (afc->fileOpen(path, AfcConnection::ReadOnly, &ref) != 0)
            continue;
        for (;;) {
            std::uint32_t n = std::uint32_t(buffer.size());
            if (afc->fileRead(ref, buffer.data(), &n) != 0 || n == 0)
                break;
            bytes += n;
        }
        afc->fileClose(ref);
    }
    return bytes > 0 ? double(t.elapsed()) : -1;
}

// The eager load of earlier versions: every thumbnail before anything shows.
double eagerLoad(DeviceBackends &backends, const QString &folder)
{
    QElapsedTimer t;
    t.start();
    std::shared_ptr<SimulatedDevice> device;
    const DeviceRecordPtr record = arrive(backends, folder, &device);
    if (!record)
        return -1;
    double ms = -1;
    {
        PhotoLibrary service(record);
        if (service.getAllPhotos())
            ms = t.elapsed();
    }
    leave(backends, device);
    return ms;
}

// Child process: holds a loaded library in a session, then ends; the parent
// reads its peak resident memory.
int hold(DeviceBackends &backends, const QString &folder)
{
    std::shared_ptr<SimulatedDevice> device;
    const DeviceRecordPtr record = arrive(backends, folder, &device);
    if (!record) {
        std::fprintf(stderr, "no device arrived from %s\n", folder.toUtf8().constData());
        return 1;
    }
    DeviceSession session(record);
    bool loaded = false, failed = false;
    QObject::connect(&session, &DeviceSession::loaded, [&] { loaded = true; });
    QObject::connect(&session, &DeviceSession::failed, [&] { failed = true; });
    session.load();
    spinUntil([&] { return loaded || failed; }, 600000);
    return loaded ? 0 : 1;
}

bool generate(DeviceOptions o, int photos, const QString &folder)
{
    o.family = "8.3";
    o.cameraRoll = photos / 2;
    o.library = photos * 3 / 10;
    o.stream = photos - o.cameraRoll - o.library;
    o.albums = 20;
    o.missingThumbnailEvery = 0;
    o.pictureSize = QSize(320, 240);
    QElapsedTimer t;
    t.start();
    QString error;
    if (!DeviceGenerator::write(o, folder, &error)) {
        std::printf("could not generate the device: %s\n", error.toUtf8().constData());
        return false;
    }
    std::printf("generated a %d-picture release-8.3 device in %.1f s\n", photos, t.elapsed() / 1000.0);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    DeviceBackends backends;
    DeviceRegistry::singleton().startListen();
    if (args.size() == 3 && args.at(1) == "--hold")
        return hold(backends, args.at(2));

    const int photos = bench::argValue(args, "--photos", 20000);
    const int runs = bench::argValue(args, "--runs", 3);
    const int memoryPhotos = bench::argValue(args, "--memory-photos", 50000);
    QTemporaryDir tmp(QDir::currentPath() + "/bench-open-XXXXXX");
    const QString home = tmp.filePath("home");

    DeviceOptions linked;
    linked.link = SimulatedLink::usb2();
    const QString device = tmp.filePath("device83");
    if (!generate(linked, photos, device))
        return 1;

    std::vector<double> open, floor;
    for (int i = 0; i < runs; ++i) {
        freshHome(home);
        QStringList thumbs;
        const double o = openToFirstWindow(backends, device, &thumbs);
        const double f = floorRead(device, thumbs);
        if (o < 0 || f < 0) {
            std::printf("run %d failed\n", i + 1);
            return 1;
        }
        open.push_back(o);
        floor.push_back(f);
    }
    const double openMs = bench::median(open), floorMs = bench::median(floor);
    std::printf("\n%d pictures, release 8.3, USB 2 link model, medians of %d runs\n", photos, runs);
    std::printf("  arrival to lists + first %d thumbnails   %9.0f ms\n", kFirstWindow, openMs);
    std::printf("  database + %d thumbnails, plain reads    %9.0f ms   (floor)\n", kFirstWindow, floorMs);
    std::printf("  ratio open / floor                       %9.2f   (target 1.3)\n", openMs / floorMs);
    if (!args.contains("--no-eager")) {
        freshHome(home);
        const double eager = eagerLoad(backends, device);
        std::printf("  earlier eager load (every thumbnail)     %9.0f ms   (one run, for contrast)\n", eager);
    }

    // ---- Peak memory of a session holding a large library ----------------
    const QString big = tmp.filePath("device50k");
    if (!generate(DeviceOptions(), memoryPhotos, big))
        return 1;
    freshHome(home);
    const bench::ProcessRun r = bench::runProcess(app.applicationFilePath(), {"--hold", big});
    std::printf("\n%d pictures held in a device session (no link)\n", memoryPhotos);
    std::printf("  load                                     %9.0f ms%s\n", r.ms, r.status == 0 ? "" : "   (failed)");
    std::printf("  peak resident memory of the process      %9.1f MB   (target 150)\n", r.maxRssKb / 1024.0);
    return r.status;
}
