#include "PictureTileDelegate.h"

#include "Artwork.h"
#include "PhotoListModel.h"
#include "ThumbnailPlaceholder.h"

#include <QPainter>

QRect PictureTileDelegate::thumbnailRect(const QRect &tile, const QSize &size)
{
    QSize fitted = size;
    if (fitted.width() > kThumbnailBox || fitted.height() > kThumbnailBox)
        fitted.scale(kThumbnailBox, kThumbnailBox, Qt::KeepAspectRatio);
    fitted = fitted.expandedTo(QSize(1, 1));
    return QRect(tile.x() + (tile.width() - fitted.width()) / 2, tile.y() + (tile.height() - fitted.height()) / 2,
                 fitted.width(), fitted.height());
}

void PictureTileDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QRect tile = option.rect;
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawPixmap(tile.topLeft(), Artwork::pixmap(QStringLiteral("select-bor"), ratio));
    const QImage thumbnail = index.data(PhotoListModel::ThumbnailRole).value<QImage>();
    if (!thumbnail.isNull()) {
        painter->drawImage(thumbnailRect(tile, thumbnail.size()), thumbnail);
    } else {
        const auto state = ThumbnailState(index.data(PhotoListModel::ThumbnailStateRole).toInt());
        ThumbnailPlaceholder::paint(painter, QRectF(tile.adjusted(14, 14, -14, -14)), state, option.palette, 6);
    }
    if (option.state & QStyle::State_Selected)
        painter->drawPixmap(tile.topLeft(), Artwork::pixmap(QStringLiteral("select-bor2"), ratio));
    if (index.data(PhotoListModel::IsVideoRole).toBool())
        painter->drawPixmap(tile.topLeft() + QPoint(77, 77), Artwork::pixmap(QStringLiteral("video"), ratio));
    if (option.state & QStyle::State_HasFocus && option.state & QStyle::State_KeyboardFocusChange) {
        painter->setPen(QPen(QColor(3, 122, 199), 1, Qt::DotLine));
        painter->drawRoundedRect(QRectF(tile).adjusted(-2.5, -2.5, 2.5, 2.5), 7, 7);
    }
    painter->restore();
}

QSize PictureTileDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return QSize(104, 104);
}
