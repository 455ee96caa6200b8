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
#include "ViewBenchPhotos.h"
#include "CategoryView.h"
#include "PictureGrid.h"
#include "ThumbnailLoader.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>

#include <cstdio>

namespace {

struct Figures {
    double openMs = 0;  // made, laid out and first painted (placeholders)
    double firstMs = 0; // until the first screen's thumbnails are painted
    long viewKb = 0;
};

Figures measure(const PhotoList &list, const QString &dir)
{
    Figures f;
    ThumbnailLoader loader([dir](const PhotoRecord &p) { return dir + QStringLiteral("/%1.jpg").arg(p.photoZpk); },
                           [dir] { return std::make_unique<bench::GeneratedFetcher>(dir); }, 3, qint64(16) << 20);
    const long before = bench::currentRssKb();
    QElapsedTimer t;
    t.start();
    {
        CategoryView view(PhotoCategory::CameraRoll, QStringLiteral("Camera Roll"), &loader, list, true);
        view.resize(846, 546);
        view.show();
        view.repaint();
        f.openMs = t.nsecsElapsed() / 1e6;
        bench::waitIdle(loader);
        view.gridView()->viewport()->repaint();
        f.firstMs = t.nsecsElapsed() / 1e6;
        f.viewKb = bench::currentRssKb() - before;
    }
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int large = bench::argValue(args, "--large", 50000);
    const int small = bench::argValue(args, "--small", 50);
    const int runs = qMax(1, bench::argValue(args, "--runs", 5));
    QTemporaryDir tmp(QDir::currentPath() + "/bench-category-XXXXXX");

    std::printf("Camera Roll view, 846 x 546, thumbnails fetched when first shown; median of %d runs\n", runs);
    std::printf("%9s %14s %22s %12s %12s\n", "pictures", "open + paint", "first screen + thumbs", "records", "view adds");
    const long start = bench::currentRssKb();
    double firstOf[2] = {0, 0};
    int which = 0;
    for (int count : {small, large}) {
        const long beforeRecords = bench::currentRssKb();
        const PhotoList list = bench::records(count);
        const long recordsKb = bench::currentRssKb() - beforeRecords;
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
                start / 1024.0, bench::peakRssKb() / 1024.0);
    return 0;
}
