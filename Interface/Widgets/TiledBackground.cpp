#include "TiledBackground.h"

#include "Artwork.h"
#include "InterfaceStyle.h"

#include <QPainter>

TiledBackground::TiledBackground(const QString &imageName, QWidget *parent)
    : QWidget(parent), imageName_(imageName)
{
}

void TiledBackground::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The tiles are drawn for a light theme; under a dark one the view is
    // a band of the palette's colours, a shade lighter at the top.
    if (InterfaceStyle::isDark(palette())) {
        InterfaceStyle::fillBand(painter, rect(), palette());
        return;
    }
    const QSize tile = Artwork::naturalSize(imageName_);
    if (tile.isEmpty())
        return;
    // Tiles stretch to the view's height so a band drawn in one row covers
    // the whole view; copies always start at x 0, so partial updates line
    // up with full ones (the painter is clipped to the updated area).
    const QPixmap picture = Artwork::pixmap(imageName_, QSize(tile.width(), height()), devicePixelRatioF());
    for (int x = 0; x < width(); x += tile.width())
        painter.drawPixmap(x, 0, picture);
}
