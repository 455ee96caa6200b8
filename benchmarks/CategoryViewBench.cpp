// The Camera Roll view as the browser opens it, over 50 and over 50,000
// pictures in one run: the time from making the view (function bar, grid,
// list and their model over the session's list) to its first painted
// screen with the thumbnails on it, and the memory the view adds. The
// session is taken as loaded: the records are made here, and thumbnails
// come through a ThumbnailLoader whose fetcher writes a small picture per
// record, so only what the view asks for costs anything. (bench_open
// measures the load itself.)
//
//   bench_category_view [--large N] [--small N] [--runs R]

#include "BenchUtil.h"
#include "NVXCategoryViewController.h"
#include "NVXDisplayPictureView.h"
#include "ThumbnailLoader.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/resource.h>

namespace {

int argValue(const QStringList &args, const char *name, int fallback)
{
    const qsizetype i = args.indexOf(QString::fromLatin1(name));
    return i > 0 && i + 1 < args.size() ? args.at(i + 1).toInt() : fallback;
}

long currentRssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

long peakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

class GeneratedFetcher : public ThumbnailFetcher {
public:
    explicit GeneratedFetcher(QString dir) : dir_(std::move(dir)) {}
    QString fetch(const NVXPhotoDataPtr &photo) override
    {
        const QString path = dir_ + QStringLiteral("/%1.jpg").arg(photo->photoZpk);
        if (!QFile::exists(path)) {
            QImage image(120, 90, QImage::Format_RGB32);
            image.fill(QColor::fromHsv((photo->photoZpk * 37) % 360, 120, 220));
            image.save(path, "JPEG", 80);
        }
        return path;
    }

private:
    QString dir_;
};

NVXPhotoList records(int count)
{
    NVXPhotoList list = makePhotoList();
    list->reserve(count);
    for (int i = 0; i < count; ++i) {
        auto p = std::make_shared<NVXPhotoData>();
        p->photoZpk = i + 1;
        p->photoName = QStringLiteral("IMG_%1.JPG").arg(i + 1);
        p->photoTitle = QStringLiteral("IMG_%1").arg(i + 1);
        p->photoSize = 1500000 + i;
        p->photoDateData = 450000000 - i;
        p->photoKind = i % 17 == 0 ? 1 : 0;
        list->append(p);
    }
    return list;
}

void waitIdle(ThumbnailLoader &loader)
{
    QElapsedTimer t;
    t.start();
    while (loader.pendingCount() > 0 && t.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();
}

struct Figures {
    double openMs = 0;  // made, laid out and first painted (placeholders)
    double firstMs = 0; // until the first screen's thumbnails are painted
    long viewKb = 0;
};

Figures measure(const NVXPhotoList &list, const QString &dir)
{
    Figures f;
    ThumbnailLoader loader([dir](const NVXPhotoData &p) { return dir + QStringLiteral("/%1.jpg").arg(p.photoZpk); },
                           [dir] { return std::make_unique<GeneratedFetcher>(dir); }, 3, qint64(16) << 20);
    const long before = currentRssKb();
    QElapsedTimer t;
    t.start();
    {
        NVXCategoryViewController view(PhotoCategory::CameraRoll, QStringLiteral("Camera Roll"), &loader, list, true);
        view.resize(846, 546);
        view.show();
        view.repaint();
        f.openMs = t.nsecsElapsed() / 1e6;
        waitIdle(loader);
        view.gridView()->viewport()->repaint();
        f.firstMs = t.nsecsElapsed() / 1e6;
        f.viewKb = currentRssKb() - before;
    }
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int large = argValue(args, "--large", 50000);
    const int small = argValue(args, "--small", 50);
    const int runs = qMax(1, argValue(args, "--runs", 5));
    QTemporaryDir tmp(QDir::currentPath() + "/bench-category-XXXXXX");

    std::printf("Camera Roll view, 846 x 546, thumbnails fetched when first shown; median of %d runs\n", runs);
    std::printf("%9s %14s %22s %12s %12s\n", "pictures", "open + paint", "first screen + thumbs", "records", "view adds");
    const long start = currentRssKb();
    double firstOf[2] = {0, 0};
    int which = 0;
    for (int count : {small, large}) {
        const long beforeRecords = currentRssKb();
        const NVXPhotoList list = records(count);
        const long recordsKb = currentRssKb() - beforeRecords;
        const QString dir = tmp.filePath(QString::number(count));
        QDir().mkpath(dir);
        std::vector<double> open, first;
        long viewKb = 0;
        for (int r = 0; r < runs; ++r) {
            // Every run fetches afresh: a new loader, its cache empty (the
            // picture files stay, as a device's would).
            const Figures f = measure(list, dir);
            open.push_back(f.openMs);
            first.push_back(f.firstMs);
            viewKb = qMax(viewKb, f.viewKb);
        }
        firstOf[which++] = bench::median(first);
        std::printf("%9d %11.1f ms %19.1f ms %9.1f MB %9.1f MB\n", count, bench::median(open), bench::median(first),
                    recordsKb / 1024.0, viewKb / 1024.0);
    }
    std::printf("ratio of the first screens (large / small): %.2f (target: at most 2)\n",
                firstOf[0] > 0 ? firstOf[1] / firstOf[0] : 0.0);
    std::printf("resident memory at start: %.1f MB, peak of the run: %.1f MB (target: under 300 MB)\n",
                start / 1024.0, peakRssKb() / 1024.0);
    return 0;
}
