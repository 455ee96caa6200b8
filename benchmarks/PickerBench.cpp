// bench_picker [--pictures N] [--runs R]
//
// Preparing the import picker's records: the header-size read and scaled
// preview decode of PickerRecordLoader, against decoding every picture in
// full and cutting the preview from that (what a picker needs no more than
// the header and a 54-pixel preview for). Pictures are 12 MP JPEGs.

#include "BenchUtil.h"
#include "ImageOperations.h"
#include "PickerRecordLoader.h"

#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int count = bench::argValue(args, "--pictures", 8);
    const int runs = bench::argValue(args, "--runs", 3);

    QTemporaryDir dir;
    QStringList paths;
    QImage picture(4000, 3000, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, 4000, 3000);
    gradient.setColorAt(0, Qt::darkBlue);
    gradient.setColorAt(1, Qt::yellow);
    painter.fillRect(picture.rect(), gradient);
    painter.end();
    for (int i = 0; i < count; ++i) {
        const QString path = dir.filePath(QStringLiteral("p%1.jpg").arg(i));
        picture.save(path, "jpeg", 90);
        paths << path;
    }
    picture = QImage();

    int prepared = 0;
    const double scaledMs = bench::medianMs(runs, [&] {
        for (const QString &path : paths)
            prepared += PickerRecordLoader::prepareRecord(path) ? 1 : 0;
    });
    int decoded = 0;
    const double fullMs = bench::medianMs(runs, [&] {
        for (const QString &path : paths) {
            const QImage cover = ImageOperations::squareCover(path, PickerRecordLoader::kPreviewSide);
            decoded += cover.isNull() ? 0 : 1;
        }
    });

    std::printf("pictures: %d of 4000x3000 (JPEG), median of %d runs\n", count, runs);
    std::printf("picker preparation (header size, scaled decode): %8.1f ms  %6.1f ms/picture\n", scaledMs,
                scaledMs / count);
    std::printf("full decode then cut                            : %8.1f ms  %6.1f ms/picture\n", fullMs,
                fullMs / count);
    std::printf("records: %d prepared, %d decoded (over all runs)\n", prepared, decoded);
    return prepared == decoded ? 0 : 1;
}
