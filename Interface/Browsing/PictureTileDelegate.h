#pragma once

#include <QStyledItemDelegate>

// Paints one picture tile in the square the grid gives it (96 to 256
// points), in this order: the tile frame ("select-bor", drawn to the tile's
// size), the thumbnail centred (fitted into the tile less a 4-point border;
// without it, the loading or the no-picture look of ThumbnailPlaceholder),
// the selected frame ("select-bor2") when selected, the video badge
// ("video") 5 points in from the bottom right corner for a video, and, on
// the current tile of a grid that has the keyboard focus, a ring in the
// palette's highlight colour around the tile.
class PictureTileDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The border between a tile's edge and its thumbnail.
    static constexpr int kThumbnailInset = 4;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // Where a thumbnail of `size` is drawn inside a tile at `tile`.
    static QRect thumbnailRect(const QRect &tile, const QSize &size);
};
