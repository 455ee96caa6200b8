/*
 * Holds the device's album list, each album's pictures by album key, and two lists taken from all
 * pictures: videos (photoKind 1) and panoramas (photoKindSubtype 1). showAlbumView() turns these
 * into cards for the AlbumGrid, or shows the empty label when there are none. It also asks the
 * thumbnail loader for each cover, and covers not ready yet wait in waitingCovers_ until
 * thumbnailReady arrives. Bar buttons, trigger() and keys all end in actionRequested() with the
 * selected album keys. The selection decides which buttons are enabled, and changes to that state
 * are reported through stateChanged().
 */
#include "AlbumsView.h"

#include "ButtonKeyNavigation.h"
#include "ButtonPictures.h"
#include "InterfaceStyle.h"
#include "Localization.h"
#include "PhotoLibrary.h"
#include "AlbumCardTile.h"
#include "AlbumGrid.h"
#include "PictureButton.h"
#include "AlbumCard.h"
#include "TiledBackground.h"
#include "PhotoCategory.h"
#include "ThumbnailLoader.h"
#include "PaletteFollower.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QSet>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

AlbumsView::AlbumsView(ThumbnailLoader *loader, QWidget *parent)
    : QWidget(parent), loader_(loader), albumArray_(makePhotoList()), videoArray_(makePhotoList()),
      panoramasArray_(makePhotoList())
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new TiledBackground(QStringLiteral("tvtitle_bg"), this);
    bar->setFixedHeight(44);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(14, 0, 10, 0);
    row->setSpacing(6);
    albumTitle_ = new QLabel(bar);
    albumTitle_->setTextFormat(Qt::PlainText);
    albumTitle_->setFont(InterfaceStyle::font(13, true));
    QPalette tp = albumTitle_->palette();
    tp.setColor(QPalette::WindowText, PhotoCategories::colour(PhotoCategory::MyAlbums));
    albumTitle_->setPalette(tp);
    row->addWidget(albumTitle_, 1);
    // The order here is the order of the buttons along the bar and of the arrow-key navigation.
    const struct {
        Action action;
        const char *image;
        const char *key;
    } buttons[] = {{Action::Refresh, "refresh", "MSG_Function_Name_Prompt_Refresh"},
                   {Action::NewAlbum, "new", "MSG_Function_Name_Prompt_NewAlbum"},
                   {Action::Rename, "rename", "MSG_Function_Name_Prompt_Rename"},
                   {Action::Import, "import", "MSG_Function_Name_Prompt_Import"},
                   {Action::Export, "export", "MSG_Function_Name_Prompt_Export"},
                   {Action::Delete, "delete", "MSG_Function_Name_Prompt_Delete"}};
    // Every button is a Tab stop; the arrows move along the bar.
    barKeys_ = new ButtonKeyNavigation(Qt::Horizontal, false, this);
    for (const auto &b : buttons) {
        PictureButton *button = PictureButton::function(b.image, b.key, bar);
        const Action action = b.action;
        // The action is copied into the lambda, because the loop's entry is gone by the time a
        // click comes.
        connect(button, &QAbstractButton::clicked, this, [this, action] { request(action); });
        row->addWidget(button);
        buttons_.insert(action, button);
        barKeys_->addButton(button);
        button->setAccessibleName(button->text());
        button->installEventFilter(this); // its enabled state is part of stateChanged()
    }
    const std::pair<Action, const char *> tips[] = {{Action::Refresh, "NVXBrowser_Access_Refresh_Tip"},
                                                    {Action::NewAlbum, "NVXBrowser_Access_NewAlbum_Tip"},
                                                    {Action::Rename, "NVXBrowser_Access_Rename_Tip"},
                                                    {Action::Import, "NVXBrowser_Access_ImportFolder_Tip"},
                                                    {Action::Export, "NVXBrowser_Access_ExportAlbums_Tip"},
                                                    {Action::Delete, "NVXBrowser_Access_DeleteAlbums_Tip"}};
    // Every action in tips was inserted into buttons_ by the loop above, so value() finds a button
    // for each.
    for (const auto &[action, tip] : tips)
        buttons_.value(action)->setAccessibleDescription(Localization::text(tip));
    column->addWidget(bar);

    customView_ = new QStackedWidget(this);
    albDisplayView_ = new AlbumGrid(customView_);
    empty_ = new QLabel(Localization::text("NVXAlbums_Empty"), customView_);
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setWordWrap(true);
    empty_->setFont(InterfaceStyle::font(15));
    empty_->setAutoFillBackground(true);
    PaletteFollower::follow(empty_, QPalette::WindowText,
                            [](const QPalette &p) { return InterfaceStyle::mix(p.color(QPalette::Text), p.color(QPalette::Base), 0.68); });
    PaletteFollower::follow(empty_, QPalette::Window, QPalette::Base);
    customView_->addWidget(albDisplayView_);
    customView_->addWidget(empty_);
    column->addWidget(customView_, 1);

    connect(albDisplayView_, &AlbumGrid::selectionChanged, this,
            &AlbumsView::selectionChanged);
    // Selection changes are also state changes, since they change which actions can be triggered.
    connect(albDisplayView_, &AlbumGrid::selectionChanged, this, &AlbumsView::stateChanged);
    connect(albDisplayView_, &AlbumGrid::cardActivated, this,
            [this](AlbumCard *card) { emit openRequested(card->albumZpk()); });
    // Without a loader, the cards keep the tile's loading placeholder.
    if (loader_)
        connect(loader_, &ThumbnailLoader::thumbnailReady, this, &AlbumsView::thumbnailArrived);
    // Builds the first view from the empty lists, which shows the empty label.
    showAlbumView();
}

AlbumsView::~AlbumsView()
{
    // Covers still queued are no longer wanted.
    if (loader_)
        for (auto it = waitingCovers_.cbegin(); it != waitingCovers_.cend(); ++it)
            if (it.value())
                loader_->cancel(it.value()->coverPhoto());
}

void AlbumsView::setLists(const PhotoList &albums, const QMap<int, PhotoList> &albumPhotos,
                                         const PhotoList &allPhotos)
{
    // The selection is kept by album key across the rebuild and restored afterwards.
    const QList<int> keep = selectedKeys();
    // A null album list is replaced with an empty one.
    albumArray_ = albums ? albums : makePhotoList();
    albPhotosDic_ = albumPhotos;
    videoArray_ = makePhotoList();
    panoramasArray_ = makePhotoList();
    // A null list of all pictures reads as empty. A picture can land in both pseudo lists.
    for (const PhotoRecordPtr &p : allPhotos ? *allPhotos : PhotoArray()) {
        if (p->photoKind == 1)
            videoArray_->append(p);
        if (p->photoKindSubtype == 1)
            panoramasArray_->append(p);
    }
    showAlbumView();
    selectKeys(keep);
}

void AlbumsView::showAlbumView()
{
    // Pending waits are dropped because their cards are about to be replaced.
    waitingCovers_.clear();
    QList<AlbumCard *> cards;
    for (const PhotoRecordPtr &album : std::as_const(*albumArray_)) {
        // Null records get no card and are not counted by albumCount().
        if (!album)
            continue;
        const PhotoList photos = albPhotosDic_.value(album->albumZpk);
        // The cover is the first picture of the album's list. An album with no list, or an empty
        // one, gets no cover and a count of 0, and its tile paints the default image.
        const PhotoRecordPtr cover = photos && !photos->isEmpty() ? photos->first() : nullptr;
        cards.append(new AlbumCard(album, cover, photos ? int(photos->size()) : 0));
    }
    // The Video and Panoramas cards appear only when such pictures exist. They take kind 2 and a
    // reserved key from PhotoLibrary instead of a record.
    if (!videoArray_->isEmpty())
        cards.append(new AlbumCard(Localization::text("NVXAlbums_Video"), videoArray_->first(),
                                            int(videoArray_->size()), 2, PhotoLibrary::kVideosKey));
    if (!panoramasArray_->isEmpty())
        cards.append(new AlbumCard(Localization::text("NVXAlbums_Panoramas"), panoramasArray_->first(),
                                            int(panoramasArray_->size()), 2, PhotoLibrary::kPanoramasKey));
    // The count is the device's albums, as the sidebar and the overview
    // count them: Video and Panoramas are views of the pictures, not albums.
    albumTitle_->setText(Localization::text("NVXBrowser_Title_Count")
                             .arg(PhotoCategories::displayName(PhotoCategory::MyAlbums))
                             .arg(albumCount()));
    // The grid takes the new cards and deletes the ones it showed before.
    albDisplayView_->setAlbumArray(cards);
    for (AlbumCard *card : std::as_const(cards))
        requestCover(card);
    // The static_cast gives both arms of the conditional the same type.
    customView_->setCurrentWidget(cards.isEmpty() ? static_cast<QWidget *>(empty_) : albDisplayView_);
    selectionChanged();
}

void AlbumsView::requestCover(AlbumCard *card)
{
    const PhotoRecordPtr cover = card->coverPhoto();
    if (!cover || !loader_)
        return;
    // Three outcomes: a cached image is shown at once, a thumbnail known to be missing gets the
    // no-picture look, and anything else waits for thumbnailReady.
    const QImage image = loader_->image(cover);
    if (!image.isNull())
        card->coverArrived(image);
    else if (loader_->state(cover) == ThumbnailState::Missing)
        card->coverArrived(QImage(), ThumbnailState::Missing);
    else
        waitingCovers_.insert(cover.get(), card);
}

void AlbumsView::thumbnailArrived(const PhotoRecordPtr &photo, bool available)
{
    const auto waiting = waitingCovers_.values(photo.get());
    if (waiting.isEmpty())
        return;
    // All cards waiting on this photo are served together and removed before the loader check, so
    // no entry for the photo is left behind.
    waitingCovers_.remove(photo.get());
    if (!loader_)
        return;
    const QImage image = available ? loader_->image(photo) : QImage();
    // QPointer skips any card deleted since it was queued.
    for (const QPointer<AlbumCard> &card : waiting)
        if (card)
            card->coverArrived(image, available ? ThumbnailState::Ready : ThumbnailState::Missing);
}

const QList<AlbumCard *> &AlbumsView::cards() const
{
    return albDisplayView_->albumArray();
}

AlbumCard *AlbumsView::card(int albumKey) const
{
    // Returns the first card with the key; pseudo cards are found by their reserved keys.
    for (AlbumCard *c : cards())
        if (c->albumZpk() == albumKey)
            return c;
    return nullptr;
}

QList<int> AlbumsView::selectedKeys() const
{
    QList<int> keys;
    for (AlbumCard *c : albDisplayView_->selectedCards())
        keys.append(c->albumZpk());
    return keys;
}

void AlbumsView::selectKeys(const QList<int> &keys)
{
    const QSet<int> wanted(keys.cbegin(), keys.cend());
    // Cards whose key is not wanted are cleared, so the keys of albums that have gone select
    // nothing.
    for (AlbumCard *c : cards())
        c->albumView()->setDown(wanted.contains(c->albumZpk()));
    selectionChanged();
}

QString AlbumsView::titleText() const
{
    return albumTitle_->text();
}

bool AlbumsView::isShowingEmptyState() const
{
    return customView_->currentWidget() == empty_;
}

int AlbumsView::albumCount() const
{
    // Counts only non-null records, matching the cards made for device albums; Video and Panoramas
    // never add to it.
    return int(std::count_if(albumArray_->cbegin(), albumArray_->cend(), [](const PhotoRecordPtr &a) { return a; }));
}

void AlbumsView::selectionChanged()
{
    const QList<AlbumCard *> selected = albDisplayView_->selectedCards();
    const bool any = !selected.isEmpty();
    // Export needs only a selection, and pseudo cards count.
    buttons_.value(Action::Export)->setEnabled(any);
    // Only albums from a computer take a new name or go: albums made on the
    // device and the Video and Panoramas cards are offered neither, and the
    // button says why.
    const bool fixed = std::any_of(selected.cbegin(), selected.cend(), [](const AlbumCard *card) {
        // One fixed card disables Rename and Delete for the whole selection, for example a synced
        // album selected together with the Video card.
        return card->isPseudoAlbum() || card->albumKind() != PhotoRecord::kSyncedAlbumKind;
    });
    const struct {
        Action action;
        const char *title, *refusal;
    } editing[] = {{Action::Rename, "MSG_Function_Name_Prompt_Rename", "NVXAlbums_Rename_Not_Possible"},
                   {Action::Delete, "MSG_Function_Name_Prompt_Delete", "NVXAlbums_Delete_Not_Possible"}};
    for (const auto &e : editing) {
        PictureButton *button = buttons_.value(e.action);
        button->setEnabled(any && !fixed);
        // The tooltip switches to the refusal only for a fixed selection. An empty selection keeps
        // the normal title while the button is disabled.
        button->setToolTip(Localization::text(fixed ? e.refusal : e.title));
    }
}

bool AlbumsView::canTrigger(Action action) const
{
    const PictureButton *b = button(action);
    return b && b->isEnabled();
}

void AlbumsView::trigger(Action action)
{
    // The button's own path, so a menu entry does exactly what it does.
    if (PictureButton *b = button(action); b && b->isEnabled())
        b->click();
}

void AlbumsView::selectAll()
{
    albDisplayView_->selectAll();
}

void AlbumsView::clearSelection()
{
    albDisplayView_->clearSelection();
}

QWidget *AlbumsView::focusTarget() const
{
    // With cards shown, the grid takes the focus. In the empty state, the first enabled bar button
    // takes it, or nothing does when all are disabled.
    if (!isShowingEmptyState())
        return albDisplayView_;
    for (QAbstractButton *b : barKeys_->buttons())
        if (b->isEnabled())
            return b;
    return nullptr;
}

bool AlbumsView::eventFilter(QObject *watched, QEvent *event)
{
    // Only changes to a button's enabled state are reported, so listeners can read canTrigger()
    // again.
    if (event->type() == QEvent::EnabledChange && qobject_cast<PictureButton *>(watched))
        emit stateChanged();
    return QWidget::eventFilter(watched, event);
}

void AlbumsView::request(Action action)
{
    // The keys are read when the action is requested, so they match the selection at that moment.
    emit actionRequested(action, selectedKeys());
}

void AlbumsView::keyPressEvent(QKeyEvent *event)
{
    // The Delete key follows the button's enabled state, so fixed albums cannot be deleted from
    // the keyboard either. Refresh needs no selection.
    if (event->matches(QKeySequence::Delete) && buttons_.value(Action::Delete)->isEnabled()) {
        request(Action::Delete);
        return;
    }
    if (event->matches(QKeySequence::Refresh)) {
        request(Action::Refresh);
        return;
    }
    // F2 works only without modifiers, and only while Rename is enabled.
    if (event->key() == Qt::Key_F2 && event->modifiers() == Qt::NoModifier &&
        buttons_.value(Action::Rename)->isEnabled()) {
        request(Action::Rename);
        return;
    }
    // Other keys go to the default handling.
    QWidget::keyPressEvent(event);
}
