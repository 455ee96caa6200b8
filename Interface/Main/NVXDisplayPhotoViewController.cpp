/*
 * Runs the photo browser: a left menu with a back button and the four categories, and a stack on
 * the right. The stack holds the album list page, one view per category made on first use, and at
 * most one open single album. The browser works from a copy of the session's lists; sessionUpdated
 * replaces the copy and pushes it to the menu, the category views, the album list and the single
 * album. Views report back through viewAction: refresh runs on the session behind a wait window,
 * while export and delete are emitted for the owner. Notifications from other views go back or
 * reopen a category, queued on this object's thread.
 */
#include "NVXDisplayPhotoViewController.h"

#include "ButtonPictures.h"
#include "InterfaceStyle.h"
#include "NVXImageButton.h"
#include "Localization.h"
#include "NVXAlbumListView.h"
#include "NVXBGColoerView.h"
#include "NVXListButton.h"
#include "NVXPreviewWindow.h"
#include "NVXSoftWareInfo.h"
#include "NVXTileBackgroundView.h"
#include "NVXWaitDisplayImageWindowController.h"
#include "ThumbnailLoader.h"
#include "NotificationCenter.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// The menu entries, in the order they appear and are refreshed.
const PhotoCategory kMenu[] = {PhotoCategory::CameraRoll, PhotoCategory::PhotoLibrary, PhotoCategory::PhotoStream,
                               PhotoCategory::MyAlbums};

// The refresh kind of the session for a category.
unsigned refreshKind(PhotoCategory category)
{
    // MyAlbums and any unlisted category map to 4. viewAction pairs only kind 5, the single album,
    // with an album key.
    switch (category) {
    case PhotoCategory::PhotoLibrary: return 1;
    case PhotoCategory::PhotoStream: return 2;
    case PhotoCategory::CameraRoll: return 3;
    case PhotoCategory::SingleAlbum: return 5;
    default: return 4;
    }
}

} // namespace

NVXDisplayPhotoViewController::NVXDisplayPhotoViewController(DeviceSession *session, QWidget *parent)
    : QWidget(parent), session_(session), lists_(session ? session->lists() : DeviceLists{})
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto *menu = new NVXBGColoerView(this);
    menu->setBackground(QColor(238, 241, 245));
    // The menu is exactly as wide as its list buttons.
    menu->setFixedWidth(NVXListButton::kWidth);
    menu_ = menu;
    auto *entries = new QVBoxLayout(menu);
    entries->setContentsMargins(0, 8, 0, 12);
    entries->setSpacing(0);
    back_ = new NVXImageButton(ButtonPictures::back(QStringLiteral("back")), Localization::text("NVXBrowser_Back"),
                               menu);
    back_->setToolTip(Localization::text("NVXBrowser_Back_Tip"));
    // The back button and menu entries take no focus, so clicking them leaves focus in the
    // content.
    back_->setFocusPolicy(Qt::NoFocus);
    connect(back_, &QAbstractButton::clicked, this, [this] { goBack(); });
    auto *backRow = new QHBoxLayout;
    backRow->setContentsMargins(10, 0, 10, 6);
    backRow->addWidget(back_);
    backRow->addStretch(1);
    entries->addLayout(backRow);
    // The Back key works wherever focus is inside the browser. It goes through goBack, so it is
    // blocked during updates just like the button.
    auto *shortcut = new QShortcut(QKeySequence::Back, this);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, [this] { goBack(); });
    for (PhotoCategory category : kMenu) {
        auto *entry = new NVXListButton(category, PhotoCategories::displayName(category), 0, menu);
        entry->setFocusPolicy(Qt::NoFocus);
        connect(entry, &QAbstractButton::clicked, this, [this, category] { enterCategory(category); });
        entries->addWidget(entry);
        entries_.insert(category, entry);
    }
    entries->addStretch(1);
    row->addWidget(menu);

    auto *line = new QWidget(this);
    line->setFixedWidth(1);
    line->setAutoFillBackground(true);
    QPalette lp = line->palette();
    lp.setColor(QPalette::Window, QColor(208, 212, 217));
    line->setPalette(lp);
    row->addWidget(line);

    // The album page is added first and stays in the stack; category and album views are added
    // next to it.
    content_ = new QStackedWidget(this);
    row->addWidget(content_, 1);
    // The album list under a title bar like the category views' own.
    albumPage_ = new QWidget(content_);
    auto *pageColumn = new QVBoxLayout(albumPage_);
    pageColumn->setContentsMargins(0, 0, 0, 0);
    pageColumn->setSpacing(0);
    auto *bar = new NVXTileBackgroundView(QStringLiteral("tvtitle_bg"), albumPage_);
    bar->setFixedHeight(44);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(14, 0, 10, 0);
    albumTitle_ = new QLabel(bar);
    albumTitle_->setFont(InterfaceStyle::font(13, true));
    QPalette tp = albumTitle_->palette();
    tp.setColor(QPalette::WindowText, PhotoCategories::colour(PhotoCategory::MyAlbums));
    albumTitle_->setPalette(tp);
    barRow->addWidget(albumTitle_, 1);
    pageColumn->addWidget(bar);
    albumList_ = new NVXAlbumListView(albumPage_);
    pageColumn->addWidget(albumList_, 1);
    content_->addWidget(albumPage_);
    // Only the key is passed on, and openSingleAlbum refuses keys the device has no album for.
    connect(albumList_, &NVXAlbumListView::albumChosen, this, [this](int key) { openSingleAlbum(key); });

    // Sets the menu counts before any view exists, so entries start enabled or disabled to match
    // the lists.
    refreshMenu();
    observeNavigation();
    if (session) {
        connect(session, &DeviceSession::updated, this,
                [this](const DeviceLists &lists) { sessionUpdated(lists); });
        // The reason is passed on but not shown here.
        connect(session, &DeviceSession::failed, this, [this](const QString &why) { sessionFailed(why); });
    }
}

NVXDisplayPhotoViewController::~NVXDisplayPhotoViewController()
{
    // The observers added in observeNavigation capture this, so they must be removed before it is
    // destroyed.
    NotificationCenter::defaultCenter().removeObserver(this);
}

void NVXDisplayPhotoViewController::goBack()
{
    if (!updating_)
        emit backRequested();
}

void NVXDisplayPhotoViewController::observeNavigation()
{
    NotificationCenter &nc = NotificationCenter::defaultCenter();
    nc.addObserver(this, QStringLiteral("Back_Main_View"), nullptr, [this](const Notification &) {
        // Runs the back action on a later turn of the event loop, not inside the poster's call.
        QMetaObject::invokeMethod(this, [this] { goBack(); }, Qt::QueuedConnection);
    });
    const std::pair<const char *, PhotoCategory> names[] = {{"Camera_Roll_View", PhotoCategory::CameraRoll},
                                                            {"Photo_Library_View", PhotoCategory::PhotoLibrary},
                                                            {"Phtot_stream_View", PhotoCategory::PhotoStream}};
    for (const auto &[name, category] : names) {
        const PhotoCategory c = category;
        nc.addObserver(this, QString::fromLatin1(name), nullptr, [this, c](const Notification &n) {
            // Delivered later, on this object's thread: the poster may be
            // the view that this replaces.
            const bool hasMode = n.userInfo.contains(QStringLiteral("ShowView"));
            // When ShowView is present it picks the mode; the default of true never matters,
            // because without the entry the mode comes from hasMode's other branch below.
            const bool grid = n.userInfo.value(QStringLiteral("ShowView"), true).toBool();
            QMetaObject::invokeMethod(
                this,
                [this, c, hasMode, grid] {
                    // Read when the queued call runs, since the view may have been replaced in
                    // between. Without a view, the new one opens as a grid.
                    const NVXCategoryViewController *current = views_.value(c);
                    openCategory(c, hasMode ? grid : (current ? current->isView() : true));
                },
                Qt::QueuedConnection);
        });
    }
}

NVXPhotoList NVXDisplayPhotoViewController::listOf(PhotoCategory category) const
{
    switch (category) {
    case PhotoCategory::CameraRoll: return lists_.cameraRoll;
    case PhotoCategory::PhotoLibrary: return lists_.photoLibrary;
    case PhotoCategory::PhotoStream: return lists_.photoStream;
    case PhotoCategory::MyAlbums: return lists_.albums;
    // A single album has no list here; its pictures come from albumPhotos.
    case PhotoCategory::SingleAlbum: return {};
    }
    return {};
}

void NVXDisplayPhotoViewController::refreshMenu()
{
    for (PhotoCategory category : kMenu) {
        const NVXPhotoList list = listOf(category);
        NVXListButton *entry = entries_.value(category);
        entry->setCount(list ? int(list->size()) : 0);
        // Whether an entry is enabled follows the button's own looksEmpty, read after its count is
        // set.
        entry->setEnabled(!entry->looksEmpty());
    }
}

void NVXDisplayPhotoViewController::select(PhotoCategory category)
{
    // Highlights only the given entry and clears the others.
    for (auto it = entries_.cbegin(); it != entries_.cend(); ++it)
        it.value()->setIsHover(it.key() == category);
}

NVXCategoryViewController *NVXDisplayPhotoViewController::currentView() const
{
    // Null while the album page is shown, because that page is not a category view.
    return qobject_cast<NVXCategoryViewController *>(content_->currentWidget());
}

NVXCategoryViewController *NVXDisplayPhotoViewController::makeView(PhotoCategory category, bool grid)
{
    // The caller stores the view in views_. Its actions and preview requests are routed back to
    // this controller.
    auto *view = new NVXCategoryViewController(category, PhotoCategories::displayName(category),
                                               session_ ? session_->thumbnails() : nullptr,
                                               listOf(category), grid, content_);
    connect(view, &NVXCategoryViewController::actionRequested, this,
            [this](NVXCategoryViewController::Action action, const QList<NVXPhotoDataPtr> &photos) {
                viewAction(action, photos);
            });
    connect(view, &NVXCategoryViewController::previewRequested, this,
            [this, view](const NVXPhotoDataPtr &photo) { openPreview(photo, view->list()); });
    content_->addWidget(view);
    return view;
}

bool NVXDisplayPhotoViewController::enterCategory(PhotoCategory category)
{
    NVXListButton *entry = entries_.value(category);
    // Refused when the entry is missing or disabled, or while a refresh runs.
    if (!entry || !entry->isEnabled() || updating_)
        return false;
    select(category);
    if (category == PhotoCategory::MyAlbums) {
        // The counts are rebuilt before the page is shown, so they match the current lists.
        refreshAlbumList();
        content_->setCurrentWidget(albumPage_);
        return true;
    }
    NVXCategoryViewController *view = views_.value(category);
    // An existing view is reused with its mode kept; the first visit makes a grid view.
    if (!view) {
        view = makeView(category, true);
        views_.insert(category, view);
    }
    content_->setCurrentWidget(view);
    return true;
}

void NVXDisplayPhotoViewController::openCategory(PhotoCategory category, bool grid)
{
    // Album pages are not handled here; only the three list categories reopen.
    if (category == PhotoCategory::MyAlbums || category == PhotoCategory::SingleAlbum)
        return;
    refreshMenu();
    select(category);
    // Unlike enterCategory, this always replaces the view so that the requested mode takes effect.
    // The old view leaves the stack at once but is deleted later, since the notification's poster
    // may be that view.
    if (NVXCategoryViewController *old = views_.value(category)) {
        content_->removeWidget(old);
        old->deleteLater();
    }
    NVXCategoryViewController *view = makeView(category, grid);
    views_.insert(category, view);
    content_->setCurrentWidget(view);
}

NVXPhotoList NVXDisplayPhotoViewController::albumPhotos(int albumKey) const
{
    // The pseudo albums are made from every picture of the device.
    if (albumKey == -100 || albumKey == -101) {
        NVXPhotoList out = makePhotoList();
        if (lists_.allPhotos)
            for (const NVXPhotoDataPtr &p : std::as_const(*lists_.allPhotos))
                if (albumKey == -100 ? p->photoKind == 1 : p->photoKindSubtype == 1)
                    out->append(p);
        return out;
    }
    // Other keys look in the session's album map; an unknown key gives a null list.
    return lists_.albumPhotos.value(albumKey);
}

NVXPhotoDataPtr NVXDisplayPhotoViewController::albumRecord(int albumKey) const
{
    if (lists_.albums)
        for (const NVXPhotoDataPtr &album : std::as_const(*lists_.albums))
            if (album && album->albumZpk == albumKey)
                return album;
    return nullptr;
}

// Counts are keyed by albumZpk and go through albumPhotos, so pseudo-album keys are counted from
// all pictures as well.
void NVXDisplayPhotoViewController::refreshAlbumList()
{
    QHash<int, int> counts;
    if (lists_.albums)
        for (const NVXPhotoDataPtr &album : std::as_const(*lists_.albums)) {
            const NVXPhotoList photos = albumPhotos(album->albumZpk);
            counts.insert(album->albumZpk, photos ? int(photos->size()) : 0);
        }
    albumList_->setAlbums(lists_.albums, counts);
    // The title is filled with the category's name and the number of albums, which is 0 when there
    // is no list.
    albumTitle_->setText(Localization::text("NVXBrowser_Title_Count")
                             .arg(PhotoCategories::displayName(PhotoCategory::MyAlbums))
                             .arg(lists_.albums ? lists_.albums->size() : 0));
}

bool NVXDisplayPhotoViewController::openSingleAlbum(int albumKey, bool grid)
{
    // Identified by its key: an album the device does not have opens
    // nothing (never another album in its place).
    const NVXPhotoDataPtr album = albumRecord(albumKey);
    if (!album || updating_)
        return false;
    // Only one single-album view exists at a time; the previous one leaves the stack and is
    // deleted later.
    if (single_) {
        content_->removeWidget(single_);
        single_->deleteLater();
    }
    // The MyAlbums entry stays highlighted while an album is shown.
    select(PhotoCategory::MyAlbums);
    auto *view = new NVXCategoryViewController(PhotoCategory::SingleAlbum, album->albumTitle,
                                               session_ ? session_->thumbnails() : nullptr, albumPhotos(albumKey),
                                               grid, content_);
    connect(view, &NVXCategoryViewController::actionRequested, this,
            [this](NVXCategoryViewController::Action action, const QList<NVXPhotoDataPtr> &photos) {
                viewAction(action, photos);
            });
    connect(view, &NVXCategoryViewController::previewRequested, this,
            [this, view](const NVXPhotoDataPtr &photo) { openPreview(photo, view->list()); });
    content_->addWidget(view);
    content_->setCurrentWidget(view);
    single_ = view;
    // The key is kept so that updates and refreshes can find the album again.
    singleKey_ = albumKey;
    return true;
}

void NVXDisplayPhotoViewController::viewAction(NVXCategoryViewController::Action action,
                                               const QList<NVXPhotoDataPtr> &photos)
{
    switch (action) {
    case NVXCategoryViewController::Action::Refresh:
        if (session_ && !updating_) {
            NVXCategoryViewController *view = currentView();
            // The kind follows the shown view's category. With the album page shown there is no
            // view, so MyAlbums gives 4. Only kind 5 sends singleKey_; all others send 0.
            const unsigned kind = refreshKind(view ? view->category() : PhotoCategory::MyAlbums);
            const int albumKey = kind == 5 ? singleKey_ : 0;
            setUpdating(true);
            // The wait window starts the refresh on the session's worker and
            // closes when the session announces the outcome (or the device
            // leaves). It is not run in a nested loop: nothing here waits
            // for it, so a departure can delete the browser at any moment.
            FeedbackOperation operation;
            // Captures the session and the numbers by value, so the operation never uses the
            // browser.
            operation.start = [session = session_, kind, albumKey] {
                if (session)
                    session->refresh(kind, albumKey);
            };
            auto *wait = new NVXWaitDisplayImageWindowController(std::move(operation), window());
            wait->setAttribute(Qt::WA_DeleteOnClose);
            wait_ = wait;
            wait->open();
        }
        break;
    // Export and delete are left to the owner; this only passes the chosen photos on.
    case NVXCategoryViewController::Action::Export: emit exportRequested(photos); break;
    case NVXCategoryViewController::Action::Delete: emit deleteRequested(photos); break;
    }
}

void NVXDisplayPhotoViewController::applyUpdate(std::function<void(NVXGetAllPhotoData &)> change,
                                                DeviceSession::Change what)
{
    // Without a session nothing starts, and the browser is not blocked.
    if (!session_)
        return;
    setUpdating(true);
    // updating_ is cleared again only by sessionUpdated or sessionFailed.
    session_->update(std::move(change), what);
}

void NVXDisplayPhotoViewController::setUpdating(bool updating)
{
    // While the worker changes the lists, nothing here may act on them.
    updating_ = updating;
    setEnabled(!updating);
    if (updating)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

void NVXDisplayPhotoViewController::endWait()
{
    // Closes the wait window through the notification; it is posted only when a window was opened.
    if (wait_)
        NotificationCenter::defaultCenter().post(QStringLiteral("Procedure_Complete"));
}

void NVXDisplayPhotoViewController::sessionUpdated(const DeviceLists &lists)
{
    endWait();
    lists_ = lists;
    refreshMenu();
    // The views are kept and given their new lists, so their modes survive an update.
    for (auto it = views_.cbegin(); it != views_.cend(); ++it)
        if (it.value())
            it.value()->setList(listOf(it.key()));
    refreshAlbumList();
    if (single_) {
        if (albumRecord(singleKey_)) {
            single_->setList(albumPhotos(singleKey_));
        } else {
            // The album is gone: back to the list of albums.
            const bool shown = content_->currentWidget() == single_;
            content_->removeWidget(single_);
            single_->deleteLater();
            singleKey_ = 0;
            // The page switches only if the album was on screen; otherwise the current page stays.
            if (shown)
                content_->setCurrentWidget(albumPage_);
        }
    }
    // Cleared last, so nothing acts on the lists while the views are being refilled.
    setUpdating(false);
}

void NVXDisplayPhotoViewController::sessionFailed(const QString &)
{
    // The lists shown stay; the window that holds the browser tells why.
    endWait();
    setUpdating(false);
}

NVXPreviewWindow *NVXDisplayPhotoViewController::openPreview(const NVXPhotoDataPtr &photo, const NVXPhotoList &list)
{
    // Also refused after the device has left. Unlike the other actions, it does not check
    // updating_.
    if (!photo || !session_ || session_->hasLeft())
        return nullptr;
    // The previous preview is closed unless the new photo's photoKind is 1.
    if (preview_ && photo->photoKind != 1)
        preview_->close();
    NVXPreviewWindow *window = NVXPreviewWindow::openFor(session_, photo, list, this);
    if (!window)
        return nullptr;
    // Preview exports share exportRequested with the views' export action.
    connect(window, &NVXPreviewWindow::exportRequested, this,
            [this](const QList<NVXPhotoDataPtr> &photos) { emit exportRequested(photos); });
    preview_ = window;
    return window;
}
