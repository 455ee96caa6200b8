#pragma once

#include <QStyledItemDelegate>

// Paints one picture tile in a 104 x 104 rectangle, in this order: the tile
// frame ("select-bor"), the thumbnail centred (fitted into the tile; the
// loading or the no-picture look of ThumbnailPlaceholder without it), the selected frame
// ("select-bor2") when selected, the video badge ("video") at (77, 77) for
// a video.
class PictureTileDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int kThumbnailBox = 96;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // Where a thumbnail of `size` is drawn inside a tile at `tile`.
    static QRect thumbnailRect(const QRect &tile, const QSize &size);
};
