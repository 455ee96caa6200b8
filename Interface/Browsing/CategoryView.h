#pragma once

#include "PhotoRecord.h"
#include "PhotoCategory.h"
#include "PhotoListModel.h"

#include <QWidget>

class ButtonKeyNavigation;
class ThumbnailLoader;
class PictureGrid;
class PictureButton;
class PictureListTable;
class PhotoListModel;
class QAbstractItemView;
class QLabel;
class QSlider;
class QStackedWidget;

// The pictures of one category (Camera Roll, Photo Library, Photo Stream or
// one album) as a thumbnail grid or a list, with the function bar above
// them: the title with the count, refresh, export (and, in the Camera Roll,
// delete; in the Photo Library import, delete and add to album; in an album
// import and delete), and the grid and list buttons.
//
// Grid and list are two views over one model (one order: the list's titles
// sort both); the check marks are the views' selection, carried over when
// the mode changes. Buttons that act on the selection are enabled only
// while something is selected. Under the pictures a status line tells how
// many pictures there are and how many are selected, with a slider for the
// size of the grid's tiles.
//
// The keyboard: the bar's buttons are each a Tab stop (the arrows move
// along the bar, Enter presses), the grid or list one more; every button
// and the grid and list carry an accessible name and description. The view
// never touches the device: the list comes from the device session and is
// swapped in (setList) on the UI thread when the session announces an
// update; the browser asks for refreshes through actionRequested().
class CategoryView : public QWidget {
    Q_OBJECT
public:
    enum class Action { Refresh, Export, Delete, Import, AddToAlbum };
    Q_ENUM(Action)

    // `loader` is the device session's thumbnail loader (may be null:
    // placeholders only). The Photo Library and an album that is `editable`
    // also offer Import and Delete, the Photo Library Add to album too.
    CategoryView(PhotoCategory category, const QString &title, ThumbnailLoader *loader,
                              const PhotoList &list, bool grid, QWidget *parent = nullptr, bool editable = true);
    ~CategoryView() override;

    PhotoCategory category() const { return category_; }
    // True in grid mode, false in list mode.
    bool isView() const { return grid_; }
    void displayView();     // to the grid
    void displayListView(); // to the list
    // Replaces the pictures shown (after the session's update); the check
    // marks of pictures still present stay.
    void setList(const PhotoList &list);
    const PhotoList &list() const { return list_; }
    void setTitle(const QString &title);
    QString titleText() const;
    // The checked pictures, in list order.
    QList<PhotoRecordPtr> selectedPhotos() const;
    void selectAll();
    void clearSelection();
    // The pictures in the order shown (the list's own, or sorted).
    PhotoList shownList() const;

    // Whether the function of `action` can be used now (its button is
    // there and enabled), and using it as its button does.
    bool canTrigger(Action action) const;
    void trigger(Action action);

    // The tile size of the grid (PictureGridLayout::tileSizes()).
    int tileSize() const;
    void setTileSize(int size);
    // The widget that takes the keyboard focus for the content: the grid or
    // the list, or the first usable button of the bar when there is no
    // picture.
    QWidget *focusTarget() const;

    // "3 of 1,500 selected", or "1,500 pictures" when none is selected
    // (localized, with the locale's digits).
    static QString statusText(int selected, int total);
    QLabel *statusLabel() const { return status_; }
    QSlider *sizeSlider() const { return slider_; }

    PictureGrid *gridView() const { return grid_view_; }
    PictureListTable *tableView() const { return table_; }
    PictureButton *button(Action action) const;
    // The grid (true) or list button of the bar.
    PictureButton *modeButton(bool grid) const { return grid ? gridButton_ : listButton_; }
    bool isShowingEmptyState() const;

signals:
    // A function button was used; the photos are the selection at that moment.
    void actionRequested(CategoryView::Action action, const QList<PhotoRecordPtr> &photos);
    // A picture was opened (Enter or a double click on its tile or row).
    void previewRequested(const PhotoRecordPtr &photo);
    // The tiles' size changed (Ctrl+wheel, the slider, setTileSize).
    void tileSizeChanged(int size);
    // The selection, the mode or the list changed (what can be used now).
    void stateChanged();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void selectionChanged();
    void showCurrent();
    QList<int> selectedRows() const;
    void copySelection(QAbstractItemView *from, QAbstractItemView *to);
    void request(Action action);

    PhotoCategory category_;
    QString title_;
    PhotoList list_;
    bool grid_;
    PhotoListModel *model_;
    QLabel *titleLabel_;
    QStackedWidget *stack_;
    PictureGrid *grid_view_;
    PictureListTable *table_;
    QLabel *empty_;
    PictureButton *refresh_;
    PictureButton *export_;
    PictureButton *delete_ = nullptr;
    PictureButton *import_ = nullptr;
    PictureButton *addToAlbum_ = nullptr;
    PictureButton *gridButton_;
    PictureButton *listButton_;
    ButtonKeyNavigation *barKeys_;
    QLabel *status_;
    QSlider *slider_;
};
