#pragma once

#include <QTableView>

#include <memory>

class ListTableHeader;
class PhotoListModel;
class SelectionGestures;

// The list table of a category: one row per picture (check box, thumbnail,
// name, time, size) over a PhotoListModel. A row's check mark is its
// selection in the selection model, changed as SelectionGestures says: a
// click selects the row alone, Ctrl+click toggles it, Shift+click and
// Ctrl+Shift+click select or add a range; a click on a row's check box
// toggles that row; arrows move the current row (Shift adds the range from
// the anchor), Space toggles it, Escape clears. A double click or Enter asks
// for the preview (pictureActivated). The current row carries a ring in
// the palette's highlight colour while the table has the focus. A click on
// the Name, Time or Size title sorts the rows (the model's order, shared
// with the grid). The header's select-all box checks or clears every row
// and follows the rows (checked when every row is). Ctrl+A checks every
// row; Tab leaves the table; other shortcuts go through to the window.
class PictureListTable : public QTableView {
    Q_OBJECT
public:
    explicit PictureListTable(QWidget *parent = nullptr);
    ~PictureListTable() override;

    void setPhotoModel(PhotoListModel *model);
    PhotoListModel *photoModel() const { return model_; }
    ListTableHeader *imageHeader() const { return header_; }
    void changeAllCheckBoxStatus(bool checked);
    QList<int> checkedRows() const;
    int clickNum() const { return clickNum_; }
    // The colour of the current row's ring.
    QColor ringColour() const;

signals:
    void pictureActivated(const QModelIndex &index);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void followSelection();
    QRect rowRect(int row) const;

    PhotoListModel *model_ = nullptr;
    ListTableHeader *header_;
    std::unique_ptr<SelectionGestures> gestures_;
    int clickNum_ = 0;
    bool pressPending_ = false; // see PictureGrid
};
