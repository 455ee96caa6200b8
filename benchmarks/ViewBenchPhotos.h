#pragma once

// What the view benchmarks share: session-like records made in memory, and a
// thumbnail fetcher that writes a small picture per record on first use, so
// only what a view asks for costs anything.

#include "PhotoRecord.h"
#include "ThumbnailLoader.h"

#include <QColor>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>

namespace bench {

class GeneratedFetcher : public ThumbnailFetcher {
public:
    explicit GeneratedFetcher(QString dir) : dir_(std::move(dir)) {}
    QString fetch(const PhotoRecordPtr &photo) override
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

inline PhotoList records(int count)
{
    PhotoList list = makePhotoList();
    list->reserve(count);
    for (int i = 0; i < count; ++i) {
        auto p = std::make_shared<PhotoRecord>();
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

// Runs the event loop until the loader has nothing queued or in flight.
inline bool waitIdle(ThumbnailLoader &loader, int ms = 60000)
{
    QElapsedTimer t;
    t.start();
    while (loader.pendingCount() > 0 && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();
    return loader.pendingCount() == 0;
}

} // namespace bench
