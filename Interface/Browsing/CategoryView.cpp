/*
 * Builds one category's browsing page: a function bar, a stack holding a thumbnail grid, a table
 * and an empty-state label, and a status line with a tile-size slider. The grid and the table
 * share one PhotoListModel fed from list_, so a row number means the same picture in both, and a
 * mode switch copies the selection from one view to the other. Every selection change goes through
 * selectionChanged(), which enables the buttons that need a selection, rewrites the status and
 * emits stateChanged(). Bar clicks and keys go through request(), which attaches the selected
 * photos to actionRequested(). setList() swaps in a new list but keeps check marks and current
 * positions, matched by photo key.
 */
#include "CategoryView.h"

#include "ButtonKeyNavigation.h"
#include "ButtonPictures.h"
#include "InterfaceStyle.h"
#include "Localization.h"
#include "PictureGrid.h"
#include "PictureButton.h"
#include "PictureListTable.h"
#include "TiledBackground.h"
#include "PhotoListModel.h"
#include "PictureGridLayout.h"
#include "PaletteFollower.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QSet>
#include <QSlider>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr int kBarHeight = 44;
constexpr int kStatusHeight = 28;

} // namespace

CategoryView::CategoryView(PhotoCategory category, const QString &title,
                                                     ThumbnailLoader *loader, const PhotoList &list, bool grid,
                                                     QWidget *parent, bool editable)
    : QWidget(parent), category_(category), title_(title), list_(list ? list : makePhotoList()), grid_(grid),
      model_(new PhotoListModel(this))
{
    model_->setThumbnailLoader(loader);
    model_->setList(list_);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The function bar: a light band with the title on the left and the
    // buttons on the right.
    auto *bar = new TiledBackground(QStringLiteral("tvtitle_bg"), this);
    bar->setFixedHeight(kBarHeight);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(14, 0, 10, 0);
    row->setSpacing(6);
    titleLabel_ = new QLabel(bar);
    titleLabel_->setFont(InterfaceStyle::font(13, true));
    QPalette tp = titleLabel_->palette();
    tp.setColor(QPalette::WindowText, PhotoCategories::colour(category_));
    titleLabel_->setPalette(tp);
    titleLabel_->setTextFormat(Qt::PlainText);
    row->addWidget(titleLabel_, 1);

    refresh_ = PictureButton::function("refresh", "MSG_Function_Name_Prompt_Refresh", bar);
    row->addWidget(refresh_);
    const bool edits = editable && (category_ == PhotoCategory::PhotoLibrary || category_ == PhotoCategory::SingleAlbum);
    if (edits) {
        import_ = PictureButton::function("import", "MSG_Function_Name_Prompt_Import", bar);
        row->addWidget(import_);
    }
    // Add to album exists only in an editable Photo Library, so it stays null for an album.
    if (edits && category_ == PhotoCategory::PhotoLibrary) {
        addToAlbum_ = PictureButton::function("add", "MSG_Function_Name_Prompt_AddToAlbum", bar);
        row->addWidget(addToAlbum_);
    }
    // The Camera Roll always gets Delete; any other category gets it only when it can edit. The
    // Photo Stream therefore has no Delete.
    if (category_ == PhotoCategory::CameraRoll || edits) {
        delete_ = PictureButton::function("delete", "MSG_Function_Name_Prompt_Delete", bar);
        row->addWidget(delete_);
    }
    export_ = PictureButton::function("export", "MSG_Function_Name_Prompt_Export", bar);
    row->addWidget(export_);
    row->addSpacing(12);
    gridButton_ = PictureButton::function("view-big", "MSG_Function_Name_Prompt_View", bar);
    listButton_ = PictureButton::function("view-list", "MSG_Function_Name_Prompt_List", bar);
    row->addWidget(gridButton_);
    row->addWidget(listButton_);
    column->addWidget(bar);
    // Every button of the bar is a Tab stop; the arrows move along the bar.
    barKeys_ = new ButtonKeyNavigation(Qt::Horizontal, false, this);
    // Buttons not created for this category are null and skipped. The rest are added in their
    // left-to-right bar order, and each takes its visible text as its accessible name.
    for (PictureButton *b : {refresh_, import_, addToAlbum_, delete_, export_, gridButton_, listButton_}) {
        if (!b)
            continue;
        barKeys_->addButton(b);
        b->setAccessibleName(b->text());
    }
    refresh_->setAccessibleDescription(Localization::text("NVXBrowser_Access_Refresh_Tip"));
    export_->setAccessibleDescription(Localization::text("NVXBrowser_Access_Export_Tip"));
    if (import_)
        import_->setAccessibleDescription(Localization::text("NVXBrowser_Access_Import_Tip"));
    if (addToAlbum_)
        addToAlbum_->setAccessibleDescription(Localization::text("NVXBrowser_Access_AddToAlbum_Tip"));
    if (delete_)
        delete_->setAccessibleDescription(Localization::text("NVXBrowser_Access_Delete_Tip"));
    gridButton_->setAccessibleDescription(Localization::text("NVXBrowser_Access_Grid_Button_Tip"));
    listButton_->setAccessibleDescription(Localization::text("NVXBrowser_Access_List_Button_Tip"));

    stack_ = new QStackedWidget(this);
    grid_view_ = new PictureGrid(stack_);
    grid_view_->setWhich(PhotoCategories::mark(category_));
    grid_view_->setPhotoModel(model_);
    table_ = new PictureListTable(stack_);
    table_->setPhotoModel(model_);
    empty_ = new QLabel(Localization::text("NVXBrowser_Empty_Category"), stack_);
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setFont(InterfaceStyle::font(15));
    PaletteFollower::follow(empty_, QPalette::WindowText, &InterfaceStyle::emptyColour);
    // The pages go in as grid, table, empty; showCurrent() picks a page by widget, so this order
    // does not matter to it.
    stack_->addWidget(grid_view_);
    stack_->addWidget(table_);
    stack_->addWidget(empty_);
    column->addWidget(stack_, 1);

    // The status line: the counts on the left, the tile size on the right.
    auto *statusBar = new QWidget(this);
    statusBar->setFixedHeight(kStatusHeight);
    statusBar->setAutoFillBackground(true);
    PaletteFollower::follow(statusBar, QPalette::Window, &InterfaceStyle::sideColour);
    auto *statusRow = new QHBoxLayout(statusBar);
    statusRow->setContentsMargins(14, 0, 14, 0);
    status_ = new QLabel(statusBar);
    status_->setTextFormat(Qt::PlainText);
    status_->setFont(InterfaceStyle::font(11));
    PaletteFollower::follow(status_, QPalette::WindowText, &InterfaceStyle::titleColour);
    status_->setAccessibleName(Localization::text("NVXBrowser_Access_Status"));
    statusRow->addWidget(status_, 1);
    slider_ = new QSlider(Qt::Horizontal, statusBar);
    // Slider positions are indexes into tileSizes(), not pixel sizes. For example, four sizes give
    // the range 0..3.
    slider_->setRange(0, int(PictureGridLayout::tileSizes().size()) - 1);
    slider_->setPageStep(1);
    slider_->setTickPosition(QSlider::NoTicks);
    slider_->setFixedWidth(120);
    slider_->setFocusPolicy(Qt::StrongFocus);
    slider_->setToolTip(Localization::text("NVXBrowser_Tile_Size"));
    slider_->setAccessibleName(Localization::text("NVXBrowser_Tile_Size"));
    slider_->setAccessibleDescription(Localization::text("NVXBrowser_Access_Tile_Size_Tip"));
    // indexOf() gives -1 for a size that is not in the list, and QSlider clamps that to the
    // minimum, 0.
    slider_->setValue(int(PictureGridLayout::tileSizes().indexOf(grid_view_->tileSize())));
    statusRow->addWidget(slider_);
    column->addWidget(statusBar);
    connect(slider_, &QSlider::valueChanged, this,
            [this](int step) { grid_view_->setTileSize(PictureGridLayout::tileSizes().value(step)); });
    // The signal blocker keeps the slider's valueChanged from calling setTileSize() back into the
    // grid. The size is forwarded as tileSizeChanged() whether it came from the slider, the wheel
    // or setTileSize().
    connect(grid_view_, &PictureGrid::tileSizeChanged, this, [this](int size) {
        const QSignalBlocker blocker(slider_);
        slider_->setValue(int(PictureGridLayout::tileSizes().indexOf(size)));
        emit tileSizeChanged(size);
    });
    // A new order (the list's titles) is a change of what is shown.
    connect(model_, &QAbstractItemModel::layoutChanged, this, &CategoryView::stateChanged);

    connect(refresh_, &QAbstractButton::clicked, this, [this] { request(Action::Refresh); });
    connect(export_, &QAbstractButton::clicked, this, [this] { request(Action::Export); });
    if (delete_)
        connect(delete_, &QAbstractButton::clicked, this, [this] { request(Action::Delete); });
    if (import_)
        connect(import_, &QAbstractButton::clicked, this, [this] { request(Action::Import); });
    if (addToAlbum_)
        connect(addToAlbum_, &QAbstractButton::clicked, this, [this] { request(Action::AddToAlbum); });
    connect(gridButton_, &QAbstractButton::clicked, this, &CategoryView::displayView);
    connect(listButton_, &QAbstractButton::clicked, this, &CategoryView::displayListView);
    // An invalid index, or a row the model has no photo for, opens nothing.
    auto open = [this](const QModelIndex &index) {
        if (PhotoRecordPtr p = index.isValid() ? model_->photo(index.row()) : nullptr)
            emit previewRequested(p);
    };
    connect(grid_view_, &PictureGrid::pictureActivated, this, open);
    connect(table_, &PictureListTable::pictureActivated, this, open);
    // Both views' selection models are watched, including the hidden one, because copySelection()
    // and setList() write into both.
    connect(grid_view_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CategoryView::selectionChanged);
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CategoryView::selectionChanged);

    // These run once at the end so the title count, the visible page and the enabled buttons match
    // the initial list. With nothing selected yet, Export and the other selection buttons start
    // disabled.
    setTitle(title_);
    showCurrent();
    selectionChanged();
}

CategoryView::~CategoryView() = default;

PictureButton *CategoryView::button(Action action) const
{
    switch (action) {
    case Action::Refresh: return refresh_;
    case Action::Export: return export_;
    case Action::Delete: return delete_;
    case Action::Import: return import_;
    case Action::AddToAlbum: return addToAlbum_;
    }
    // Reached only by a value outside the enumerators listed above.
    return nullptr;
}

void CategoryView::setTitle(const QString &title)
{
    title_ = title;
    // The title shows the current list size, so setList() must call this again after swapping
    // lists.
    titleLabel_->setText(Localization::text("NVXBrowser_Title_Count").arg(title_).arg(list_->size()));
}

QString CategoryView::titleText() const
{
    return titleLabel_->text();
}

bool CategoryView::isShowingEmptyState() const
{
    return stack_->currentWidget() == empty_;
}

void CategoryView::showCurrent()
{
    // An empty list shows the empty page in either mode. grid_ still decides which mode button is
    // disabled: the button for the current mode cannot be pressed again. The slider works only for
    // a grid that has pictures.
    if (list_->isEmpty())
        stack_->setCurrentWidget(empty_);
    else
        stack_->setCurrentWidget(grid_ ? static_cast<QWidget *>(grid_view_) : table_);
    gridButton_->setEnabled(!grid_);
    listButton_->setEnabled(grid_);
    slider_->setEnabled(grid_ && !list_->isEmpty());
}

void CategoryView::displayView()
{
    // Already in grid mode: nothing changes and no stateChanged() is sent.
    if (grid_)
        return;
    // The selection is copied before grid_ flips, because selectedRows() reads whichever view
    // grid_ points at.
    copySelection(table_, grid_view_);
    grid_ = true;
    showCurrent();
    // Focus moves only if the grid is really shown; with an empty list the empty label is current
    // instead.
    if (stack_->currentWidget() == grid_view_)
        grid_view_->setFocus();
    emit stateChanged();
}

void CategoryView::displayListView()
{
    if (!grid_)
        return;
    copySelection(grid_view_, table_);
    grid_ = false;
    showCurrent();
    if (stack_->currentWidget() == table_)
        table_->setFocus();
    emit stateChanged();
}

void CategoryView::copySelection(QAbstractItemView *from, QAbstractItemView *to)
{
    // Both views are over the same model, so one selection fits the other;
    // the keyboard's place goes along.
    to->selectionModel()->select(from->selectionModel()->selection(),
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The current position is carried by row at column 0. NoUpdate keeps setCurrentIndex from
    // changing the selection that was just copied.
    if (from->currentIndex().isValid())
        to->selectionModel()->setCurrentIndex(to->model()->index(from->currentIndex().row(), 0),
                                              QItemSelectionModel::NoUpdate);
}

PhotoList CategoryView::shownList() const
{
    return model_->shownList();
}

bool CategoryView::canTrigger(Action action) const
{
    const PictureButton *b = button(action);
    // A button that does not exist for this category counts as unusable, just like a disabled one.
    // An example is Delete in the Photo Stream.
    return b && b->isEnabled();
}

void CategoryView::trigger(Action action)
{
    // The button's own path, so a menu entry does exactly what it does.
    if (PictureButton *b = button(action); b && b->isEnabled())
        b->click();
}

int CategoryView::tileSize() const
{
    return grid_view_->tileSize();
}

void CategoryView::setTileSize(int size)
{
    grid_view_->setTileSize(size);
}

QWidget *CategoryView::focusTarget() const
{
    // Export is enabled only while something is selected, so with no pictures it is passed over;
    // Import is null outside the editable categories.
    if (!list_->isEmpty())
        return grid_ ? static_cast<QWidget *>(grid_view_) : table_;
    for (PictureButton *b : {refresh_, import_, export_})
        if (b && b->isEnabled())
            return b;
    return nullptr;
}

QString CategoryView::statusText(int selected, int total)
{
    Localization::install(); // qtTrId reads the installed table
    if (selected <= 0)
        return qtTrId("NVXBrowser_Status_Count", total);
    // Passing the count to qtTrId picks the plural form and fills %n with `selected`. The total is
    // added afterwards as a locale-formatted string: 3 and 1500 become 3 and "1,500" in an English
    // locale.
    return qtTrId("NVXBrowser_Status_Selected", selected).arg(QLocale().toString(total));
}

QList<int> CategoryView::selectedRows() const
{
    // Only the current mode's view counts; copySelection() brings the other view in step at each
    // switch.
    QAbstractItemView *view = grid_ ? static_cast<QAbstractItemView *>(grid_view_) : table_;
    QList<int> rows;
    // selectedRows() reports a row only when every column of it is selected. This is why the other
    // selection code uses the Rows flag or spans all columns.
    for (const QModelIndex &index : view->selectionModel()->selectedRows())
        rows.append(index.row());
    // Sorted so the photos come out in shown order; checking row 5 and then row 2 yields rows 2
    // and 5.
    std::sort(rows.begin(), rows.end());
    return rows;
}

QList<PhotoRecordPtr> CategoryView::selectedPhotos() const
{
    QList<PhotoRecordPtr> photos;
    for (int row : selectedRows())
        if (PhotoRecordPtr p = model_->photo(row))
            photos.append(p);
    return photos;
}

void CategoryView::selectAll()
{
    if (grid_)
        grid_view_->selectAllTiles();
    else
        table_->selectAll();
}

void CategoryView::clearSelection()
{
    if (grid_)
        grid_view_->clearTileSelection();
    else
        table_->clearSelection();
}

void CategoryView::selectionChanged()
{
    const int selected = int(selectedRows().size());
    const bool any = selected > 0;
    export_->setEnabled(any);
    if (delete_)
        delete_->setEnabled(any);
    if (addToAlbum_)
        addToAlbum_->setEnabled(any);
    // The status uses the full list size, not the number of rows that are selected.
    status_->setText(statusText(selected, int(list_->size())));
    emit stateChanged();
}

void CategoryView::setList(const PhotoList &list)
{
    // Keep the check marks of the pictures that are still there, and the
    // keyboard's place on its picture (or where it stood).
    QSet<int> checked;
    // Keys are collected before the model changes, since row numbers lose their meaning once the
    // new list is in.
    for (const PhotoRecordPtr &p : selectedPhotos())
        checked.insert(p->photoZpk);
    const QList<QAbstractItemView *> views{grid_view_, table_};
    // The row is -1 when a view has no current index.
    QList<std::pair<int, int>> currents; // per view: the current picture's key and row
    for (QAbstractItemView *view : views) {
        const PhotoRecordPtr p = model_->photo(view->currentIndex().row());
        currents.append({p ? p->photoZpk : 0, view->currentIndex().row()});
    }
    // A null list is replaced by a new one from makePhotoList(), so list_ is never null for the
    // size and emptiness checks.
    list_ = list ? list : makePhotoList();
    model_->setList(list_);
    QItemSelection keep;
    QHash<int, int> rows;
    // Builds a key-to-row map and a selection spanning all columns of each previously checked
    // photo. For example, if keys 7 and 9 were checked and the new list holds 9 at row 4, only row
    // 4 ends up selected.
    for (int row = 0; row < model_->rowCount(); ++row) {
        const PhotoRecordPtr p = model_->photo(row);
        if (!p)
            continue;
        rows.insert(p->photoZpk, row);
        if (checked.contains(p->photoZpk))
            keep.select(model_->index(row, 0), model_->index(row, PhotoListModel::ColumnCount - 1));
    }
    for (int i = 0; i < views.size(); ++i) {
        QAbstractItemView *view = views.at(i);
        // ClearAndSelect drops the checks of pictures that are gone; the same set goes into both
        // views.
        view->selectionModel()->select(keep, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        const auto [key, row] = currents.at(i);
        if (row < 0 || model_->rowCount() == 0)
            continue;
        // The current picture's new row if it is still in the list; otherwise the old row clamped
        // to the last one. An old row of 10 in a 6-row list becomes row 5.
        const int at = rows.value(key, qMin(row, model_->rowCount() - 1));
        view->selectionModel()->setCurrentIndex(model_->index(at, 0), QItemSelectionModel::NoUpdate);
    }
    // The order matters: title and page first, then selectionChanged() after the selection is
    // restored, so the buttons and status reflect the kept checks.
    setTitle(title_);
    showCurrent();
    selectionChanged();
}

void CategoryView::request(Action action)
{
    const QList<PhotoRecordPtr> photos = selectedPhotos();
    // Refresh and Import act without a selection. Any other action with nothing selected sends no
    // signal, whether it comes from a button or a key.
    if (action != Action::Refresh && action != Action::Import && photos.isEmpty())
        return;
    emit actionRequested(action, photos);
}

void CategoryView::keyPressEvent(QKeyEvent *event)
{
    // The Delete key acts only when the Delete button exists and is enabled, which means something
    // is selected. Select All and Refresh are always taken. Any other key goes to QWidget's
    // default handling, which ignores it so the parent can see it.
    if (event->matches(QKeySequence::Delete) && delete_ && delete_->isEnabled()) {
        request(Action::Delete);
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    if (event->matches(QKeySequence::Refresh)) {
        request(Action::Refresh);
        return;
    }
    QWidget::keyPressEvent(event);
}
