#pragma once

#include "PhotoRecord.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <functional>

// Records for views: `count` pictures, every `videoEvery`-th one a video.
inline PhotoList makeRecords(int count, int videoEvery = 0)
{
    PhotoList list = makePhotoList();
    for (int i = 0; i < count; ++i) {
        auto p = std::make_shared<PhotoRecord>();
        p->photoZpk = i + 1;
        p->photoName = QStringLiteral("IMG_%1.JPG").arg(i + 1, 4, 10, QLatin1Char('0'));
        p->photoKind = videoEvery > 0 && (i + 1) % videoEvery == 0 ? 1 : 0;
        p->photoSize = 1000 * (i + 1);
        p->photoDateData = 450000000 + i;
        list->append(p);
    }
    return list;
}

// Processes events until `done` holds or the time is up.
inline bool waitUntil(const std::function<bool()> &done, int ms = 3000)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

inline QImage renderOf(QWidget &widget, const QRegion &region = QRegion())
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::magenta);
    // render() draws the region's top-left at the offset given: keep it in place.
    const QRegion source = region.isEmpty() ? QRegion(widget.rect()) : region;
    widget.render(&image, source.boundingRect().topLeft(), source, QWidget::DrawChildren);
    return image;
}

// A double click as platforms deliver it: either press, release, press,
// double click, release, or press, release, double click (no second press).
inline void doubleClick(QWidget *w, const QPoint &at, bool secondPress)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, at);
    if (secondPress)
        QTest::mousePress(w, Qt::LeftButton, {}, at);
    QTest::mouseDClick(w, Qt::LeftButton, {}, at);
    QTest::mouseRelease(w, Qt::LeftButton, {}, at);
}
