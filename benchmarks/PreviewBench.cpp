// The preview of a 12 MP JPEG on a device behind the USB 2 link model
// (1 ms per file request, 30 MB/s): the time from asking for the picture to
// the fitted picture on screen, and to the full-size picture, next to the
// same link's floor (the file read with one plain file-service copy) plus one
// reduced decode of it. Then the peak memory the preview window adds to a
// process holding the loaded device, next to one decoded picture.
//
//   bench_preview [--runs N]
//   bench_preview --hold DEVICE [--preview]   (child: loads DEVICE, with
//                                             --preview shows one picture
//                                             fitted and at full size)

#include "AFCDirectoryAccess.h"
#include "BenchUtil.h"
#include "DeviceBackends.h"
#include "DeviceEvents.h"
#include "DeviceGenerator.h"
#include "DeviceSession.h"
#include "MobileDevice.h"
#include "PreviewCanvas.h"
#include "DeviceRegistry.h"
#include "PreviewWindow.h"
#include "PictureFetcher.h"
#include "RasterPictureReader.h"
#include "SimulatedLink.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

const QSize kPicture(4000, 3000);
const QSize kWindow(900, 720);

bool isTwelveMp(const QSize &s) { return s == kPicture || s == kPicture.transposed(); }

DeviceRecordPtr arrive(DeviceBackends &backends, const QString &folder, std::shared_ptr<SimulatedDevice> *device)
{
    QString key;
    QObject arrivals; // the context of the connection below
    QObject::connect(&DeviceRegistry::singleton(), &DeviceRegistry::deviceArrived, &arrivals,
                     [&](const QString &arrivedKey) { key = arrivedKey; });
    DeviceRegistry::singleton().startListen();
    *device = backends.attach(folder);
    spinUntil([&] { return !key.isEmpty(); }, 60000);
    DeviceRegistry::singleton().disconnect(&arrivals);
    return key.isEmpty() ? nullptr : DeviceRegistry::singleton().recordForKey(key);
}

std::unique_ptr<DeviceSession> loadSession(const DeviceRecordPtr &record)
{
    auto session = std::make_unique<DeviceSession>(record);
    bool done = false;
    QObject::connect(session.get(), &DeviceSession::loaded, [&] { done = true; });
    QObject::connect(session.get(), &DeviceSession::failed, [&] { done = true; });
    session->load();
    spinUntil([&] { return done; }, 120000);
    return session->lists().allPhotos && !session->lists().allPhotos->isEmpty() ? std::move(session) : nullptr;
}

PhotoList stillsOf(const DeviceSession &session)
{
    PhotoList out = makePhotoList();
    for (const PhotoRecordPtr &p : std::as_const(*session.lists().allPhotos))
        if (p->photoKind == 0 && p->photoOrientation <= 1)
            out->append(p);
    return out;
}

// A field of /proc/self/status in kB (VmRSS, VmHWM).
long statusKb(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field) + 1).trimmed().split(' ').value(0).toLong();
    return -1;
}

int hold(const QString &folder, bool preview)
{
    DeviceBackends backends;
    std::shared_ptr<SimulatedDevice> device;
    const DeviceRecordPtr record = arrive(backends, folder, &device);
    std::unique_ptr<DeviceSession> session = record ? loadSession(record) : nullptr;
    if (!session)
        return 1;
    if (preview) {
        const PhotoList stills = stillsOf(*session);
        // The peak from here on: the load's own peak is forgotten.
        spinUntil([] { return false; }, 200);
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
        clear.close();
        const long before = statusKb("VmRSS:");
        PreviewWindow w(session.get(), stills, stills->first());
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.resize(kWindow);
        w.show();
        spinUntil([&] { return !w.isLoading(); }, 120000);
        spinUntil([] { return false; }, 200); // painted
        if (!isTwelveMp(w.pictureView()->fullSize()))
            return 2;
        std::printf("%ld %ld\n", before, statusKb("VmHWM:"));
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args.at(1) == "--hold")
        return hold(args.at(2), args.contains("--preview"));
    const qsizetype r = args.indexOf("--runs");
    const int runs = r > 0 && r + 1 < args.size() ? std::max(1, args.at(r + 1).toInt()) : 5;

    DeviceBackends backends;
    QTemporaryDir tmp;
    qputenv("XDG_DATA_HOME", tmp.filePath("home").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", tmp.filePath("config").toLocal8Bit());
    DeviceOptions options;
    options.cameraRoll = 4;
    options.library = 0;
    options.stream = 0;
    options.albums = 0;
    options.pictureSize = kPicture;
    options.link = SimulatedLink::usb2();
    const QString folder = tmp.filePath("device");
    QString error;
    if (!DeviceGenerator::write(options, folder, &error)) {
        std::printf("could not generate the device: %s\n", qPrintable(error));
        return 1;
    }
    std::shared_ptr<SimulatedDevice> device;
    const DeviceRecordPtr record = arrive(backends, folder, &device);
    std::unique_ptr<DeviceSession> session = record ? loadSession(record) : nullptr;
    if (!session) {
        std::printf("the device could not be loaded\n");
        return 1;
    }
    const PhotoList stills = stillsOf(*session);
    if (stills->isEmpty()) {
        std::printf("the device has no upright still picture\n");
        return 1;
    }
    const PhotoRecordPtr photo = stills->first();
    const QString remote = PictureFetcher::remotePathOf(*photo, false);

    // The floor: one plain copy of the file over the same link, plus one
    // decode reduced to the window (1/4 of 4000 x 3000 covers 900 x 720).
    auto media = AFCMediaDirectory::open(record->deviceHandle());
    qint64 fileBytes = 0;
    const double floorMs = bench::medianMs(runs, [&] {
        QTemporaryDir scratch(tmp.filePath("floor-XXXXXX"));
        const QString local = scratch.filePath("p.jpg");
        media->copyRemoteFile1ToLocalFile(remote, local, PictureFetcher::maxFileBytes());
        fileBytes = QFileInfo(local).size();
        RasterPictureReader reader(local);
        reader.setScaledSize(reader.size() / 4);
        const QImage image = reader.read();
        if (image.isNull())
            std::printf("the floor's decode failed\n");
    });
    media->close();

    // The fetcher alone (a new one each run, as each window makes its own):
    // the request to the first, reduced delivery.
    std::vector<double> fetches;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        PictureFetcher fetcher(record);
        double at = -1;
        QObject::connect(&fetcher, &PictureFetcher::fetched, [&] {
            if (at < 0)
                at = t.nsecsElapsed() / 1e6;
        });
        fetcher.fetch(photo, kWindow);
        bench::waitUntil([&] { return at >= 0; }, 120000);
        fetches.push_back(at);
    }
    const double fetchMs = bench::median(fetches);

    // The preview: from the request (the window made) to the fitted picture
    // painted, and to the full-size picture held.
    std::vector<double> fitted, full;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        PreviewWindow w(session.get(), stills, photo);
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.resize(kWindow);
        w.show();
        bench::waitUntil([&] { return w.pictureView()->hasPicture() || !w.isLoading(); }, 120000);
        w.pictureView()->repaint();
        fitted.push_back(t.nsecsElapsed() / 1e6);
        bench::waitUntil([&] { return !w.isLoading(); }, 120000);
        full.push_back(t.nsecsElapsed() / 1e6);
        if (!isTwelveMp(w.pictureView()->fullSize()) || !w.pictureView()->isFitted())
            std::printf("run %d did not show the picture fitted (%d x %d, %s)\n", i,
                        w.pictureView()->fullSize().width(), w.pictureView()->fullSize().height(),
                        qPrintable(w.pictureView()->message()));
    }
    const double fittedMs = bench::median(fitted);
    const double fullMs = bench::median(full);
    std::printf("preview of a %d x %d JPEG (%.1f MB) over the USB 2 link model, median of %d runs\n",
                kPicture.width(), kPicture.height(), fileBytes / 1e6, runs);
    std::printf("  floor: copy + reduced decode   %9.1f ms\n", floorMs);
    std::printf("  fetcher: request to reduced    %9.1f ms\n", fetchMs);
    std::printf("  request to fitted on screen    %9.1f ms\n", fittedMs);
    std::printf("  request to full size held      %9.1f ms\n", fullMs);
    std::printf("  ratio fitted / floor           %9.2f   (target 1.3 or less)\n", fittedMs / floorMs);

    // Peak memory: a process that loads the device, with and without the
    // preview of the picture.
    session.reset();
    const_cast<DeviceRecordPtr &>(record).reset(); // the child takes the device's folder
    backends.detach(device);
    spinUntil([] { return DeviceRegistry::singleton().getConnectedDeviceCount() == 0; }, 10000);
    const QString figures = tmp.filePath("memory.txt");
    const bench::ProcessRun with =
        bench::runProcess(app.applicationFilePath(), {"--hold", folder, "--preview"}, {}, figures);
    QFile f(figures);
    const QList<QByteArray> kb = f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().split(' ') : QList<QByteArray>();
    const double decodedMb = double(kPicture.width()) * kPicture.height() * 4 / (1 << 20);
    if (with.status != 0 || kb.size() != 2) {
        std::printf("the memory run failed (status %d)\n", with.status);
        return 1;
    }
    const double beforeMb = kb[0].toLong() / 1024.0;
    const double peakMb = kb[1].toLong() / 1024.0;
    std::printf("memory of a process holding the loaded device\n");
    std::printf("  before the preview             %9.1f MB\n", beforeMb);
    std::printf("  peak while previewing          %9.1f MB\n", peakMb);
    std::printf("  added by the preview           %9.1f MB   (one decoded picture: %.1f MB, ratio %.2f, target under 2)\n",
                peakMb - beforeMb, decodedMb, (peakMb - beforeMb) / decodedMb);
    return 0;
}
