// The full device load of the command line (what the application does when
// a device connects), next to the floors of the same work in the same run:
//   - a 20,000-picture release-8.3 device: `snapvale-cli load` against
//     `cp -r` of the database files and the thumbnail folder;
//   - a 2,000-picture release-5 device without device thumbnails, every
//     thumbnail made from an 8-megapixel JPEG: pictures per second against
//     `djpeg -scale 1/8` decoding the same files;
//   - a 1,000-picture release-8.3 device loaded without a link and behind
//     the USB 2 link model (1 ms per file request, 30 MB/s), to show what the
//     request count costs on a real cable.
//
//   bench_load [--photos N] [--made N] [--linked N] [--runs N]

#include "BenchUtil.h"
#include "DeviceGenerator.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// A fresh application home for each run, so every load starts with an empty
// temporary folder as after a restart.
void freshHome(const QString &root)
{
    QDir(root).removeRecursively();
    QDir().mkpath(root);
    qputenv("XDG_DATA_HOME", root.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (root + "/config").toLocal8Bit());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int photos = bench::argValue(args, "--photos", 20000);
    const int madeCount = bench::argValue(args, "--made", 2000);
    const int runs = bench::argValue(args, "--runs", 3);
    const int linkedCount = bench::argValue(args, "--linked", 1000);
    const QString cli = QStringLiteral(SNAPVALE_CLI_PATH);

    QTemporaryDir tmp(QDir::currentPath() + "/bench-load-XXXXXX");
    const QString home = tmp.filePath("home");
    qputenv("QT_QPA_PLATFORM", "offscreen");

    // ---- Release 8.3, device thumbnails copied -------------------------
    DeviceOptions big;
    big.family = "8.3";
    big.cameraRoll = photos / 2;
    big.library = photos * 3 / 10;
    big.stream = photos - big.cameraRoll - big.library;
    big.albums = 20;
    big.missingThumbnailEvery = 0;
    const QString bigDevice = tmp.filePath("device83");
    QElapsedTimer t;
    t.start();
    QString error;
    if (!DeviceGenerator::write(big, bigDevice, &error)) {
        std::printf("could not generate the device: %s\n", error.toUtf8().constData());
        return 1;
    }
    std::printf("generated a %d-picture release-8.3 device in %.1f s\n", photos, t.elapsed() / 1000.0);

    std::vector<double> load, copy;
    for (int i = 0; i < runs; ++i) {
        freshHome(home);
        const bench::ProcessRun r = bench::runProcess(cli, {"load", "--simulate", bigDevice});
        if (r.status != 0) {
            std::printf("load failed with status %d\n", r.status);
            return 1;
        }
        load.push_back(r.ms);
        const QString target = tmp.filePath("copy");
        QDir(target).removeRecursively();
        QDir().mkpath(target);
        const QString data = bigDevice + "/Media/PhotoData/";
        const bench::ProcessRun c = bench::runProcess(
            "cp", {"-r", data + "Photos.sqlite", data + "Photos.sqlite-wal", data + "Photos.sqlite-shm",
                   data + "Thumbnails", target});
        copy.push_back(c.ms);
    }
    const double loadMs = bench::median(load), copyMs = bench::median(copy);
    std::printf("\n%d pictures, release 8.3, medians of %d runs\n", photos, runs);
    std::printf("  snapvale-cli load            %9.0f ms\n", loadMs);
    std::printf("  cp -r database + thumbnails  %9.0f ms   (floor)\n", copyMs);
    std::printf("  ratio load / copy            %9.2f\n", loadMs / copyMs);

    // ---- Release 5, every thumbnail made from an 8 MP JPEG --------------
    DeviceOptions five;
    five.family = "5";
    five.cameraRoll = madeCount;
    five.library = 0;
    five.stream = 0;
    five.albums = 0;
    five.pictureSize = QSize(3264, 2448);
    five.missingThumbnailEvery = 1;
    const QString fiveDevice = tmp.filePath("device5");
    t.restart();
    if (!DeviceGenerator::write(five, fiveDevice, &error)) {
        std::printf("could not generate the device: %s\n", error.toUtf8().constData());
        return 1;
    }
    std::printf("\ngenerated a %d-picture release-5 device (3264 x 2448) in %.1f s\n", madeCount, t.elapsed() / 1000.0);
    // The still pictures the load makes thumbnails of.
    QStringList pictures;
    QDirIterator it(fiveDevice + "/Media/DCIM/100APPLE", {"*.JPG"}, QDir::Files);
    while (it.hasNext())
        pictures << it.next();
    const QString list = tmp.filePath("pictures.txt");
    {
        QFile f(list);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write(pictures.join('\n').toLocal8Bit() + '\n');
    }

    std::vector<double> made, decode;
    for (int i = 0; i < runs; ++i) {
        // Each run starts without device thumbnails, as the first load does.
        QDir(fiveDevice + "/Media/DCIM/.THMB").removeRecursively();
        freshHome(home);
        const bench::ProcessRun r = bench::runProcess(cli, {"load", "--simulate", fiveDevice});
        if (r.status != 0) {
            std::printf("load failed with status %d\n", r.status);
            return 1;
        }
        made.push_back(r.ms);
        const bench::ProcessRun d = bench::runProcess(
            "sh", {"-c", "while IFS= read -r f; do djpeg -scale 1/8 \"$f\" > /dev/null; done < \"$0\"", list});
        decode.push_back(d.ms);
    }
    const double madeMs = bench::median(made), decodeMs = bench::median(decode);
    const double n = double(pictures.size());
    std::printf("\n%d still pictures of 8 MP, release 5, medians of %d runs\n", int(pictures.size()), runs);
    std::printf("  snapvale-cli load (makes all)  %8.0f ms  %7.1f pictures/s\n", madeMs, n * 1000.0 / madeMs);
    std::printf("  djpeg -scale 1/8 (floor)       %8.0f ms  %7.1f pictures/s\n", decodeMs, n * 1000.0 / decodeMs);
    std::printf("  ratio load / decode            %8.2f\n", madeMs / decodeMs);

    // ---- Release 8.3 behind the USB 2 link model -----------------------
    DeviceOptions linked;
    linked.family = "8.3";
    linked.cameraRoll = linkedCount / 2;
    linked.library = linkedCount * 3 / 10;
    linked.stream = linkedCount - linked.cameraRoll - linked.library;
    linked.albums = 5;
    linked.missingThumbnailEvery = 0;
    std::vector<double> plain, usb2;
    for (const bool withLink : {false, true}) {
        linked.link = withLink ? SimulatedLink::usb2() : SimulatedLink::Settings{};
        const QString folder = tmp.filePath(withLink ? "device83-usb2" : "device83-plain");
        if (!DeviceGenerator::write(linked, folder, &error)) {
            std::printf("could not generate the device: %s\n", error.toUtf8().constData());
            return 1;
        }
        for (int i = 0; i < runs; ++i) {
            freshHome(home);
            const bench::ProcessRun r = bench::runProcess(cli, {"load", "--simulate", folder});
            if (r.status != 0) {
                std::printf("load failed with status %d\n", r.status);
                return 1;
            }
            (withLink ? usb2 : plain).push_back(r.ms);
        }
    }
    std::printf("\n%d pictures, release 8.3, medians of %d runs\n", linkedCount, runs);
    std::printf("  snapvale-cli load, no link     %8.0f ms\n", bench::median(plain));
    std::printf("  snapvale-cli load, usb2 link   %8.0f ms\n", bench::median(usb2));
    return 0;
}
