/*
 * Paints a grid tile in layers inside one saved painter state: the card (a drawn rounded card on a
 * dark palette, the frame artwork otherwise), the thumbnail or a placeholder, the selected frame,
 * the badge and the keyboard ring. thumbnailRect holds the geometry for placing a thumbnail, and
 * it is static so it can be called without a delegate.
 */
#include "PictureTileDelegate.h"

#include "Artwork.h"
#include "InterfaceStyle.h"
#include "PhotoListModel.h"
#include "ThumbnailPlaceholder.h"

#include <QPainter>

// Example: a 104x104 tile at (0,0) and a 400x300 thumbnail give a 96x96 box, a 96x72 fit and the
// rectangle (4,16,96,72).
QRect PictureTileDelegate::thumbnailRect(const QRect &tile, const QSize &size)
{
    // Fitted into the tile less its border, larger tiles showing larger
    // thumbnails.
    const QSize box = (tile.size() - QSize(2 * kThumbnailInset, 2 * kThumbnailInset)).expandedTo(QSize(1, 1));
    // The box and the picture size are both raised to at least 1x1, so an empty tile or picture
    // still scales to a non-empty size.
    QSize fitted = size.expandedTo(QSize(1, 1));
    fitted.scale(box, Qt::KeepAspectRatio);
    // Scaling a very thin picture can round one side to zero; this keeps it at 1.
    fitted = fitted.expandedTo(QSize(1, 1));
    // Centring halves the leftover space with integer division, so an odd leftover puts the extra
    // point on the right or bottom.
    return QRect(tile.x() + (tile.width() - fitted.width()) / 2, tile.y() + (tile.height() - fitted.height()) / 2,
                 fitted.width(), fitted.height());
}

void PictureTileDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QRect tile = option.rect;
    // The artwork pixmaps are made at the device's pixel ratio so they stay sharp on dense
    // screens; with no device, 1.0 is used.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // The save and restore around all the layers keep the pen, brush and hints set here from
    // reaching the next item painted with this painter.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // The tile's card: the drawn frame on a light theme, a card a shade off
    // the list's ground under a dark one.
    if (InterfaceStyle::isDark(option.palette)) {
        const QColor ground = option.palette.color(QPalette::Base);
        painter->setPen(QPen(InterfaceStyle::mix(ground, option.palette.color(QPalette::Text), 0.22), 1));
        painter->setBrush(InterfaceStyle::mix(ground, option.palette.color(QPalette::Text), 0.1));
        // The half-point inset puts the 1-point pen on pixel centres, so the edge is not blurred
        // across two pixels.
        painter->drawRoundedRect(QRectF(tile).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    } else {
        painter->drawPixmap(tile.topLeft(), Artwork::pixmap(QStringLiteral("select-bor"), tile.size(), ratio));
    }
    const QImage thumbnail = index.data(PhotoListModel::ThumbnailRole).value<QImage>();
    if (!thumbnail.isNull()) {
        painter->drawImage(thumbnailRect(tile, thumbnail.size()), thumbnail);
    } else {
        // The role holds the state as an int, so it is converted back to the enum here.
        const auto state = ThumbnailState(index.data(PhotoListModel::ThumbnailStateRole).toInt());
        ThumbnailPlaceholder::paint(painter, QRectF(tile.adjusted(14, 14, -14, -14)), state, option.palette, 6);
    }
    if (option.state & QStyle::State_Selected)
        painter->drawPixmap(tile.topLeft(), Artwork::pixmap(QStringLiteral("select-bor2"), tile.size(), ratio));
    if (index.data(PhotoListModel::IsVideoRole).toBool()) {
        const QSize badge = Artwork::naturalSize(QStringLiteral("video"));
        // The badge's top-left is found from the tile's outer corner: for a tile at (0,0) of 104
        // and a 20x20 badge, (104,104) minus (25,25) gives (79,79).
        painter->drawPixmap(tile.bottomRight() + QPoint(1, 1) - QPoint(badge.width() + 5, badge.height() + 5),
                            Artwork::pixmap(QStringLiteral("video"), ratio));
    }
    // The ring needs both flags, so it shows only when focus arrived by keyboard and is not drawn
    // after a mouse click; it sits 4 points outside the tile.
    if (option.state & QStyle::State_HasFocus && option.state & QStyle::State_KeyboardFocusChange) {
        // The keyboard's place: a solid ring in the gap around the tile.
        painter->setPen(QPen(option.palette.color(QPalette::Highlight), 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(tile).adjusted(-4, -4, 4, 4), 8, 8);
    }
    painter->restore();
}

QSize PictureTileDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // The grid's square is used as the size; 104x104 is the fallback when the option carries no
    // valid rectangle.
    return option.rect.size().isValid() ? option.rect.size() : QSize(104, 104);
}
