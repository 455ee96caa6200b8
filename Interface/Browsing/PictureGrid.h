#pragma once

#include "PictureGridLayout.h"

#include <QAbstractItemView>

#include <memory>

class PhotoListModel;
class SelectionGestures;

// The picture grid of a category: a view over a PhotoListModel that paints
// only the tiles on screen (PictureTileDelegate) at the places of a
// PictureGridLayout for the view's width and the tile size, with the
// selection model holding the check marks.
//
// Selection follows SelectionGestures: a click selects one tile, Ctrl+click
// toggles, Shift+click selects a range, Ctrl+Shift+click adds one; dragging
// from empty space draws a rubber band that selects the tiles it meets
// (Ctrl adds them); arrows move the current tile (Shift adds the range from
// the anchor), Space toggles it, Escape clears, Enter or a double click asks
// for the preview (pictureActivated). Ctrl+wheel makes the tiles bigger or
// smaller. Tab leaves the grid.
//
// A press on empty space without Ctrl clears the selection; Ctrl+A selects
// every tile. Both touch this grid only, so the tiles of other categories
// keep their selection. The grid takes Ctrl+A and its navigation keys only;
// every other shortcut (Ctrl+Q, Ctrl+W, menus) goes through to the window.
class PictureGrid : public QAbstractItemView {
    Q_OBJECT
public:
    explicit PictureGrid(QWidget *parent = nullptr);
    ~PictureGrid() override;

    // The category mark ("CAMERA", "LIBRARY", "STREAM", "SINGLE").
    void setWhich(const QString &mark) { mark_ = mark; }
    QString which() const { return mark_; }
    void setPhotoModel(PhotoListModel *model);
    PhotoListModel *photoModel() const { return model_; }

    // The tile side in points (one of PictureGridLayout::tileSizes()).
    int tileSize() const { return tile_; }
    void setTileSize(int size);
    // The layout at the present width and tile size.
    PictureGridLayout gridLayout() const;
    // The rubber band being drawn (viewport coordinates); empty when none.
    QRect rubberBand() const;

    void selectAllTiles();
    void clearTileSelection();
    QList<int> selectedRows() const;
    // The visible tile range, or (0, -1).
    std::pair<int, int> visibleRange() const;

    QRect visualRect(const QModelIndex &index) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint &point) const override;
    QSize sizeHint() const override;

signals:
    void pictureActivated(const QModelIndex &index);
    // The tile size changed (Ctrl+wheel or setTileSize).
    void tileSizeChanged(int size);

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override { return 0; }
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex &) const override { return false; }
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection &selection) const override;
    void updateGeometries() override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool event(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles = QList<int>()) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    static bool isSelectAll(const QKeyEvent *event);
    void releaseOffscreenThumbnails();
    // A tile's rectangle with room for the focus ring around it.
    QRect ringRect(const QModelIndex &index) const;
    void updateBand(const QPoint &viewportPoint);

    PhotoListModel *model_ = nullptr;
    QString mark_;
    int tile_ = PictureGridLayout::kDefaultTile;
    std::unique_ptr<SelectionGestures> gestures_;
    // The last mouse event was a press: a double click that follows it is
    // the same press (platforms differ in sending both).
    bool pressPending_ = false;
    // The rubber band: its corners in document coordinates while dragging.
    bool banding_ = false;
    QPoint bandOrigin_;
    QPoint bandEnd_;
};
