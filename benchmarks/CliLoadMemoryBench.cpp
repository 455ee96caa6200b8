// What `snapvale-cli load` costs as the library grows: wall time and peak
// resident memory of the whole process for release-8.3 devices of 5,000 and
// 50,000 pictures (and a 50-picture one for the fixed part), as text and as
// JSON, with the cost per picture between the two sizes. The listing goes to
// /dev/null.
//
// Then the progress of `snapvale-cli export` on a terminal: one large
// picture exported with standard error on a pseudo-terminal, and the bytes
// of progress written there.
//
//   bench_cli_load_memory [--small N] [--large N] [--runs N] [--export-mb N] [--cli PROGRAM]
//
// --cli measures another build of the tool (an earlier one, to compare).

#include "BenchUtil.h"
#include "DeviceGenerator.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <thread>

#include <pty.h>
#include <unistd.h>

namespace {

void freshHome(const QString &root)
{
    QDir(root).removeRecursively();
    QDir().mkpath(root);
    qputenv("XDG_DATA_HOME", root.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (root + "/config").toLocal8Bit());
}

bool generate(const QString &folder, int photos)
{
    DeviceOptions o;
    o.family = "8.3";
    o.cameraRoll = photos / 2;
    o.library = photos * 3 / 10;
    o.stream = photos - o.cameraRoll - o.library;
    o.albums = photos >= 1000 ? 20 : 2;
    o.missingThumbnailEvery = 0;
    QString error;
    if (!DeviceGenerator::write(o, folder, &error)) {
        std::printf("could not generate the device: %s\n", error.toUtf8().constData());
        return false;
    }
    return true;
}

struct Figures {
    double ms = 0;
    long rssKb = 0;
};

// Medians of `runs` loads.
Figures load(const QString &cli, const QString &device, const QString &home, bool json, int runs)
{
    std::vector<double> ms, rss;
    for (int i = 0; i < runs; ++i) {
        freshHome(home);
        QStringList args{"load", "--simulate", device};
        if (json)
            args << "--json";
        const bench::ProcessRun r = bench::runProcess(cli, args);
        if (r.status != 0) {
            std::printf("load failed with status %d\n", r.status);
            return {};
        }
        ms.push_back(r.ms);
        rss.push_back(double(r.maxRssKb));
    }
    return {bench::median(ms), long(bench::median(rss))};
}

// Exports the device's one picture with standard error on a pseudo-terminal;
// the bytes written there.
qint64 terminalBytes(const QString &cli, const QString &device, const QString &target, double *ms)
{
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        return -1;
    qint64 bytes = 0;
    std::thread reader([&] {
        char buf[65536];
        for (;;) {
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0)
                break;
            bytes += n;
        }
    });
    QProcess p;
    p.setChildProcessModifier([slave] { ::dup2(slave, STDERR_FILENO); });
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    p.start(cli, {"export", "--simulate", device, "--to", target, "--category", "camera-roll"});
    ::close(slave);
    p.waitForFinished(-1);
    *ms = double(clock.elapsed());
    reader.join();
    ::close(master);
    return p.exitCode() == 0 ? bytes : -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int small = bench::argValue(args, "--small", 5000);
    const int large = bench::argValue(args, "--large", 50000);
    const int runs = bench::argValue(args, "--runs", 1);
    const int exportMb = bench::argValue(args, "--export-mb", 1024);
    const qsizetype cliAt = args.indexOf(QStringLiteral("--cli"));
    const QString cli = cliAt > 0 && cliAt + 1 < args.size() ? args.at(cliAt + 1) : QStringLiteral(SNAPVALE_CLI_PATH);
    std::printf("measuring %s\n", cli.toUtf8().constData());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("USBMUXD_SOCKET_ADDRESS", "UNIX:/nonexistent/snapvale-bench-usbmuxd");

    QTemporaryDir tmp(QDir::currentPath() + "/bench-cli-load-XXXXXX");
    const QString home = tmp.filePath("home");
    const int sizes[] = {50, small, large};
    Figures text[3], json[3];
    for (int i = 0; i < 3; ++i) {
        const QString device = tmp.filePath(QStringLiteral("device%1").arg(sizes[i]));
        QElapsedTimer t;
        t.start();
        if (!generate(device, sizes[i]))
            return 1;
        std::printf("generated a %d-picture release-8.3 device in %.1f s\n", sizes[i], t.elapsed() / 1000.0);
        text[i] = load(cli, device, home, false, runs);
        json[i] = load(cli, device, home, true, runs);
        if (text[i].ms == 0 || json[i].ms == 0)
            return 1;
        QDir(device).removeRecursively();
    }
    std::printf("\nsnapvale-cli load, release 8.3, every thumbnail on the device (medians of %d runs)\n", runs);
    std::printf("  %8s  %10s %12s   %10s %12s\n", "pictures", "text ms", "text peak MB", "json ms", "json peak MB");
    for (int i = 0; i < 3; ++i)
        std::printf("  %8d  %10.0f %12.1f   %10.0f %12.1f\n", sizes[i], text[i].ms, text[i].rssKb / 1024.0, json[i].ms,
                    json[i].rssKb / 1024.0);
    const double n = double(large - small);
    std::printf("  per picture between %d and %d: text %.2f KB and %.3f ms, json %.2f KB and %.3f ms\n", small,
                large, (text[2].rssKb - text[1].rssKb) / n, (text[2].ms - text[1].ms) / n,
                (json[2].rssKb - json[1].rssKb) / n, (json[2].ms - json[1].ms) / n);

    // ---- Export progress on a terminal ---------------------------------
    const QString device = tmp.filePath("export-device");
    DeviceOptions o;
    o.cameraRoll = 1;
    o.library = 0;
    o.stream = 0;
    o.albums = 0;
    o.pictureSize = {32, 24};
    QString error;
    if (!DeviceGenerator::write(o, device, &error))
        return 1;
    // The one picture becomes a large file.
    freshHome(home);
    const bench::ProcessRun listed = bench::runProcess(cli, {"load", "--simulate", device, "--json"}, {},
                                                       tmp.filePath("listing.json"));
    QFile listing(tmp.filePath("listing.json"));
    if (listed.status != 0 || !listing.open(QIODevice::ReadOnly))
        return 1;
    const QJsonObject p = QJsonDocument::fromJson(listing.readAll()).object()["cameraRoll"].toArray()[0].toObject();
    QFile big(device + "/Media/" + p["path"].toString() + '/' + p["name"].toString());
    if (!big.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    const QByteArray block(1 << 20, 'p');
    for (int i = 0; i < exportMb; ++i)
        big.write(block);
    big.close();
    const QString target = tmp.filePath("exported");
    QDir().mkpath(target);
    double ms = 0;
    const qint64 bytes = terminalBytes(cli, device, target, &ms);
    if (bytes < 0) {
        std::printf("the export failed\n");
        return 1;
    }
    std::printf("\nsnapvale-cli export of one %d MB picture, standard error on a terminal\n", exportMb);
    std::printf("  %.1f s, %lld bytes of progress (%.1f KB per GB, %.0f bytes per second)\n", ms / 1000.0,
                static_cast<long long>(bytes), bytes / 1024.0 / (exportMb / 1024.0), bytes / (ms / 1000.0));
    return 0;
}
