/*
 * Builds the device's start page and keeps it current. The page has a title band with refresh,
 * import and export buttons, a panel with the device picture, name and capacity bar, four category
 * buttons with covers and counts, and a paged strip of every picture. The constructor copies the
 * session's lists into lists_, and displayConnectView redraws everything from that copy. The
 * session's updated signal replaces the copy and redraws, while failed leaves it as it is.
 * Thumbnails come from the session's loader, and thumbnailReady later patches every cover and
 * strip view showing the photo. While updating_ is set, refreshes and the button actions are
 * blocked.
 */
#include "NVXConnectViewController.h"

#include "Artwork.h"
#include "ButtonPictures.h"
#include "InterfaceStyle.h"
#include "Localization.h"
#include "MyHelper.h"
#include "NVXAlbumNameButton.h"
#include "NVXBackGroundView.h"
#include "NVXBorderRectAndColorView.h"
#include "NVXCategoryPictureButton.h"
#include "NVXDeviceBaseInfo.h"
#include "NVXImageButton.h"
#include "NVXPreviewWindow.h"
#include "NVXStripPictureView.h"
#include "NVXTileBackgroundView.h"
#include "NVXVolumeView.h"
#include "NVXWaitDisplayImageWindowController.h"
#include "NotificationCenter.h"
#include "ThumbnailLoader.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The four categories shown as buttons, in the order showAlbumButtons lays them out.
const PhotoCategory kCategories[] = {PhotoCategory::CameraRoll, PhotoCategory::PhotoLibrary,
                                     PhotoCategory::PhotoStream, PhotoCategory::MyAlbums};

// The full refresh of the session (every list re-read from the device).
constexpr unsigned kRefreshEverything = 6;

// Horizontal gap between strip pictures, which sets both the strip's width and each view's x
// position.
constexpr int kStripGap = 26;
// Size of each category area. showAlbumButtons centres the name button across kColumnWidth and
// puts it 4 pixels above the bottom of kColumnHeight.
constexpr int kColumnWidth = 170;
constexpr int kColumnHeight = 196;
// Shared height of the caps, the track and its segments, so the pieces of the bar line up.
constexpr int kBarHeight = 14;

// Makes a label in the style's font at the given point size, with the colour set as its WindowText
// palette entry. The parent widget owns it.
QLabel *label(const QString &text, QWidget *parent, const QColor &colour = InterfaceStyle::titleColour(),
              qreal size = 12, bool bold = false)
{
    auto *l = new QLabel(text, parent);
    l->setFont(InterfaceStyle::font(size, bold));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, colour);
    l->setPalette(p);
    return l;
}

// Every size figure on the page goes through here, so all of them share one format.
QString sizeText(qint64 bytes)
{
    return MyHelper::getFileSizeString(bytes, 2);
}

// Watches a widget's resizes for a callback.
class ResizeWatcher : public QObject {
public:
    // Parented to the watched widget, so it is destroyed with that widget and needs no other
    // owner.
    ResizeWatcher(QWidget *watched, std::function<void()> resized) : QObject(watched), resized_(std::move(resized))
    {
        watched->installEventFilter(this);
    }

protected:
    // Runs the callback on every resize and still passes the event on, so the watched widget
    // handles it as usual.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            resized_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> resized_;
};

} // namespace

// The session's lists are copied at once. With a null session the view shows empty lists and
// connects no signals, so it never updates.
NVXConnectViewController::NVXConnectViewController(DeviceSession *session, QWidget *parent)
    : QWidget(parent), session_(session), lists_(session ? session->lists() : DeviceLists{})
{
    setAutoFillBackground(true);
    // The view itself holds the keyboard focus when shown, so that no
    // button starts out with a focus frame; Tab reaches the buttons.
    setFocusPolicy(Qt::StrongFocus);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(246, 247, 248));
    setPalette(p);

    // The device picture follows the kind number from the record: 4 gives ipad, 2 gives itouch,
    // and anything else, including a null record, gives iphone.
    const int kind = MyHelper::getProgressTransSub(session ? session->record() : nullptr);
    deviceImage_ = kind == 4 ? QStringLiteral("ipad") : kind == 2 ? QStringLiteral("itouch") : QStringLiteral("iphone");

    // From top to bottom: the band at full width, then a padded body. In the body, stretches above
    // and below the categories keep them centred between the device panel and the strip.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeTopBand());
    auto *body = new QVBoxLayout;
    body->setContentsMargins(24, 16, 24, 12);
    body->setSpacing(10);
    body->addWidget(makeDevicePanel());
    body->addStretch(1);
    body->addWidget(makeCategories(), 0, Qt::AlignHCenter);
    body->addStretch(1);
    body->addWidget(makeStrip(), 0, Qt::AlignHCenter);
    column->addLayout(body, 1);

    if (session) {
        // Connections that use this as their context end when the view is destroyed, even if the
        // session lives on.
        connect(session, &DeviceSession::updated, this, [this](const DeviceLists &lists) { sessionUpdated(lists); });
        connect(session, &DeviceSession::failed, this, [this] { sessionFailed(); });
        // Without a loader no thumbnailReady ever arrives, and thumbnailStateOf reports Loading.
        if (ThumbnailLoader *loader = session->thumbnails())
            connect(loader, &ThumbnailLoader::thumbnailReady, this,
                    [this](const NVXPhotoDataPtr &photo, bool available) { thumbnailReady(photo, available); });
    }
    // Draws once from the constructor's copy of the lists. The make* calls must come first,
    // because this writes into the widgets they create.
    displayConnectView();
}

NVXConnectViewController::~NVXConnectViewController() = default;

QWidget *NVXConnectViewController::makeTopBand()
{
    // functions_ ends up holding all three buttons. The lines after the loop index it directly for
    // Refresh, Import and Export, and rely on each being inserted.
    auto *band = new NVXTileBackgroundView(QStringLiteral("tvtitle_bg"), this);
    band->setFixedHeight(44);
    auto *row = new QHBoxLayout(band);
    row->setContentsMargins(18, 0, 14, 0);
    row->setSpacing(14);
    bandTitle_ = label(Localization::text("DeviceOptions_Title"), band, InterfaceStyle::titleColour(), 13, true);
    row->addWidget(bandTitle_, 1);
    const std::tuple<Function, const char *, const char *> buttons[] = {
        {Function::Refresh, "refresh", "MSG_Function_Name_Prompt_Refresh"},
        {Function::Import, "import", "MSG_Function_Name_Prompt_Import"},
        {Function::Export, "export", "MSG_Function_Name_Prompt_Export"},
    };
    for (const auto &[function, picture, title] : buttons) {
        auto *button = new NVXImageButton(ButtonPictures::function(QString::fromLatin1(picture)),
                                          Localization::text(title), band);
        functions_.insert(function, button);
        row->addWidget(button);
    }
    functions_[Function::Refresh]->setShortcut(QKeySequence::Refresh);
    connect(functions_[Function::Refresh], &QAbstractButton::clicked, this, [this] { refresh(); });
    // Import and export are only emitted when no refresh is running; the owner does the work.
    connect(functions_[Function::Import], &QAbstractButton::clicked, this, [this] {
        if (!updating_)
            emit importRequested();
    });
    // Export stays off until the window that holds the view runs exports
    // (setExportAvailable).
    functions_[Function::Export]->setEnabled(false);
    connect(functions_[Function::Export], &QAbstractButton::clicked, this, [this] {
        if (!updating_)
            emit exportRequested();
    });
    return band;
}

QWidget *NVXConnectViewController::makeDevicePanel()
{
    auto *panel = new NVXBorderRectAndColorView(this);
    panel->setBackground(Qt::white);
    panel->setLineColor(QColor(0, 0, 0, 30));
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(26, 16, 30, 16);
    row->setSpacing(26);

    deviceImageView_ = new QLabel(panel);
    // The size is fixed to the larger of the ipad artwork's natural size and 96x128 in each
    // dimension. Switching the device picture therefore never changes the panel's layout.
    deviceImageView_->setFixedSize(Artwork::naturalSize(QStringLiteral("ipad")).expandedTo(QSize(96, 128)));
    deviceImageView_->setAlignment(Qt::AlignCenter);
    row->addWidget(deviceImageView_);

    auto *info = new QVBoxLayout;
    info->setSpacing(8);
    info->addStretch(1);
    deviceNameText_ = label(QString(), panel, InterfaceStyle::textColour(), 22, true);
    // Plain text, so a device name containing markup is shown as it is.
    deviceNameText_->setTextFormat(Qt::PlainText);
    info->addWidget(deviceNameText_);

    auto *capacityRow = new QHBoxLayout;
    capacityRow->setSpacing(6);
    capacityRow->addWidget(label(Localization::text("DeviceOptions_DeviceBaseInfo_Capacity"), panel));
    figures_.insert(Figure::Total, label(QString(), panel, InterfaceStyle::textColour(), 12, true));
    capacityRow->addWidget(figures_[Figure::Total]);
    capacityRow->addStretch(1);
    info->addLayout(capacityRow);

    // The bar: left cap, track (with its segments), right cap.
    auto *bar = new QHBoxLayout;
    bar->setSpacing(0);
    leftCap_ = new NVXVolumeView(QStringLiteral("default_left"), panel);
    leftCap_->setFixedSize(7, kBarHeight);
    // The track is a plain container: layOutBar positions its three children by hand, not a
    // layout. Its width is at least 300 pixels.
    track_ = new QWidget(panel);
    track_->setFixedHeight(kBarHeight);
    track_->setMinimumWidth(300);
    trackMid_ = new NVXVolumeView(QStringLiteral("default_mid"), track_);
    otherSegment_ = new NVXVolumeView(QStringLiteral("system"), track_);
    photoSegment_ = new NVXVolumeView(QStringLiteral("images"), track_);
    rightCap_ = new NVXVolumeView(QStringLiteral("default_right"), panel);
    rightCap_->setFixedSize(7, kBarHeight);
    bar->addWidget(leftCap_);
    bar->addWidget(track_, 1);
    bar->addWidget(rightCap_);
    info->addLayout(bar);
    // Lays the segments out again whenever the track's width changes, since their pixel widths are
    // fractions of it.
    new ResizeWatcher(track_, [this] { layOutBar(); });

    // The legend: a swatch of each segment with its name and figure.
    auto *legend = new QHBoxLayout;
    legend->setSpacing(6);
    // Each legend swatch uses the same picture name as its bar segment, so the two match. The
    // Total figure lives in the capacity row above instead.
    const std::tuple<Figure, const char *, const char *> entries[] = {
        {Figure::Other, "system", "DeviceOptions_DeviceBaseInfo_OtherUsed"},
        {Figure::Photo, "images", "DeviceOptions_DeviceBaseInfo_PhotoUsed"},
        {Figure::Free, "default_mid", "DeviceOptions_DeviceBaseInfo_Free"},
    };
    for (const auto &[figure, swatch, name] : entries) {
        auto *mark = new NVXVolumeView(QString::fromLatin1(swatch), panel);
        mark->setFixedSize(12, 12);
        legend->addWidget(mark);
        legend->addWidget(label(Localization::text(name), panel));
        QLabel *value = label(QString(), panel, InterfaceStyle::textColour(), 12, true);
        figures_.insert(figure, value);
        legend->addWidget(value);
        legend->addSpacing(22);
    }
    legend->addStretch(1);
    info->addLayout(legend);
    info->addStretch(1);
    row->addLayout(info, 1);
    // A fixed height keeps the panel from growing into the stretches that centre the categories.
    panel->setFixedHeight(162);
    return panel;
}

QWidget *NVXConnectViewController::makeCategories()
{
    auto *background = new NVXBackGroundView(this);
    auto *row = new QHBoxLayout(background);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(24);
    for (PhotoCategory category : kCategories) {
        // The category's area: the button can rise inside it, its shadow
        // narrows under it, the name button sits below.
        auto *area = new QWidget(background);
        area->setFixedSize(kColumnWidth, kColumnHeight);
        auto *shadow = new QLabel(area);
        shadow->setPixmap(Artwork::pixmap(QStringLiteral("shadow"), devicePixelRatioF()));
        shadow->setScaledContents(true);
        shadow->setGeometry(10, 138, 150, 16);
        auto *picture = new NVXCategoryPictureButton(category, area);
        picture->move(10, 18);
        picture->settle(shadow);
        auto *name = new NVXAlbumNameButton(category, PhotoCategories::displayName(category), 0, area);
        // Both the picture and the name call openCategory, which decides whether the category may
        // open.
        connect(picture, &QAbstractButton::clicked, this, [this, category] { openCategory(category); });
        connect(name, &QAbstractButton::clicked, this, [this, category] { openCategory(category); });
        // Registers the area and both buttons with the background view.
        background->addCategory(area, picture, name);
        pictures_.insert(category, picture);
        names_.insert(category, name);
        row->addWidget(area);
    }
    return background;
}

QWidget *NVXConnectViewController::makeStrip()
{
    auto *strip = new QWidget(this);
    auto *column = new QVBoxLayout(strip);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *row = new QHBoxLayout;
    row->setSpacing(14);
    left_ = new NVXImageButton(ButtonPictures::move(QStringLiteral("left-botton")), QString(), strip);
    right_ = new NVXImageButton(ButtonPictures::move(QStringLiteral("right-botton")), QString(), strip);
    left_->setToolTip(Localization::text("DeviceOptions_Page_Previous"));
    right_->setToolTip(Localization::text("DeviceOptions_Page_Next"));
    connect(left_, &QAbstractButton::clicked, this, [this] { leftMove(); });
    connect(right_, &QAbstractButton::clicked, this, [this] { rightMove(); });

    constexpr int perPage = StripPages::kPerPage;
    auto *pictures = new QWidget(strip);
    // The width holds kPerPage views plus the gaps between them. With, say, 5 views of 100 pixels:
    // 5*100 + 4*26 = 604. The 4 extra pixels of height leave room for the views placed at y 2.
    pictures->setFixedSize(perPage * NVXStripPictureView::kSize + (perPage - 1) * kStripGap,
                           NVXStripPictureView::kSize + 4);
    for (int i = 0; i < perPage; ++i) {
        auto *view = new NVXStripPictureView(pictures);
        // View i sits at x = i*(kSize + kStripGap); the first is at 0.
        view->move(i * (NVXStripPictureView::kSize + kStripGap), 2);
        // The photo is read from the view at click time, so a click opens whatever the current
        // page put there.
        connect(view, &QAbstractButton::clicked, this, [this, view] { showFullPicture(view->photo()); });
        strip_.append(view);
    }
    // Covers the whole picture area. showAllPicture shows it only when there are no pictures at
    // all.
    emptyStrip_ = label(Localization::text("DeviceOptions_No_Pictures"), pictures);
    emptyStrip_->setAlignment(Qt::AlignCenter);
    emptyStrip_->setGeometry(pictures->rect());
    row->addWidget(left_, 0, Qt::AlignVCenter);
    row->addWidget(pictures);
    row->addWidget(right_, 0, Qt::AlignVCenter);
    column->addLayout(row);

    auto *pageRow = new QHBoxLayout;
    pageRow->setSpacing(4);
    pageRow->addStretch(1);
    pageRow->addWidget(label(Localization::text("DeviceOptions_Page"), strip, InterfaceStyle::titleColour(), 11));
    // pageUp_ shows the current page number and pageDown_ the page count, with the "/" between
    // them.
    pageUp_ = label(QString(), strip, InterfaceStyle::titleColour(), 11, true);
    pageRow->addWidget(pageUp_);
    pageRow->addWidget(label(QStringLiteral("/"), strip, InterfaceStyle::titleColour(), 11));
    pageDown_ = label(QString(), strip, InterfaceStyle::titleColour(), 11);
    pageRow->addWidget(pageDown_);
    pageRow->addStretch(1);
    column->addLayout(pageRow);
    return strip;
}

// ---- drawing -----------------------------------------------------------

void NVXConnectViewController::reloadConnectView()
{
    // Rereads the session's lists before redrawing. Without a session it redraws the current copy.
    if (session_)
        lists_ = session_->lists();
    displayConnectView();
}

void NVXConnectViewController::displayConnectView()
{
    deviceImageView_->setPixmap(Artwork::pixmap(deviceImage_, devicePixelRatioF()));
    const QString name = deviceName();
    deviceNameText_->setText(name);
    showCapacity();
    showAlbumButtons();
    // Paging is rebuilt from the current picture count (0 when there is no list) on every redraw,
    // replacing the strip's previous page state.
    pages_ = StripPages(lists_.allPhotos ? int(lists_.allPhotos->size()) : 0, 1);
    // Must come after the paging is rebuilt, because it reads pages_.
    showAllPicture();
}

QString NVXConnectViewController::deviceName() const
{
    // Any missing link (session, record or device info) gives an empty name.
    const NVXIPodPtr record = session_ ? session_->record() : nullptr;
    const NVXDeviceBaseInfo *info = record ? record->deviceInfo() : nullptr;
    return info ? info->deviceName() : QString();
}

void NVXConnectViewController::showCapacity()
{
    const DeviceCapacity &c = lists_.capacity;
    // Computed from the session's capacity and the total size of all pictures. Both the figures
    // and the cap pictures below read bar_, so it must be set first.
    bar_ = CapacityBarLayout::of(c.known, c.total, c.free, MyHelper::getPhotosTotalSize(lists_.allPhotos));
    for (auto it = figures_.cbegin(); it != figures_.cend(); ++it)
        it.value()->setText(figureText(it.key()));
    leftCap_->setImageName(bar_.leftCap());
    rightCap_->setImageName(bar_.rightCap());
    layOutBar();
}

QString NVXConnectViewController::figureText(Figure figure) const
{
    // Figures that need the device's capacity say that it is unknown
    // rather than showing a made-up 0.
    if (figure != Figure::Photo && !bar_.hasBar())
        return Localization::text("DeviceOptions_DeviceBaseInfo_Unknown");
    switch (figure) {
    // Photo is the one figure shown even without a bar, because it is derived from the pictures,
    // not from the capacity.
    case Figure::Photo: return sizeText(bar_.photo());
    case Figure::Total: return sizeText(bar_.total());
    case Figure::Other: return sizeText(bar_.other());
    case Figure::Free: return sizeText(bar_.free());
    }
    // Reached only for a value outside the enum, and gives an empty text.
    return {};
}

QString NVXConnectViewController::leftCapName() const
{
    return leftCap_->imageName();
}

QString NVXConnectViewController::rightCapName() const
{
    return rightCap_->imageName();
}

// The mid picture fills the whole track. The other segment runs from 0 to otherRight, and the
// photo segment from otherRight to photoRight; both ends are converted with
// CapacityBarLayout::toPixels for a track width w. A segment with zero width is hidden rather than
// drawn empty. This runs on track resizes, view resizes and each capacity update.
void NVXConnectViewController::layOutBar()
{
    const int w = track_->width();
    trackMid_->setGeometry(0, 0, w, kBarHeight);
    const int otherRight = CapacityBarLayout::toPixels(bar_.otherWidth(), w);
    const int photoRight = CapacityBarLayout::toPixels(bar_.photoX() + bar_.photoWidth(), w);
    otherSegment_->setGeometry(0, 0, otherRight, kBarHeight);
    otherSegment_->setVisible(bar_.otherWidth() > 0);
    photoSegment_->setGeometry(otherRight, 0, photoRight - otherRight, kBarHeight);
    photoSegment_->setVisible(bar_.photoWidth() > 0);
}

NVXPhotoList NVXConnectViewController::listOf(PhotoCategory category) const
{
    return PhotoCategories::listOf(lists_, category);
}

NVXPhotoDataPtr NVXConnectViewController::coverPhotoOf(PhotoCategory category) const
{
    // For ordinary categories the cover is the list's first picture, or null when the list is
    // missing or empty.
    if (category != PhotoCategory::MyAlbums) {
        const NVXPhotoList list = listOf(category);
        return list && !list->isEmpty() ? list->first() : nullptr;
    }
    // The first album, in list order, that holds pictures.
    if (lists_.albums)
        for (const NVXPhotoDataPtr &album : std::as_const(*lists_.albums)) {
            // Albums are matched to their pictures by albumZpk. A null album entry, or an album
            // with no list in albumPhotos, is skipped.
            const NVXPhotoList photos = album ? lists_.albumPhotos.value(album->albumZpk) : nullptr;
            if (photos && !photos->isEmpty())
                return photos->first();
        }
    return nullptr;
}

QImage NVXConnectViewController::thumbnailOf(const NVXPhotoDataPtr &photo) const
{
    ThumbnailLoader *loader = session_ ? session_->thumbnails() : nullptr;
    // Gives a null image when there is no photo or no loader; otherwise the loader's image for the
    // photo.
    return photo && loader ? loader->image(photo) : QImage();
}

ThumbnailState NVXConnectViewController::thumbnailStateOf(const NVXPhotoDataPtr &photo) const
{
    ThumbnailLoader *loader = session_ ? session_->thumbnails() : nullptr;
    return loader ? loader->state(photo) : ThumbnailState::Loading;
}

void NVXConnectViewController::showAlbumButtons()
{
    // Cleared and rebuilt on each redraw, so thumbnailReady matches only the covers shown now.
    covers_.clear();
    for (PhotoCategory category : kCategories) {
        const NVXPhotoList list = listOf(category);
        const int count = list ? int(list->size()) : 0;
        const NVXPhotoDataPtr cover = coverPhotoOf(category);
        covers_.insert(category, cover);
        const QImage image = thumbnailOf(cover); // queues the cover when it is not at hand
        pictures_[category]->setCoverAndCount(image, count, thumbnailStateOf(cover));
        NVXAlbumNameButton *name = names_[category];
        name->setCount(count);
        // The name is enabled when the category has pictures, or when it is one that opens while
        // empty. openCategory applies the same rule to the click.
        name->setEnabled(count > 0 || PhotoCategories::opensWhenEmpty(category));
        name->adjustSize();
        // Centres the name across the area, 4 pixels above its bottom. For example, a name button
        // 110 wide and 20 high lands at x (170-110)/2 = 30 and y 196-20-4 = 172.
        name->move((kColumnWidth - name->width()) / 2, kColumnHeight - name->height() - 4);
    }
}

void NVXConnectViewController::showAllPicture()
{
    ThumbnailLoader *loader = session_ ? session_->thumbnails() : nullptr;
    // The pictures of the page left behind are no longer wanted.
    if (loader)
        for (NVXStripPictureView *view : std::as_const(strip_))
            if (view->photo() && !view->hasThumbnail())
                loader->cancel(view->photo());
    const NVXPhotoArray photos = stripPhotos();
    for (int i = 0; i < strip_.size(); ++i) {
        // QList::value gives a null pointer past the end, so views beyond the last picture of a
        // short page are cleared.
        const NVXPhotoDataPtr photo = photos.value(i);
        const QImage image = thumbnailOf(photo); // queues the picture when it is not at hand
        strip_[i]->setPhoto(photo, image, thumbnailStateOf(photo));
    }
    emptyStrip_->setVisible(pages_.count() == 0);
    // The arrows follow pages_, so they grey out at the first and last page.
    left_->setEnabled(pages_.canGoBack());
    right_->setEnabled(pages_.canGoForward());
    pageUp_->setText(pageUpText());
    pageDown_->setText(pageDownText());
}

NVXPhotoArray NVXConnectViewController::stripPhotos() const
{
    NVXPhotoArray out;
    if (!lists_.allPhotos)
        return out;
    // Takes pages_.size() pictures starting at pages_.first() and stops early at the end of the
    // list. For example, with 23 pictures, first 20 and size 5, the indexes taken are 20, 21 and
    // 22.
    for (int i = pages_.first(); i < pages_.first() + pages_.size() && i < lists_.allPhotos->size(); ++i)
        out.append(lists_.allPhotos->at(i));
    return out;
}

QString NVXConnectViewController::pageUpText() const
{
    return QString::number(pages_.page());
}

QString NVXConnectViewController::pageDownText() const
{
    return QString::number(pages_.pageCount());
}

void NVXConnectViewController::thumbnailReady(const NVXPhotoDataPtr &photo, bool available)
{
    // Without a thumbnail (none can be had) the cover and the strip show
    // the no-picture look instead of waiting for ever.
    const QImage image = available ? thumbnailOf(photo) : QImage();
    const ThumbnailState state = available ? ThumbnailState::Ready : ThumbnailState::Missing;
    // One photo can be the cover of several categories and also sit in the strip, so every match
    // is updated, not only the first.
    for (auto it = covers_.cbegin(); it != covers_.cend(); ++it)
        if (it.value() == photo)
            pictures_[it.key()]->setCoverAndCount(image, pictures_[it.key()]->count(), state);
    for (NVXStripPictureView *view : std::as_const(strip_))
        if (view->photo() == photo)
            view->setThumbnail(image, state);
}

// ---- actions -----------------------------------------------------------

void NVXConnectViewController::setExportAvailable(bool available)
{
    // Called by the window that holds the view; the button starts disabled in makeTopBand.
    functions_[Function::Export]->setEnabled(available);
}

void NVXConnectViewController::leftMove()
{
    // Checks the bound itself as well as relying on the button's enabled state, so a stray call
    // cannot move before the first page.
    if (!pages_.canGoBack())
        return;
    pages_ = pages_.previous();
    showAllPicture();
}

void NVXConnectViewController::rightMove()
{
    // Same check at the other end, so a stray call cannot move past the last page.
    if (!pages_.canGoForward())
        return;
    pages_ = pages_.next();
    showAllPicture();
}

bool NVXConnectViewController::openCategory(PhotoCategory category)
{
    const NVXPhotoList list = listOf(category);
    const bool empty = !list || list->isEmpty();
    // Refused while a refresh runs, or when the category has no pictures and does not open while
    // empty. The result says whether categoryRequested was emitted.
    if (updating_ || (empty && !PhotoCategories::opensWhenEmpty(category)))
        return false;
    emit categoryRequested(category);
    return true;
}

NVXPreviewWindow *NVXConnectViewController::showFullPicture(const NVXPhotoDataPtr &photo)
{
    if (!photo || updating_)
        return nullptr;
    // The previous preview is closed unless the new photo's photoKind is 1; in that case it stays
    // open next to the new one.
    if (preview_ && photo->photoKind != 1)
        preview_->close();
    // When no window opens, nothing is connected and preview_ keeps its old value.
    NVXPreviewWindow *window = NVXPreviewWindow::openFor(session_, photo, lists_.allPhotos, this);
    if (!window)
        return nullptr;
    // Export requests from the preview are passed on as previewExportRequested.
    connect(window, &NVXPreviewWindow::exportRequested, this,
            [this](const QList<NVXPhotoDataPtr> &photos) { emit previewExportRequested(photos); });
    preview_ = window;
    return window;
}

void NVXConnectViewController::refresh()
{
    // Does nothing without a session, after the device has left, or while a refresh is already
    // running.
    if (!session_ || session_->hasLeft() || updating_)
        return;
    // Set before the wait window opens, so a second click cannot start another refresh. Only
    // sessionUpdated or sessionFailed clear it.
    setUpdating(true);
    // The wait window starts the refresh on the session's worker and closes
    // when the session announces the outcome (or the device leaves). It runs
    // once; nothing here waits for it.
    FeedbackOperation operation;
    // Captures the session pointer by value and not this, so the operation never touches the view.
    operation.start = [session = session_] {
        if (session)
            session->refresh(kRefreshEverything);
    };
    auto *wait = new NVXWaitDisplayImageWindowController(std::move(operation), window());
    // The window deletes itself when closed. wait_ records that one was opened, so the session
    // handlers know to close it.
    wait->setAttribute(Qt::WA_DeleteOnClose);
    wait_ = wait;
    wait->open();
}

void NVXConnectViewController::sessionUpdated(const DeviceLists &lists)
{
    // The notification closes the wait window; it is posted only when one was opened.
    if (wait_)
        NotificationCenter::defaultCenter().post(QStringLiteral("Procedure_Complete"));
    lists_ = lists;
    displayConnectView();
    // Cleared only after the redraw, so nothing acts on the lists while they are replaced.
    setUpdating(false);
}

void NVXConnectViewController::sessionFailed()
{
    // The lists shown stay; the window that holds the view tells why.
    if (wait_)
        NotificationCenter::defaultCenter().post(QStringLiteral("Procedure_Complete"));
    setUpdating(false);
}

void NVXConnectViewController::setUpdating(bool updating)
{
    updating_ = updating;
    // Disabling the view also disables all its children, so every button is off while a refresh
    // runs.
    setEnabled(!updating);
    if (updating)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

void NVXConnectViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Gives the view itself focus unless a child already holds it.
    if (!focusWidget() || !focusWidget()->hasFocus())
        setFocus(Qt::OtherFocusReason);
}

void NVXConnectViewController::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The bar depends on the track width, which can change with the view's size.
    layOutBar();
}
