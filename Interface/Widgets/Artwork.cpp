/*
 * Loads the SVG pictures under the /images resource prefix by name and renders them to pixmaps.
 * naturalSize looks each name up once and caches its size in a hash. An empty size there marks a
 * missing drawing, which is also logged once into the missing list. pixmap asks naturalSize first,
 * then renders into a bounded pixmap cache keyed by name, size and ratio. A single mutex guards
 * the size hash, the missing list and the cache.
 */
#include "Artwork.h"

#include <QCache>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QSvgRenderer>
#include <QtGlobal>

namespace {

QMutex &lock()
{
    static QMutex mutex;
    return mutex;
}

QStringList &missing()
{
    static QStringList names;
    return names;
}

QHash<QString, QSize> &sizes()
{
    static QHash<QString, QSize> known;
    return known;
}

// Rendered pictures, keyed by name, size and ratio; bounded so that a long
// session with many sizes does not grow without end.
QCache<QString, QPixmap> &rendered()
{
    // The cost unit is bytes, so the cache holds about 32 MiB of rendered pictures.
    static QCache<QString, QPixmap> cache(32 * 1024 * 1024);
    return cache;
}

QString baseName(const QString &name)
{
    // chopped(4) drops ".png" in any letter case, so "Tips.PNG" becomes "Tips".
    return name.endsWith(QLatin1String(".png"), Qt::CaseInsensitive) ? name.chopped(4) : name;
}

void noteMissing(const QString &name)
{
    if (!missing().contains(name)) {
        missing().append(name);
        qWarning("artwork: no picture named \"%s\"", qPrintable(name));
    }
}

} // namespace

QString Artwork::resourcePath(const QString &name)
{
    return QStringLiteral(":/images/") + baseName(name) + QStringLiteral(".svg");
}

bool Artwork::exists(const QString &name)
{
    return !name.isEmpty() && QFile::exists(resourcePath(name));
}

QSize Artwork::naturalSize(const QString &name)
{
    QMutexLocker guard(&lock());
    const QString key = baseName(name);
    auto it = sizes().constFind(key);
    // A cached empty size answers a missing name without checking the file or logging it again.
    if (it != sizes().constEnd())
        return *it;
    QSize size;
    if (!name.isEmpty() && QFile::exists(resourcePath(name))) {
        QSvgRenderer renderer(resourcePath(name));
        if (renderer.isValid())
            size = renderer.defaultSize();
    }
    if (size.isEmpty())
        noteMissing(name);
    // Missing names are cached too, with an empty size, until clearMissingNames erases them.
    sizes().insert(key, size);
    return size;
}

QPixmap Artwork::pixmap(const QString &name, qreal devicePixelRatio)
{
    const QSize size = naturalSize(name);
    if (size.isEmpty())
        return {};
    return pixmap(name, size, devicePixelRatio);
}

QPixmap Artwork::pixmap(const QString &name, const QSize &size, qreal devicePixelRatio)
{
    if (size.isEmpty() || naturalSize(name).isEmpty())
        return {};
    // A ratio of zero or less is treated as 1.
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    // For "tips.png" at 32 by 32 on a ratio-2 screen the key is "tips@32x32@2".
    const QString key = QStringLiteral("%1@%2x%3@%4").arg(baseName(name)).arg(size.width()).arg(size.height()).arg(ratio);
    // The lock is taken only after naturalSize has returned, because naturalSize locks the same
    // non-recursive mutex itself.
    QMutexLocker guard(&lock());
    if (QPixmap *hit = rendered().object(key))
        return *hit;
    QSvgRenderer renderer(resourcePath(name));
    // Device pixels are rounded up, so 10 by 10 at ratio 1.25 becomes a 13 by 13 image.
    const QSize device(qCeil(size.width() * ratio), qCeil(size.height() * ratio));
    QImage image(device, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The painter lives in its own block so that it finishes before the image is converted.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(device)));
    }
    QPixmap result = QPixmap::fromImage(image);
    result.setDevicePixelRatio(ratio);
    // The cost is clamped to 16 MiB, so the int cast cannot overflow and each entry stays under
    // the cache's 32 MiB limit.
    rendered().insert(key, new QPixmap(result), int(qMin<qint64>(qint64(device.width()) * device.height() * 4, 1 << 24)));
    return result;
}

QStringList Artwork::missingNames()
{
    QMutexLocker guard(&lock());
    return missing();
}

void Artwork::clearMissingNames()
{
    QMutexLocker guard(&lock());
    missing().clear();
    // Forget what was learnt about missing names so that they are noted again.
    for (auto it = sizes().begin(); it != sizes().end();) {
        if (it->isEmpty())
            it = sizes().erase(it);
        else
            ++it;
    }
}
