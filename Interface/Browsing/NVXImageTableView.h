#pragma once

#include <QTableView>

class NVXImageTableHeaderView;
class PhotoListModel;

// The list table of a category: one row per picture (check box, thumbnail,
// name, time, size) over a PhotoListModel. A row's check mark is its
// selection in the selection model; a click toggles it, a double click
// asks for the preview (pictureActivated). The header's select-all box
// checks or clears every row and follows the rows (checked when every row
// is). Ctrl+A checks every row; other shortcuts go through to the window.
class NVXImageTableView : public QTableView {
    Q_OBJECT
public:
    explicit NVXImageTableView(QWidget *parent = nullptr);

    void setPhotoModel(PhotoListModel *model);
    PhotoListModel *photoModel() const { return model_; }
    NVXImageTableHeaderView *imageHeader() const { return header_; }
    void changeAllCheckBoxStatus(bool checked);
    QList<int> checkedRows() const;
    int clickNum() const { return clickNum_; }

signals:
    void pictureActivated(const QModelIndex &index);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void followSelection();

    PhotoListModel *model_ = nullptr;
    NVXImageTableHeaderView *header_;
    int clickNum_ = 0;
    bool pressPending_ = false; // see NVXDisplayPictureView
};
