// The picture grid over 50 and over 50,000 records, in one run: the time to
// lay out and paint the first screen (until its thumbnails are delivered and
// painted), to jump to the end and paint that screen, and to scroll to the
// end page by page painting every page; with the resident memory after each
// and the bytes held by the thumbnail cache. Thumbnails come through a
// ThumbnailLoader whose fetcher writes a small picture per record, so only
// what is asked for costs anything.
//
//   bench_grid [--large N] [--small N] [--cache-mb M]

#include "BenchUtil.h"
#include "ViewBenchPhotos.h"
#include "PictureGrid.h"
#include "PhotoListModel.h"
#include "ThumbnailLoader.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QScrollBar>
#include <QTemporaryDir>

#include <cstdio>

namespace {

struct Figures {
    double firstScreenMs = 0, jumpToEndMs = 0, scrollMs = 0, paintMs = 0;
    int pages = 0, fetches = 0;
    long recordsKb = 0, gridKb = 0;
    qint64 cacheBytes = 0;
};

Figures measure(int count, const QString &dir, qint64 cacheBytes)
{
    Figures f;
    const long start = bench::currentRssKb();
    const PhotoList list = bench::records(count);
    const long withRecords = bench::currentRssKb();
    f.recordsKb = withRecords - start;
    ThumbnailLoader loader([dir](const PhotoRecord &p) { return dir + QStringLiteral("/%1.jpg").arg(p.photoZpk); },
                           [dir] { return std::make_unique<bench::GeneratedFetcher>(dir); }, 3, cacheBytes);
    PhotoListModel model;
    model.setThumbnailLoader(&loader);
    PictureGrid grid;
    grid.resize(846, 502);

    QElapsedTimer t;
    t.start();
    model.setList(list);
    grid.setPhotoModel(&model);
    grid.show();
    grid.viewport()->repaint();
    bench::waitIdle(loader);
    grid.viewport()->repaint();
    f.firstScreenMs = t.nsecsElapsed() / 1e6;

    QScrollBar *bar = grid.verticalScrollBar();
    t.restart();
    bar->setValue(bar->maximum());
    grid.viewport()->repaint();
    bench::waitIdle(loader);
    grid.viewport()->repaint();
    f.jumpToEndMs = t.nsecsElapsed() / 1e6;

    // Page by page from the top, painting every page as a scroll would,
    // without waiting for the thumbnails of pages scrolled past.
    bar->setValue(0);
    bench::waitIdle(loader);
    t.restart();
    for (int value = 0;; value += bar->pageStep()) {
        bar->setValue(qMin(value, bar->maximum()));
        QElapsedTimer paint;
        paint.start();
        grid.viewport()->repaint();
        f.paintMs += paint.nsecsElapsed() / 1e6;
        QCoreApplication::processEvents();
        ++f.pages;
        if (value >= bar->maximum())
            break;
    }
    bench::waitIdle(loader);
    f.scrollMs = t.nsecsElapsed() / 1e6;
    f.fetches = loader.fetchCount();
    f.cacheBytes = loader.cachedBytes();
    f.gridKb = bench::currentRssKb() - withRecords;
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
    const qint64 cache = qint64(bench::argValue(args, "--cache-mb", 16)) << 20;
    QTemporaryDir tmp(QDir::currentPath() + "/bench-grid-XXXXXX");

    std::printf("picture grid, 846 x 502 (4 rows of 6 on screen), thumbnail cache %lld MB\n",
                static_cast<long long>(cache >> 20));
    std::printf("%9s %13s %12s %14s %6s %15s %8s %10s %12s %12s\n", "pictures", "first screen", "jump to end",
                "scroll to end", "pages", "paint per page", "fetches", "cache", "records", "grid + cache");
    const long before = bench::currentRssKb();
    for (int count : {small, large}) {
        QDir(tmp.path()).mkpath(QString::number(count));
        const Figures f = measure(count, tmp.filePath(QString::number(count)), cache);
        std::printf("%9d %10.1f ms %9.1f ms %11.1f ms %6d %12.2f ms %8d %7.1f MB %9.1f MB %9.1f MB\n", count,
                    f.firstScreenMs, f.jumpToEndMs, f.scrollMs, f.pages, f.pages ? f.paintMs / f.pages : 0.0,
                    f.fetches, f.cacheBytes / 1048576.0, f.recordsKb / 1024.0, f.gridKb / 1024.0);
    }
    std::printf("resident memory before: %.1f MB, peak of the run: %.1f MB\n", before / 1024.0, bench::peakRssKb() / 1024.0);
    std::printf("(records: the session's own list, made here for the grid; grid + cache: what showing them added,\n"
                " thumbnails of every page scrolled past included, bounded by the cache)\n");
    return 0;
}
