/*
 * Builds one category's page: a bar with a title in the category's colour that shows the picture
 * count and the function buttons, over a stack holding a grid view, a table view and an
 * empty-state label. Both views share one PhotoListModel over list_, so a selection copied between
 * them lines up row for row. Buttons and keys go through request(), which gathers the selected
 * pictures and emits actionRequested. After any change of list or view mode, setTitle, showCurrent
 * and selectionChanged bring the title, the shown page and the button states up to date.
 */
#include "NVXCategoryViewController.h"

#include "ButtonPictures.h"
#include "InterfaceStyle.h"
#include "Localization.h"
#include "NVXDisplayPictureView.h"
#include "NVXImageButton.h"
#include "NVXImageTableView.h"
#include "NVXTileBackgroundView.h"
#include "PhotoListModel.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QSet>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr int kBarHeight = 44;

} // namespace

// A null list is replaced with a new one from makePhotoList(), so list_ is never null and later
// calls dereference it freely.
NVXCategoryViewController::NVXCategoryViewController(PhotoCategory category, const QString &title,
                                                     ThumbnailLoader *loader, const NVXPhotoList &list, bool grid,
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
    auto *bar = new NVXTileBackgroundView(QStringLiteral("tvtitle_bg"), this);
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

    refresh_ = NVXImageButton::function("refresh", "MSG_Function_Name_Prompt_Refresh", bar);
    row->addWidget(refresh_);
    // Import exists only on an editable library or single-album page, and add-to-album only on an
    // editable library. Delete exists there and on a camera roll. Buttons not made stay null, and
    // the connects, selectionChanged and keyPressEvent each check for that.
    const bool edits = editable && (category_ == PhotoCategory::PhotoLibrary || category_ == PhotoCategory::SingleAlbum);
    if (edits) {
        import_ = NVXImageButton::function("import", "MSG_Function_Name_Prompt_Import", bar);
        row->addWidget(import_);
    }
    if (edits && category_ == PhotoCategory::PhotoLibrary) {
        addToAlbum_ = NVXImageButton::function("add", "MSG_Function_Name_Prompt_AddToAlbum", bar);
        row->addWidget(addToAlbum_);
    }
    if (category_ == PhotoCategory::CameraRoll || edits) {
        delete_ = NVXImageButton::function("delete", "MSG_Function_Name_Prompt_Delete", bar);
        row->addWidget(delete_);
    }
    export_ = NVXImageButton::function("export", "MSG_Function_Name_Prompt_Export", bar);
    row->addWidget(export_);
    row->addSpacing(12);
    gridButton_ = NVXImageButton::function("view-big", "MSG_Function_Name_Prompt_View", bar);
    listButton_ = NVXImageButton::function("view-list", "MSG_Function_Name_Prompt_List", bar);
    row->addWidget(gridButton_);
    row->addWidget(listButton_);
    column->addWidget(bar);

    stack_ = new QStackedWidget(this);
    grid_view_ = new NVXDisplayPictureView(stack_);
    grid_view_->setWhich(PhotoCategories::mark(category_));
    grid_view_->setPhotoModel(model_);
    table_ = new NVXImageTableView(stack_);
    table_->setPhotoModel(model_);
    empty_ = new QLabel(Localization::text("NVXBrowser_Empty_Category"), stack_);
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setFont(InterfaceStyle::font(15));
    QPalette ep = empty_->palette();
    ep.setColor(QPalette::WindowText, InterfaceStyle::emptyColour());
    empty_->setPalette(ep);
    // Stack pages are grid, table and then the empty label; showCurrent picks them by widget, not
    // by index.
    stack_->addWidget(grid_view_);
    stack_->addWidget(table_);
    stack_->addWidget(empty_);
    column->addWidget(stack_, 1);

    connect(refresh_, &QAbstractButton::clicked, this, [this] { request(Action::Refresh); });
    connect(export_, &QAbstractButton::clicked, this, [this] { request(Action::Export); });
    if (delete_)
        connect(delete_, &QAbstractButton::clicked, this, [this] { request(Action::Delete); });
    if (import_)
        connect(import_, &QAbstractButton::clicked, this, [this] { request(Action::Import); });
    if (addToAlbum_)
        connect(addToAlbum_, &QAbstractButton::clicked, this, [this] { request(Action::AddToAlbum); });
    connect(gridButton_, &QAbstractButton::clicked, this, &NVXCategoryViewController::displayView);
    connect(listButton_, &QAbstractButton::clicked, this, &NVXCategoryViewController::displayListView);
    // Activation in either view previews the picture at that row. An invalid index, or a row with
    // no picture, emits nothing.
    auto open = [this](const QModelIndex &index) {
        if (NVXPhotoDataPtr p = index.isValid() ? model_->photo(index.row()) : nullptr)
            emit previewRequested(p);
    };
    connect(grid_view_, &NVXDisplayPictureView::pictureActivated, this, open);
    connect(table_, &NVXImageTableView::pictureActivated, this, open);
    // Both selection models drive the button states, though selectedRows reads only the view of
    // the current mode.
    connect(grid_view_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &NVXCategoryViewController::selectionChanged);
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &NVXCategoryViewController::selectionChanged);

    // Runs once everything exists, so the title, the shown page and the enabled buttons match the
    // initial list.
    setTitle(title_);
    showCurrent();
    selectionChanged();
}

NVXCategoryViewController::~NVXCategoryViewController() = default;

// Returns null for an action whose button this page did not create.
NVXImageButton *NVXCategoryViewController::button(Action action) const
{
    switch (action) {
    case Action::Refresh: return refresh_;
    case Action::Export: return export_;
    case Action::Delete: return delete_;
    case Action::Import: return import_;
    case Action::AddToAlbum: return addToAlbum_;
    }
    return nullptr;
}

void NVXCategoryViewController::setTitle(const QString &title)
{
    title_ = title;
    // The count is the list size at the time of this call, which is why setList calls it again.
    titleLabel_->setText(Localization::text("NVXBrowser_Title_Count").arg(title_).arg(list_->size()));
}

QString NVXCategoryViewController::titleText() const
{
    return titleLabel_->text();
}

bool NVXCategoryViewController::isShowingEmptyState() const
{
    return stack_->currentWidget() == empty_;
}

// An empty list shows the label in either mode. The button for the current mode is disabled, so
// only the other mode can be chosen.
void NVXCategoryViewController::showCurrent()
{
    if (list_->isEmpty())
        stack_->setCurrentWidget(empty_);
    else
        stack_->setCurrentWidget(grid_ ? static_cast<QWidget *>(grid_view_) : table_);
    gridButton_->setEnabled(!grid_);
    listButton_->setEnabled(grid_);
}

// Does nothing when already in grid mode. Otherwise it carries the table's selection over before
// switching, and it moves the focus only if the grid, not the empty label, is what is now shown.
void NVXCategoryViewController::displayView()
{
    if (grid_)
        return;
    copySelection(table_, grid_view_);
    grid_ = true;
    showCurrent();
    if (stack_->currentWidget() == grid_view_)
        grid_view_->setFocus();
}

// Mirror of displayView: it carries the grid's selection into the table.
void NVXCategoryViewController::displayListView()
{
    if (!grid_)
        return;
    copySelection(grid_view_, table_);
    grid_ = false;
    showCurrent();
    if (stack_->currentWidget() == table_)
        table_->setFocus();
}

// ClearAndSelect replaces whatever the target view held before.
void NVXCategoryViewController::copySelection(QAbstractItemView *from, QAbstractItemView *to)
{
    // Both views are over the same model, so one selection fits the other.
    to->selectionModel()->select(from->selectionModel()->selection(),
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Reads only the view of the current mode.
QList<int> NVXCategoryViewController::selectedRows() const
{
    QAbstractItemView *view = grid_ ? static_cast<QAbstractItemView *>(grid_view_) : table_;
    QList<int> rows;
    for (const QModelIndex &index : view->selectionModel()->selectedRows())
        rows.append(index.row());
    // Sorting puts the rows in list order, whatever order the selection holds them in.
    std::sort(rows.begin(), rows.end());
    return rows;
}

QList<NVXPhotoDataPtr> NVXCategoryViewController::selectedPhotos() const
{
    QList<NVXPhotoDataPtr> photos;
    // Rows for which the model gives no picture are skipped.
    for (int row : selectedRows())
        if (NVXPhotoDataPtr p = model_->photo(row))
            photos.append(p);
    return photos;
}

// In grid mode, selectAllTiles also posts the select-all notification for other grids with the
// same mark.
void NVXCategoryViewController::selectAll()
{
    if (grid_)
        grid_view_->selectAllTiles();
    else
        table_->selectAll();
}

void NVXCategoryViewController::selectionChanged()
{
    // Export, delete and add-to-album need at least one selected picture; refresh and import stay
    // enabled.
    const bool any = !selectedRows().isEmpty();
    export_->setEnabled(any);
    if (delete_)
        delete_->setEnabled(any);
    if (addToAlbum_)
        addToAlbum_->setEnabled(any);
}

void NVXCategoryViewController::setList(const NVXPhotoList &list)
{
    // Keep the check marks of the pictures that are still there.
    QSet<int> checked;
    // Pictures are remembered by photoZpk, not by row, because the new list may order them
    // differently. For example, a picture with key 7 at row 3 before and at row 0 after is
    // selected again at row 0.
    for (const NVXPhotoDataPtr &p : selectedPhotos())
        checked.insert(p->photoZpk);
    list_ = list ? list : makePhotoList();
    model_->setList(list_);
    QItemSelection keep;
    for (int row = 0; row < list_->size(); ++row)
        if (checked.contains(list_->at(row)->photoZpk))
            keep.select(model_->index(row, 0), model_->index(row, PhotoListModel::ColumnCount - 1));
    // Both views get the same selection, so a later mode switch keeps it. ClearAndSelect drops the
    // rows of pictures that are gone.
    for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(grid_view_), static_cast<QAbstractItemView *>(table_)})
        view->selectionModel()->select(keep, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    setTitle(title_);
    showCurrent();
    selectionChanged();
}

// Refresh and Import go out even with nothing selected. Every other action is dropped when nothing
// is selected, so receivers never get an empty list for those.
void NVXCategoryViewController::request(Action action)
{
    const QList<NVXPhotoDataPtr> photos = selectedPhotos();
    if (action != Action::Refresh && action != Action::Import && photos.isEmpty())
        return;
    emit actionRequested(action, photos);
}

// The Delete key acts only while a delete button exists and is enabled, which means something is
// selected. Select All and Refresh follow the platform's standard key sequences, and every other
// key goes on to QWidget.
void NVXCategoryViewController::keyPressEvent(QKeyEvent *event)
{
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
