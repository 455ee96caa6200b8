#include "ThumbnailPlaceholder.h"

#include "Artwork.h"

#include <QPainter>
#include <QPainterPath>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace {

// Straight-line blend per channel: t of 0 gives a and 1 gives b. The result is always opaque
// because alpha is not carried over.
QColor mix(const QColor &a, const QColor &b, qreal t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

} // namespace

QColor ThumbnailPlaceholder::tileColour(const QPalette &palette)
{
    // With a white base and black text, each channel is 1 - 0.07 = 0.93, a faint grey.
    return mix(palette.color(QPalette::Base), palette.color(QPalette::Text), 0.07);
}

QColor ThumbnailPlaceholder::glyphColour(const QPalette &palette)
{
    return mix(palette.color(QPalette::Base), palette.color(QPalette::Text), 0.45);
}

int ThumbnailPlaceholder::glyphSide(qreal side)
{
    // Half the shorter side, kept between 12 and 48: 60 gives 30, 100 gives 48, and 10 gives 12.
    return std::clamp(int(std::lround(side * 0.5)), 12, 48);
}

void ThumbnailPlaceholder::paint(QPainter *painter, const QRectF &rect, ThumbnailState state,
                                 const QPalette &palette, qreal radius, const QRectF &glyphArea)
{
    if (!painter || rect.isEmpty())
        return;
    // save and restore leave the caller's hints and composition as they were.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath tile;
    tile.addRoundedRect(rect, radius, radius);
    painter->fillPath(tile, tileColour(palette));
    if (state == ThumbnailState::Missing) {
        const QRectF area = glyphArea.isEmpty() ? rect : glyphArea.intersected(rect);
        const int side = glyphSide(std::min(area.width(), area.height()));
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const QPixmap shape = Artwork::pixmap(QStringLiteral("no_picture"), QSize(side, side), ratio);
        if (!shape.isNull()) {
            // The drawing gives the shape; the palette gives the colour.
            QPixmap tinted(shape.size());
            tinted.setDevicePixelRatio(shape.devicePixelRatio());
            tinted.fill(Qt::transparent);
            {
                QPainter p(&tinted);
                p.drawPixmap(0, 0, shape);
                p.setCompositionMode(QPainter::CompositionMode_SourceIn);
                p.fillRect(QRect(QPoint(0, 0), shape.size()), glyphColour(palette));
            }
            // This is the top-left point that centres the glyph, rounded to whole points.
            const QPointF at(area.center().x() - side / 2.0, area.center().y() - side / 2.0);
            painter->drawPixmap(QPointF(std::round(at.x()), std::round(at.y())), tinted);
        }
    }
    painter->restore();
}
