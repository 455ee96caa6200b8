/*
 * Builds the photo browser widget: a left column with the Back button and one entry per category
 * of kMenu, a one-pixel divider, and a stacked page area. The page area holds the albums view, the
 * category views (each made the first time its category opens) and at most one single-album view.
 * Every page reads lists_, a copy of the session's lists; sessionUpdated replaces that copy and
 * pushes it into the menu counts, each live view and the albums view. Refreshes and model updates
 * set updating_ through setUpdating, which disables the whole widget until the session answers
 * with updated or failed. Edits the views ask for leave as signals; only Refresh is handled here.
 */
#include "PhotoBrowser.h"

#include "ButtonKeyNavigation.h"
#include "ButtonPictures.h"
#include "PictureButton.h"
#include "Localization.h"
#include "InterfaceStyle.h"
#include "ColorPanel.h"
#include "AlbumGrid.h"
#include "CategoryMenuEntry.h"
#include "LogManager.h"
#include "PreviewWindow.h"
#include "ProductInfo.h"
#include "RefreshWaitWindow.h"
#include "PictureGridLayout.h"
#include "ThumbnailLoader.h"
#include "PaletteFollower.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// The menu's entries from top to bottom. The constructor builds them in this order and adds them
// to menuKeys_ in this order, so it is both the visual order and the arrow-key order; refreshMenu
// walks the same array.
const PhotoCategory kMenu[] = {PhotoCategory::CameraRoll, PhotoCategory::PhotoLibrary, PhotoCategory::PhotoStream,
                               PhotoCategory::MyAlbums};

// The refresh kind of the session for a category.
PhotoLibrary::RefreshKind refreshKind(PhotoCategory category)
{
    using Kind = PhotoLibrary::RefreshKind;
    // MyAlbums and any category not named below fall to Albums. For example, the albums view's
    // Refresh passes MyAlbums and gets Kind::Albums.
    switch (category) {
    case PhotoCategory::PhotoLibrary: return Kind::Library;
    case PhotoCategory::PhotoStream: return Kind::Stream;
    case PhotoCategory::CameraRoll: return Kind::CameraRoll;
    case PhotoCategory::SingleAlbum: return Kind::Album;
    default: return Kind::Albums;
    }
}

} // namespace

// With a null session the browser still builds, over empty DeviceLists and with no thumbnail
// source, and it connects to no session signals. The tile size starts at the stored thumbnail
// size, snapped by nearestTileSize.
PhotoBrowser::PhotoBrowser(DeviceSession *session, QWidget *parent)
    : QWidget(parent), session_(session), lists_(session ? session->lists() : DeviceLists{}),
      tileSize_(PictureGridLayout::nearestTileSize(ProductInfo::singleton().thumbnailSize()))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto *menu = new ColorPanel(this);
    // The menu's background follows InterfaceStyle::sideColour through PaletteFollower rather than
    // a fixed colour.
    PaletteFollower::follow(menu, QPalette::Window, &InterfaceStyle::sideColour);
    menu->setFixedWidth(CategoryMenuEntry::kWidth);
    menu_ = menu;
    auto *entries = new QVBoxLayout(menu);
    entries->setContentsMargins(0, 8, 0, 12);
    entries->setSpacing(0);
    back_ = new PictureButton(ButtonPictures::back(QStringLiteral("back")), Localization::text("NVXBrowser_Back"),
                               menu);
    back_->setToolTip(Localization::text("NVXBrowser_Back_Tip"));
    // With TabFocus only, a mouse click on Back does not take the focus away from the content. The
    // click goes through goBack, which ignores it while an update runs.
    back_->setFocusPolicy(Qt::TabFocus);
    back_->setAccessibleName(Localization::text("NVXBrowser_Back"));
    back_->setAccessibleDescription(Localization::text("NVXBrowser_Back_Tip"));
    connect(back_, &QAbstractButton::clicked, this, [this] { goBack(); });
    auto *backRow = new QHBoxLayout;
    backRow->setContentsMargins(10, 0, 10, 6);
    backRow->addWidget(back_);
    backRow->addStretch(1);
    entries->addLayout(backRow);
    // The menu is one Tab stop; the arrows move between its entries.
    menuKeys_ = new ButtonKeyNavigation(Qt::Vertical, true, this);
    // Each entry starts with a count of 0; refreshMenu at the end of the constructor sets the real
    // counts and enables or disables the entries. The category is captured by value, so each
    // entry's click opens its own category.
    for (PhotoCategory category : kMenu) {
        auto *entry = new CategoryMenuEntry(category, PhotoCategories::displayName(category), 0, menu);
        connect(entry, &QAbstractButton::clicked, this, [this, category] { enterCategory(category); });
        entries->addWidget(entry);
        // Only the kMenu categories are keys here. Lookups for any other category, such as
        // SingleAlbum, get nullptr from value(), which enterCategory relies on.
        entries_.insert(category, entry);
        menuKeys_->addButton(entry);
    }
    entries->addStretch(1);
    row->addWidget(menu);

    auto *line = new QWidget(this);
    line->setFixedWidth(1);
    // Without autoFillBackground the one-pixel widget would paint nothing, and the palette colour
    // set below would never show.
    line->setAutoFillBackground(true);
    PaletteFollower::follow(line, QPalette::Window, &InterfaceStyle::lineColour);
    row->addWidget(line);

    content_ = new QStackedWidget(this);
    // Stretch 1 gives the content every pixel left after the fixed-width menu and the line.
    row->addWidget(content_, 1);
    // My Albums: one view for the browser's life, fed with every update.
    albums_ = new AlbumsView(session ? session->thumbnails() : nullptr, content_);
    content_->addWidget(albums_);
    // Albums open with the default grid mode; openSingleAlbum may still refuse a key (returns
    // false), and the signal ignores that result.
    connect(albums_, &AlbumsView::openRequested, this, [this](int key) { openSingleAlbum(key); });
    connect(albums_, &AlbumsView::stateChanged, this, &PhotoBrowser::stateChanged);
    connect(albums_, &AlbumsView::actionRequested, this,
            [this](AlbumsView::Action action, const QList<int> &keys) {
                // Refresh of My Albums runs here with album key 0; every other albums action goes
                // out with the chosen keys for the window to run.
                if (action == AlbumsView::Action::Refresh)
                    startRefresh(refreshKind(PhotoCategory::MyAlbums), 0);
                else
                    emit albumsActionRequested(action, keys);
            });

    // The counts and the albums view are filled from the lists taken at construction, before the
    // session's signals are connected, so the first updated signal replaces them.
    refreshMenu();
    refreshAlbumList();
    if (session) {
        connect(session, &DeviceSession::updated, this,
                [this](const DeviceLists &lists) { sessionUpdated(lists); });
        connect(session, &DeviceSession::failed, this, [this](const QString &why) { sessionFailed(why); });
    }
}

PhotoBrowser::~PhotoBrowser() = default;

void PhotoBrowser::goBack()
{
    // While an update runs the whole browser is disabled, but goBack can still be called from
    // outside (the window's Alt+Left), so it is checked here too.
    if (!updating_)
        emit backRequested();
}

PhotoList PhotoBrowser::listOf(PhotoCategory category) const
{
    // The list may be null; callers such as refreshMenu treat a null list as empty.
    return PhotoCategories::listOf(lists_, category);
}

void PhotoBrowser::refreshMenu()
{
    for (PhotoCategory category : kMenu) {
        const PhotoList list = listOf(category);
        CategoryMenuEntry *entry = entries_.value(category);
        // A null list counts as 0. Whether a count of 0 disables the entry is decided by the
        // entry's own looksEmpty.
        entry->setCount(list ? int(list->size()) : 0);
        entry->setEnabled(!entry->looksEmpty());
    }
    updateMenuEntryTexts();
}

void PhotoBrowser::updateMenuEntryTexts()
{
    // Must run before qtTrId below.
    Localization::install(); // qtTrId reads the installed table
    for (CategoryMenuEntry *entry : std::as_const(entries_)) {
        entry->setAccessibleName(entry->text());
        // The description uses qtTrId's count argument for plural forms: an album-count phrase for
        // My Albums and a picture-count phrase for the other entries.
        entry->setAccessibleDescription(entry->category() == PhotoCategory::MyAlbums
                                            ? qtTrId("NVXBrowser_Access_Album_Count", entry->count())
                                            : qtTrId("NVXBrowser_Status_Count", entry->count()));
    }
}

void PhotoBrowser::select(PhotoCategory category)
{
    // Exactly one entry is marked, and every other entry loses its mark. An open album passes
    // MyAlbums here, so My Albums stays marked while the album is shown.
    for (auto it = entries_.cbegin(); it != entries_.cend(); ++it)
        it.value()->setIsHover(it.key() == category);
    // Tab comes back into the menu on the entry shown.
    menuKeys_->setTabStop(entries_.value(category));
}

CategoryView *PhotoBrowser::currentView() const
{
    // nullptr whenever the shown page is not a CategoryView.
    return qobject_cast<CategoryView *>(content_->currentWidget());
}

PhotoCategory PhotoBrowser::shownCategory() const
{
    if (showsAlbums())
        return PhotoCategory::MyAlbums;
    const CategoryView *view = currentView();
    // Falls back to MyAlbums when no category view is shown. A single-album view answers
    // SingleAlbum through its own category.
    return view ? view->category() : PhotoCategory::MyAlbums;
}

QWidget *PhotoBrowser::focusTarget() const
{
    // The albums page is tested first, because it may not be a CategoryView and currentView would
    // then give nullptr.
    if (showsAlbums())
        return albums_->focusTarget();
    const CategoryView *view = currentView();
    return view ? view->focusTarget() : nullptr;
}

void PhotoBrowser::focusContent()
{
    // Does nothing when no page offers a target.
    if (QWidget *target = focusTarget())
        target->setFocus(Qt::OtherFocusReason);
}

void PhotoBrowser::showPage(QWidget *page)
{
    // A category opened by the keyboard in the menu leaves the focus there;
    // otherwise the pictures take it, so the keys act on them at once.
    QWidget *focus = window()->focusWidget();
    auto *entry = qobject_cast<QAbstractButton *>(focus);
    const bool inMenu = entry && menuKeys_->buttons().contains(entry);
    content_->setCurrentWidget(page);
    if (!inMenu)
        focusContent();
    // Emitted after every page switch, even one to the page already shown.
    emit stateChanged();
}

void PhotoBrowser::setTileSize(int size)
{
    // Any requested size is first snapped by nearestTileSize. The settings are written only when
    // the snapped size differs from the current one, and a failed save is only logged. The size is
    // still sent to every grid on each call, so a view that asked for an unsnapped size is set
    // back to the snapped one.
    const int tile = PictureGridLayout::nearestTileSize(size);
    if (tile != tileSize_) {
        tileSize_ = tile;
        ProductInfo &settings = ProductInfo::singleton();
        settings.setThumbnailSize(tile);
        if (!settings.save())
            LogManager::singleton().writeWarnLog(QStringLiteral("The settings could not be saved."));
    }
    // Every grid of the browser shows the one size.
    for (const QPointer<CategoryView> &view : std::as_const(views_))
        if (view)
            view->setTileSize(tileSize_);
    // The single-album view is not in views_, so it needs its own update.
    if (single_)
        single_->setTileSize(tileSize_);
    emit stateChanged();
}

CategoryView *PhotoBrowser::makeView(PhotoCategory category, bool grid)
{
    // The new view is added to the stack but not shown; the caller decides when to show it. It
    // starts with the list of that category at the time it is made.
    auto *view = new CategoryView(category, PhotoCategories::displayName(category),
                                               session_ ? session_->thumbnails() : nullptr,
                                               listOf(category), grid, content_);
    connectView(view);
    content_->addWidget(view);
    return view;
}

void PhotoBrowser::connectView(CategoryView *view)
{
    // A new view starts at the browser's shared tile size before any of its signals are connected.
    view->setTileSize(tileSize_);
    // A size change from any one view goes through setTileSize and so reaches every grid.
    connect(view, &CategoryView::tileSizeChanged, this, [this](int size) { setTileSize(size); });
    connect(view, &CategoryView::stateChanged, this, [this, view] {
        // Only the shown view may move the window's menus; a hidden view's selection changes are
        // dropped.
        if (view == currentView())
            emit stateChanged();
    });
    connect(view, &CategoryView::actionRequested, this,
            [this, view](CategoryView::Action action, const QList<PhotoRecordPtr> &photos) {
                viewAction(view, action, photos);
            });
    connect(view, &CategoryView::previewRequested, this,
            [this, view](const PhotoRecordPtr &photo) { openPreview(photo, view->shownList()); });
}

bool PhotoBrowser::showsAlbums() const
{
    return content_->currentWidget() == albums_;
}

bool PhotoBrowser::enterCategory(PhotoCategory category)
{
    CategoryMenuEntry *entry = entries_.value(category);
    // Returns false for a category with no menu entry (SingleAlbum), for a disabled entry, and for
    // any call during an update.
    if (!entry || !entry->isEnabled() || updating_)
        return false;
    select(category);
    if (category == PhotoCategory::MyAlbums) {
        // My Albums hands the albums view the current lists each time it is opened.
        refreshAlbumList();
        showPage(albums_);
        return true;
    }
    // A category view is kept for the browser's life once made, so reopening a category keeps its
    // mode and check marks. New views always start in grid mode.
    CategoryView *view = views_.value(category);
    if (!view) {
        view = makeView(category, true);
        views_.insert(category, view);
    }
    showPage(view);
    return true;
}

PhotoList PhotoBrowser::albumPhotos(int albumKey) const
{
    // The pseudo albums are made from every picture of the device.
    if (albumKey == -100 || albumKey == -101) {
        PhotoList out = makePhotoList();
        if (lists_.allPhotos)
            for (const PhotoRecordPtr &p : std::as_const(*lists_.allPhotos))
                if (albumKey == -100 ? p->photoKind == 1 : p->photoKindSubtype == 1)
                    out->append(p);
        return out;
    }
    // Releases 7 and 8 list no pictures for an empty album.
    const PhotoList photos = lists_.albumPhotos.value(albumKey);
    // A missing key and a null entry both give a fresh empty list rather than a null one.
    return photos ? photos : makePhotoList();
}

PhotoRecordPtr PhotoBrowser::albumRecord(int albumKey) const
{
    // A pseudo album gets a record built on every call, and only when it has pictures. With zero
    // matching pictures the result is nullptr, and openSingleAlbum then opens nothing.
    if (albumKey == PhotoLibrary::kVideosKey || albumKey == PhotoLibrary::kPanoramasKey) {
        const PhotoList photos = albumPhotos(albumKey);
        if (photos->isEmpty())
            return nullptr;
        auto pseudo = std::make_shared<PhotoRecord>();
        pseudo->albumZpk = albumKey;
        pseudo->albumKind = PhotoRecord::kDeviceMadeAlbumKind;
        pseudo->albumTitle = Localization::text(albumKey == PhotoLibrary::kVideosKey ? "NVXAlbums_Video"
                                                                                            : "NVXAlbums_Panoramas");
        pseudo->photoCounts = int(photos->size());
        return pseudo;
    }
    // Linear search that skips null entries; the first album with the key wins.
    if (lists_.albums)
        for (const PhotoRecordPtr &album : std::as_const(*lists_.albums))
            if (album && album->albumZpk == albumKey)
                return album;
    return nullptr;
}

void PhotoBrowser::refreshAlbumList()
{
    albums_->setLists(lists_.albums, lists_.albumPhotos, lists_.allPhotos);
}

bool PhotoBrowser::openSingleAlbum(int albumKey, bool grid)
{
    // Identified by its key: an album the device does not have opens
    // nothing (never another album in its place).
    const PhotoRecordPtr album = albumRecord(albumKey);
    if (!album || updating_)
        return false;
    // Only one single-album view exists at a time. The old one leaves the stack at once and is
    // deleted later, through deleteLater.
    if (single_) {
        content_->removeWidget(single_);
        single_->deleteLater();
    }
    select(PhotoCategory::MyAlbums);
    // Only albums from a computer take imports and deletions: the pseudo
    // albums and the albums made on the device show pictures the sync
    // cannot change.
    const bool editable = album->isSyncedAlbum() && albumKey != PhotoLibrary::kVideosKey &&
                          albumKey != PhotoLibrary::kPanoramasKey;
    auto *view = new CategoryView(PhotoCategory::SingleAlbum, album->albumTitle,
                                               session_ ? session_->thumbnails() : nullptr, albumPhotos(albumKey),
                                               grid, content_, editable);
    connectView(view);
    content_->addWidget(view);
    // The single view is kept apart from views_, so sessionUpdated updates it, or drops it, by its
    // own key.
    single_ = view;
    singleKey_ = albumKey;
    // The title is kept so that sessionUpdated can find the album again after an import changes
    // its key.
    singleTitle_ = album->albumTitle;
    showPage(view);
    return true;
}

void PhotoBrowser::viewAction(CategoryView *view,
                                               CategoryView::Action action,
                                               const QList<PhotoRecordPtr> &photos)
{
    const PhotoCategory category = view->category();
    // The album a single-album view shows; null for the Photo Library.
    const PhotoRecordPtr album = category == PhotoCategory::SingleAlbum && view == single_ ? albumRecord(singleKey_)
                                                                                         : nullptr;
    // When the album has gone from the lists, only Export still passes; Refresh, Delete and Import
    // from that view are dropped.
    if (category == PhotoCategory::SingleAlbum && !album && action != CategoryView::Action::Export)
        return;
    switch (action) {
    case CategoryView::Action::Refresh:
        // Only a single album passes its key; every other refresh passes 0.
        startRefresh(refreshKind(category), category == PhotoCategory::SingleAlbum ? singleKey_ : 0);
        break;
    case CategoryView::Action::Export: emit exportRequested(photos); break;
    case CategoryView::Action::Delete:
        // Camera Roll deletions take their own signal. Every other category passes its album,
        // which is null for the Photo Library.
        if (category == PhotoCategory::CameraRoll)
            emit deleteRequested(photos);
        else
            emit deletePicturesRequested(album, photos);
        break;
    case CategoryView::Action::Import: emit importRequested(album); break;
    case CategoryView::Action::AddToAlbum: emit addToAlbumRequested(photos); break;
    }
}

void PhotoBrowser::startRefresh(PhotoLibrary::RefreshKind kind, int albumKey)
{
    // A second refresh while one runs, or a refresh with no session, does nothing.
    if (!session_ || updating_)
        return;
    setUpdating(true);
    // The wait window starts the refresh on the session's worker and closes
    // when the session announces the outcome (or the device leaves). It is
    // not run in a nested loop: nothing here waits for it, so a departure
    // can delete the browser at any moment.
    FeedbackOperation operation;
    // The lambda copies the session pointer, so a session gone before the window starts the
    // operation makes it a no-op.
    operation.start = [session = session_, kind, albumKey] {
        if (session)
            session->refresh(kind, albumKey);
    };
    auto *wait = new RefreshWaitWindow(std::move(operation), window());
    // The window deletes itself on close; wait_ is a QPointer and reads as null from then on.
    wait->setAttribute(Qt::WA_DeleteOnClose);
    // A wait window that ends for any reason but the update's arrival (the
    // device left, it timed out) gives the browser back; a departure
    // deletes the browser anyway, and an update arriving later is shown.
    connect(wait, &QDialog::finished, this, [this](int code) {
        // Finished leaves updating_ to sessionUpdated or sessionFailed. Any other code restores
        // the browser, unless the session has left.
        if (code != FeedbackWindow::Finished && updating_ && session_ && !session_->hasLeft())
            setUpdating(false);
    });
    wait_ = wait;
    wait->open();
}

void PhotoBrowser::applyUpdate(std::function<void(PhotoLibrary &)> change,
                                                DeviceSession::Change what)
{
    // Without a session nothing runs and the browser stays enabled. Unlike startRefresh, an update
    // already running does not block this call.
    if (!session_)
        return;
    setUpdating(true);
    session_->update(std::move(change), what);
}

void PhotoBrowser::setUpdating(bool updating)
{
    // While the worker changes the lists, nothing here may act on them.
    updating_ = updating;
    // Disabling the browser also disables every child widget: the menu, Back and all views.
    setEnabled(!updating);
    if (updating)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
    // Emitted on every call, even when the value does not change.
    emit stateChanged();
}

void PhotoBrowser::endWait()
{
    // wait_ is null once the wait window has closed and deleted itself.
    if (wait_)
        wait_->complete();
}

void PhotoBrowser::sessionUpdated(const DeviceLists &lists)
{
    // The wait window ends first. The lists are then swapped, and the menu, every category view,
    // the albums view and the single album follow, in that order. setUpdating(false) comes last,
    // so the browser is enabled again only after every page shows the new lists.
    endWait();
    lists_ = lists;
    refreshMenu();
    for (auto it = views_.cbegin(); it != views_.cend(); ++it)
        if (it.value())
            it.value()->setList(listOf(it.key()));
    refreshAlbumList();
    // A model-only album is shown under kNewAlbumKey. Once an import makes it on the device, no
    // record has that key any more, so the album is found again by its title.
    if (single_ && singleKey_ == PhotoLibrary::kNewAlbumKey && !albumRecord(singleKey_)) {
        // The new album was made on the device by the import into it: it
        // is now the newest album of that name.
        PhotoRecordPtr made;
        for (const PhotoRecordPtr &a : lists_.albums ? *lists_.albums : PhotoArray())
            if (a->albumTitle == singleTitle_ && (!made || a->albumZpk > made->albumZpk))
                made = a;
        if (made)
            singleKey_ = made->albumZpk;
    }
    if (single_) {
        // The lookup runs again after the new-album search, so a key that was just updated is
        // tested too.
        if (albumRecord(singleKey_)) {
            single_->setList(albumPhotos(singleKey_));
        } else {
            // The album is gone: back to the list of albums.
            const bool shown = content_->currentWidget() == single_;
            content_->removeWidget(single_);
            single_->deleteLater();
            singleKey_ = 0;
            if (shown)
                showPage(albums_);
        }
    }
    setUpdating(false);
}

void PhotoBrowser::sessionFailed(const QString &)
{
    // The lists shown stay; the window that holds the browser tells why.
    endWait();
    // Only the wait window and the busy state are reset; lists_ and every view keep what they
    // showed before.
    setUpdating(false);
}

PreviewWindow *PhotoBrowser::openPreview(const PhotoRecordPtr &photo, const PhotoList &list)
{
    // Gives nullptr without a photo, without a session, or once the device has left.
    if (!photo || !session_ || session_->hasLeft())
        return nullptr;
    // An open preview is closed first unless photoKind is 1.
    if (preview_ && photo->photoKind != 1)
        preview_->close();
    // openFor may return nullptr (a video gets a notice), and then preview_ keeps its earlier
    // value.
    PreviewWindow *window = PreviewWindow::openFor(session_, photo, list, this);
    if (!window)
        return nullptr;
    connect(window, &PreviewWindow::exportRequested, this,
            [this](const QList<PhotoRecordPtr> &photos) { emit exportRequested(photos); });
    preview_ = window;
    return window;
}
