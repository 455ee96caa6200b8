#pragma once

#include "NotificationCenter.h"

#include <QAbstractItemView>

class PhotoListModel;

// The picture grid of a category: a view over a PhotoListModel that paints
// only the tiles on screen (PictureTileDelegate) at the places of
// PictureGridLayout, with the selection model holding the check marks.
//
// A press on a tile toggles its selection; a double click also asks for
// the preview (pictureActivated). A press on empty space clears the
// selection and posts "Click_View"; Ctrl+A selects every tile and posts
// "All_Select_Photo"; both carry {"Which": mark}, and a grid that receives
// one of them with its own mark (from elsewhere) does the same, so tiles of
// other categories keep their selection. The grid takes Ctrl+A and its
// navigation keys only; every other shortcut (Ctrl+Q, Ctrl+W, menus) goes
// through to the window.
class NVXDisplayPictureView : public QAbstractItemView {
    Q_OBJECT
public:
    explicit NVXDisplayPictureView(QWidget *parent = nullptr);
    ~NVXDisplayPictureView() override;

    // The category mark ("CAMERA", "LIBRARY", "STREAM", "SINGLE").
    void setWhich(const QString &mark) { mark_ = mark; }
    QString which() const { return mark_; }
    void setPhotoModel(PhotoListModel *model);
    PhotoListModel *photoModel() const { return model_; }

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
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles = QList<int>()) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    static bool isSelectAll(const QKeyEvent *event);
    int leftMargin() const;
    void observeNotifications();
    void releaseOffscreenThumbnails();

    PhotoListModel *model_ = nullptr;
    QString mark_;
    // The last mouse event was a press: a double click that follows it is
    // the same press (platforms differ in sending both).
    bool pressPending_ = false;
};
