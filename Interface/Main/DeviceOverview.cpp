/*
 * Builds the device overview page. It has a top band with refresh, import and export buttons, a
 * device panel with the device's name, capacity figures and bar, four category cards with name
 * buttons, and a paged strip of picture thumbnails. Data flows from the session's DeviceLists into
 * lists_, and displayConnectView redraws every part from it. Session updates, failures and
 * thumbnail arrivals come in through signal connections. applyLayout recomputes all sizes from
 * OverviewLayout whenever the scroll viewport is resized, while an event filter on the cards,
 * names, move buttons and strip adds arrow-key focus movement and Enter activation. updating_
 * blocks every action while a refresh runs.
 */
#include "DeviceOverview.h"

#include "AccessibleNames.h"
#include "Artwork.h"
#include "ButtonPictures.h"
#include "FocusReturn.h"
#include "FocusRing.h"
#include "InterfaceStyle.h"
#include "Localization.h"
#include "DeviceRecord.h"
#include "PhotoLists.h"
#include "SizeText.h"
#include "CategoryNameButton.h"
#include "OverviewBackground.h"
#include "FramedPanel.h"
#include "CategoryPictureButton.h"
#include "DeviceDetails.h"
#include "PictureButton.h"
#include "PreviewWindow.h"
#include "StripPicture.h"
#include "TiledBackground.h"
#include "StretchedPicture.h"
#include "RefreshWaitWindow.h"
#include "ThumbnailLoader.h"
#include "PaletteFollower.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <climits>

namespace {

// This order is used three times: for the cards from left to right, for the tab chain in
// updateTabOrder, and for the arrow-key rows in moveFocus.
const PhotoCategory kCategories[] = {PhotoCategory::CameraRoll, PhotoCategory::PhotoLibrary,
                                     PhotoCategory::PhotoStream, PhotoCategory::MyAlbums};

// The full refresh of the session (every list re-read from the device).

constexpr int kBarHeight = 14;
// The device panel's margins and the width kept for the device's picture.
constexpr int kPanelLeft = 26;
constexpr int kPanelRight = 30;
constexpr int kPanelTopBottom = 12;
constexpr int kPanelSpacing = 26;
// This width is used twice: metrics() adds it into the panel's least width, and applyLayout uses
// it as the width of the device picture's room.
constexpr int kDeviceImageWidth = 96;
// The size the view is laid out for until it is shown (the content of the
// main window's first size).
const QSize kFirstSpace(1000, 560);

// Makes a label in the interface font whose text colour follows the palette through
// PaletteFollower. The defaults are the title colour, 12 points and regular weight.
QLabel *label(const QString &text, QWidget *parent,
              const PaletteFollower::Derivation &colour = &InterfaceStyle::titleColour, qreal size = 12,
              bool bold = false)
{
    auto *l = new QLabel(text, parent);
    l->setFont(InterfaceStyle::font(size, bold));
    PaletteFollower::follow(l, QPalette::WindowText, colour);
    return l;
}

// Every capacity figure of the panel goes through here, so they all share one format.
QString sizeText(qint64 bytes)
{
    return SizeText::of(bytes, 2);
}

// Watches a widget's resizes for a callback.
class ResizeWatcher : public QObject {
public:
    // The watcher is parented to the watched widget, so it is destroyed together with it; the
    // filter is installed straight away.
    ResizeWatcher(QWidget *watched, std::function<void()> resized) : QObject(watched), resized_(std::move(resized))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            resized_();
        // The event is never consumed, so the watched widget still handles its own resize after
        // the callback has run.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> resized_;
};

} // namespace

// Works with a null session: lists_ starts empty, no signals are connected, and the view shows its
// empty state.
DeviceOverview::DeviceOverview(DeviceSession *session, QWidget *parent)
    : QWidget(parent), session_(session), lists_(session ? session->lists() : DeviceLists{})
{
    setAutoFillBackground(true);
    // The view itself holds the keyboard focus when shown, so that no
    // button starts out with a focus frame; Tab reaches the buttons.
    setFocusPolicy(Qt::StrongFocus);
    AccessibleNames::set(this, "DeviceOptions_Title", "Overview_Access_View_Tip");
    PaletteFollower::follow(this, QPalette::Window, &InterfaceStyle::sideColour);

    // pictureKind is handed a null record when there is no session. Any kind other than 4 or 2
    // falls back to the "iphone" picture.
    const int kind = DeviceRecord::pictureKind(session ? session->record() : nullptr);
    deviceImage_ = kind == 4 ? QStringLiteral("ipad") : kind == 2 ? QStringLiteral("itouch") : QStringLiteral("iphone");

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeTopBand());
    // The content scrolls only when the view is smaller than its least size
    // (OverviewLayout::minimumSize); otherwise it is laid out to fit.
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    // Resizable so the page fills the viewport. The page's minimum size, set in applyLayout, is
    // what makes scrolling start.
    scroll_->setWidgetResizable(true);
    scroll_->setFocusPolicy(Qt::NoFocus);
    // The viewport is left unfilled so that the view's own palette-driven background shows
    // through.
    scroll_->viewport()->setAutoFillBackground(false);
    page_ = new QWidget(scroll_);
    auto *body = new QVBoxLayout(page_);
    body->setContentsMargins(OverviewLayout::kMarginX, OverviewLayout::kMarginTop, OverviewLayout::kMarginX,
                             OverviewLayout::kMarginBottom);
    // The spacing between panel, cards and strip follows the height
    // (OverviewLayout::spacing); the rest is shared above and below.
    body_ = body;
    body->setSpacing(0);
    // Equal stretches above and below centre the three blocks. This puts the body's items at
    // indices 0 to 6, with the two fixed spacings at indices 2 and 4, which applyLayout resizes.
    body->addStretch(1);
    body->addWidget(makeDevicePanel(), 0, Qt::AlignHCenter);
    body->addSpacing(OverviewLayout::kSpacing);
    body->addWidget(makeCategories(), 0, Qt::AlignHCenter);
    body->addSpacing(OverviewLayout::kSpacing);
    body->addWidget(makeStrip(), 0, Qt::AlignHCenter);
    body->addStretch(1);
    scroll_->setWidget(page_);
    column->addWidget(scroll_, 1);
    // Every resize of the viewport lays the page out again for the new space.
    new ResizeWatcher(scroll_->viewport(), [this] { applyLayout(scroll_->viewport()->size()); });
    // Lays out once for a fixed first size so the widgets have sizes before the view is shown.
    // displayConnectView below depends on layout_.stripCount() being set.
    applyLayout(kFirstSpace);

    if (session) {
        connect(session, &DeviceSession::updated, this, [this](const DeviceLists &lists) { sessionUpdated(lists); });
        connect(session, &DeviceSession::failed, this, [this] { sessionFailed(); });
        // Thumbnails arrive asynchronously; thumbnailReady finds the covers and strip views that
        // show the photo.
        if (ThumbnailLoader *loader = session->thumbnails())
            connect(loader, &ThumbnailLoader::thumbnailReady, this,
                    [this](const PhotoRecordPtr &photo, bool available) { thumbnailReady(photo, available); });
    }
    // Fills every part from lists_. The tab chain is rebuilt afterwards because the strip views
    // were created during applyLayout.
    displayConnectView();
    updateTabOrder();
}

DeviceOverview::~DeviceOverview() = default;

QWidget *DeviceOverview::makeTopBand()
{
    auto *band = new TiledBackground(QStringLiteral("tvtitle_bg"), this);
    band->setFixedHeight(44);
    auto *row = new QHBoxLayout(band);
    row->setContentsMargins(18, 0, 14, 0);
    row->setSpacing(14);
    bandTitle_ = label(Localization::text("DeviceOptions_Title"), band, &InterfaceStyle::titleColour, 13, true);
    row->addWidget(bandTitle_, 1);
    const std::tuple<Function, const char *, const char *> buttons[] = {
        {Function::Refresh, "refresh", "MSG_Function_Name_Prompt_Refresh"},
        {Function::Import, "import", "MSG_Function_Name_Prompt_Import"},
        {Function::Export, "export", "MSG_Function_Name_Prompt_Export"},
    };
    // descriptions is indexed in step with buttons through n, so both arrays must keep the same
    // order and length.
    const char *descriptions[] = {"Overview_Access_Refresh", "Overview_Access_Import", "Overview_Access_Export"};
    int n = 0;
    for (const auto &[function, picture, title] : buttons) {
        auto *button = new PictureButton(ButtonPictures::function(QString::fromLatin1(picture)),
                                          Localization::text(title), band);
        button->setAccessibleName(Localization::text(title));
        button->setAccessibleDescription(Localization::text(descriptions[n++]));
        functions_.insert(function, button);
        row->addWidget(button);
        FocusRing::attach(button);
    }
    // The Refresh button also answers the platform's standard refresh key. refresh() itself
    // ignores the request while updating.
    functions_[Function::Refresh]->setShortcut(QKeySequence::Refresh);
    connect(functions_[Function::Refresh], &QAbstractButton::clicked, this, [this] { refresh(); });
    // What the window opens for a request gives the focus back on closing.
    connect(functions_[Function::Import], &QAbstractButton::clicked, this, [this] {
        // Ignored while a refresh runs, even though setUpdating also disables the whole view.
        if (updating_)
            return;
        // The focus is recorded before the signal, because a handler may open a modal window.
        // Passing nullptr to returnFocusAfter then makes it look for the active modal widget.
        QWidget *had = QApplication::focusWidget();
        emit importRequested();
        returnFocusAfter(nullptr, had);
    });
    // Export stays off until the window that holds the view runs exports
    // (setExportAvailable).
    functions_[Function::Export]->setEnabled(false);
    connect(functions_[Function::Export], &QAbstractButton::clicked, this, [this] {
        if (updating_)
            return;
        QWidget *had = QApplication::focusWidget();
        emit exportRequested();
        returnFocusAfter(nullptr, had);
    });
    return band;
}

QWidget *DeviceOverview::makeDevicePanel()
{
    auto *panel = new FramedPanel(this);
    panel_ = panel;
    panel->setBackgroundRole(QPalette::Base);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(kPanelLeft, kPanelTopBottom, kPanelRight, kPanelTopBottom);
    row->setSpacing(kPanelSpacing);

    // Sized with the panel (applyLayout).
    deviceImageView_ = new QLabel(panel);
    deviceImageView_->setAlignment(Qt::AlignCenter);
    row->addWidget(deviceImageView_);

    // Kept as panelInfo_ so that metrics() can read its minimum size when working out the panel's
    // least width and height.
    auto *info = new QVBoxLayout;
    panelInfo_ = info;
    info->setSpacing(8);
    info->addStretch(1);
    // A long name is cut with an ellipsis (showDeviceName), never clipped
    // and never widening the panel.
    deviceNameText_ = label(QString(), panel, &InterfaceStyle::textColour, 22, true);
    deviceNameText_->setTextFormat(Qt::PlainText);
    // With an ignored horizontal policy, the label takes whatever width the layout gives it, and
    // showDeviceName elides the text to that width.
    deviceNameText_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The name is elided again whenever the label's width changes.
    new ResizeWatcher(deviceNameText_, [this] { showDeviceName(); });
    info->addWidget(deviceNameText_);

    auto *capacityRow = new QHBoxLayout;
    capacityRow->setSpacing(6);
    capacityRow->addWidget(label(Localization::text("DeviceOptions_DeviceBaseInfo_Capacity"), panel));
    figures_.insert(Figure::Total, label(QString(), panel, &InterfaceStyle::textColour, 12, true));
    capacityRow->addWidget(figures_[Figure::Total]);
    capacityRow->addStretch(1);
    info->addLayout(capacityRow);

    // The bar: left cap, track (with its segments), right cap.
    auto *bar = new QHBoxLayout;
    bar->setSpacing(0);
    // The cap pictures start empty; showCapacity switches them to the names given by
    // CapacityBarLayout.
    leftCap_ = new StretchedPicture(QStringLiteral("default_left"), panel);
    leftCap_->setFixedSize(7, kBarHeight);
    track_ = new QWidget(panel);
    track_->setFixedHeight(kBarHeight);
    // The track is at least 300 pixels wide. Together with the two 7-pixel caps this gives a bar
    // row of at least 314 pixels, which reaches metrics() through the info column's minimum width.
    track_->setMinimumWidth(300);
    track_->setAccessibleName(Localization::text("DeviceOptions_DeviceBaseInfo_Capacity"));
    // Created before the two segments, so as siblings the segments are drawn above this free-space
    // picture, which covers the whole track.
    trackMid_ = new StretchedPicture(QStringLiteral("default_mid"), track_);
    otherSegment_ = new StretchedPicture(QStringLiteral("system"), track_);
    photoSegment_ = new StretchedPicture(QStringLiteral("images"), track_);
    // The segments lie over the track: pictures, not controls.
    for (QWidget *piece : {static_cast<QWidget *>(trackMid_), static_cast<QWidget *>(otherSegment_),
                           static_cast<QWidget *>(photoSegment_)})
        piece->setAttribute(Qt::WA_TransparentForMouseEvents);
    rightCap_ = new StretchedPicture(QStringLiteral("default_right"), panel);
    rightCap_->setFixedSize(7, kBarHeight);
    bar->addWidget(leftCap_);
    bar->addWidget(track_, 1);
    bar->addWidget(rightCap_);
    info->addLayout(bar);
    // The segments are converted to pixels for the track's current width each time it is resized.
    new ResizeWatcher(track_, [this] { layOutBar(); });

    // The legend: a swatch of each segment with its name and figure.
    auto *legend = new QHBoxLayout;
    legend->setSpacing(6);
    // The Free swatch uses the track's mid picture, so it matches the part of the bar that no
    // segment covers.
    const std::tuple<Figure, const char *, const char *> entries[] = {
        {Figure::Other, "system", "DeviceOptions_DeviceBaseInfo_OtherUsed"},
        {Figure::Photo, "images", "DeviceOptions_DeviceBaseInfo_PhotoUsed"},
        {Figure::Free, "default_mid", "DeviceOptions_DeviceBaseInfo_Free"},
    };
    for (const auto &[figure, swatch, name] : entries) {
        auto *mark = new StretchedPicture(QString::fromLatin1(swatch), panel);
        mark->setFixedSize(12, 12);
        legend->addWidget(mark);
        legend->addWidget(label(Localization::text(name), panel));
        QLabel *value = label(QString(), panel, &InterfaceStyle::textColour, 12, true);
        // figures_ holds all four figure labels (Total from the capacity row, plus these three),
        // and showCapacity writes every one of them.
        figures_.insert(figure, value);
        legend->addWidget(value);
        legend->addSpacing(22);
    }
    legend->addStretch(1);
    info->addLayout(legend);
    info->addStretch(1);
    row->addLayout(info, 1);
    return panel;
}

QWidget *DeviceOverview::makeCategories()
{
    // The card row is drawn on an OverviewBackground; addCategory registers each area with it.
    auto *background = new OverviewBackground(this);
    auto *row = new QHBoxLayout(background);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(OverviewLayout::kCardGap);
    for (PhotoCategory category : kCategories) {
        // The category's area: the button can rise inside it, its shadow
        // narrows under it, the name button sits below (placeCategory).
        auto *area = new QWidget(background);
        auto *shadow = new QLabel(area);
        shadow->setScaledContents(true);
        // A decoration under the card.
        shadow->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *picture = new CategoryPictureButton(category, area);
        // Starts with a count of 0; showAlbumButtons sets the real count and enables or disables
        // the button.
        auto *name = new CategoryNameButton(category, PhotoCategories::displayName(category), 0, area);
        // The card and its name button both lead to openCategory for the same category.
        connect(picture, &QAbstractButton::clicked, this, [this, category] { openCategory(category); });
        connect(name, &QAbstractButton::clicked, this, [this, category] { openCategory(category); });
        background->addCategory(area, picture, name);
        for (QWidget *w : {static_cast<QWidget *>(picture), static_cast<QWidget *>(name)}) {
            // The overview's eventFilter gives these buttons arrow-key movement, Enter activation,
            // and scrolling into view when they get the focus.
            w->installEventFilter(this);
            FocusRing::attach(w);
        }
        picture->setAccessibleName(PhotoCategories::displayName(category));
        name->setAccessibleName(PhotoCategories::displayName(category));
        // These four maps share the category as key and are read by placeCategory,
        // showAlbumButtons, moveFocus and updateTabOrder.
        columns_.insert(category, area);
        shadows_.insert(category, shadow);
        pictures_.insert(category, picture);
        names_.insert(category, name);
        row->addWidget(area);
    }
    return background;
}

QWidget *DeviceOverview::makeStrip()
{
    auto *strip = new QWidget(this);
    auto *column = new QVBoxLayout(strip);
    // Room for the move buttons' focus rings.
    column->setContentsMargins(OverviewLayout::kTileMargin, 0, OverviewLayout::kTileMargin, 0);
    column->setSpacing(OverviewLayout::kPageGap);
    auto *row = new QHBoxLayout;
    row->setSpacing(OverviewLayout::kStripSpacing);
    left_ = new PictureButton(ButtonPictures::move(QStringLiteral("left-botton")), QString(), strip);
    right_ = new PictureButton(ButtonPictures::move(QStringLiteral("right-botton")), QString(), strip);
    left_->setToolTip(Localization::text("DeviceOptions_Page_Previous"));
    right_->setToolTip(Localization::text("DeviceOptions_Page_Next"));
    left_->setAccessibleName(Localization::text("DeviceOptions_Page_Previous"));
    right_->setAccessibleName(Localization::text("DeviceOptions_Page_Next"));
    connect(left_, &QAbstractButton::clicked, this, [this] { leftMove(); });
    connect(right_, &QAbstractButton::clicked, this, [this] { rightMove(); });
    // The move buttons take part in the same arrow-key row as the strip views (moveFocus row 2).
    for (PictureButton *move : {left_, right_}) {
        move->installEventFilter(this);
        FocusRing::attach(move);
    }

    // The pictures themselves are made and placed for the width
    // (ensureStripViews, applyLayout).
    auto *pictures = new QWidget(strip);
    // applyLayout gives this area a fixed size and places each StripPicture inside it at an
    // absolute position from tileX.
    stripPictures_ = pictures;
    // The empty notice is a child of the picture area. applyLayout sizes it to that area, and
    // ensureStripViews raises it above the views.
    emptyStrip_ = label(Localization::text("DeviceOptions_No_Pictures"), pictures);
    emptyStrip_->setAlignment(Qt::AlignCenter);
    emptyStrip_->setWordWrap(true);
    row->addWidget(left_, 0, Qt::AlignVCenter);
    row->addWidget(pictures);
    row->addWidget(right_, 0, Qt::AlignVCenter);
    column->addLayout(row);

    auto *pageRow = new QHBoxLayout;
    pageRow->setSpacing(4);
    pageRow->addStretch(1);
    pageRow->addWidget(label(Localization::text("DeviceOptions_Page"), strip, &InterfaceStyle::titleColour, 11));
    // pageUp_ shows the current page number and pageDown_ the page count (pageUpText and
    // pageDownText).
    pageUp_ = label(QString(), strip, &InterfaceStyle::titleColour, 11, true);
    pageRow->addWidget(pageUp_);
    pageRow->addWidget(label(QStringLiteral("/"), strip, &InterfaceStyle::titleColour, 11));
    pageDown_ = label(QString(), strip, &InterfaceStyle::titleColour, 11);
    pageRow->addWidget(pageDown_);
    pageRow->addStretch(1);
    column->addLayout(pageRow);
    return strip;
}

// ---- layout ------------------------------------------------------------

OverviewLayout::Metrics DeviceOverview::metrics() const
{
    OverviewLayout::Metrics m;
    m.nameWidth = 0;
    m.nameHeight = 0;
    // Takes the widest and the tallest hint over all four name buttons, so every column leaves
    // room for the longest name.
    for (CategoryNameButton *name : names_) {
        m.nameWidth = std::max(m.nameWidth, name->sizeHint().width());
        m.nameHeight = std::max(m.nameHeight, name->sizeHint().height());
    }
    const QSize info = panelInfo_->minimumSize();
    // The info column's least height plus the top and bottom margins: for example, an info column
    // of 96 gives a panel of at least 120.
    m.panelMinimum = info.height() + 2 * kPanelTopBottom;
    // Adds 178 fixed pixels (26 + 96 + 26 + 30) to the info column's least width; an info column
    // 400 wide gives 578.
    m.panelMinimumWidth = kPanelLeft + kDeviceImageWidth + kPanelSpacing + info.width() + kPanelRight;
    m.pageRowHeight = std::max(pageUp_->sizeHint().height(), pageDown_->sizeHint().height());
    // A move button and the room of its focus ring.
    m.moveWidth = left_->sizeHint().width() + OverviewLayout::kTileMargin;
    return m;
}

void DeviceOverview::applyLayout(const QSize &space)
{
    const OverviewLayout l = OverviewLayout::of(space, metrics());
    // The cards are repositioned only when their scale or column size changes, or when the first
    // column's actual size does not yet match the layout.
    const bool cardsChanged = l.cardScale() != layout_.cardScale() || l.columnSize() != layout_.columnSize() ||
                              columns_.first()->size() != l.columnSize();
    layout_ = l;
    // This minimum is what makes the scroll area scroll once the viewport becomes smaller.
    page_->setMinimumSize(l.minimumSize());

    // Items 2 and 4 are the two fixed spacings added in the constructor. The gap is resized in
    // place, and the layout is invalidated so the new height takes effect.
    for (int i : {2, 4})
        if (QSpacerItem *gap = body_->itemAt(i)->spacerItem()) {
            gap->changeSize(0, l.spacing(), QSizePolicy::Minimum, QSizePolicy::Fixed);
            body_->invalidate();
        }
    panel_->setFixedSize(l.contentWidth(), l.panelHeight());
    // The device's picture at its own size, or smaller in a low panel.
    const QSize room(kDeviceImageWidth, l.panelHeight() - 2 * kPanelTopBottom);
    QSize image = Artwork::naturalSize(deviceImage_);
    // A picture with no known natural size is drawn to fill the room.
    if (image.isEmpty())
        image = room;
    // The picture is only ever scaled down, never up: a 120 by 160 picture in a 96 by 116 room
    // becomes 87 by 116.
    if (image.width() > room.width() || image.height() > room.height())
        image.scale(room, Qt::KeepAspectRatio);
    // The label always takes the whole room, and its centred alignment places the smaller pixmap
    // in the middle.
    deviceImageView_->setFixedSize(room);
    deviceImageView_->setPixmap(Artwork::pixmap(deviceImage_, image, devicePixelRatioF()));

    if (cardsChanged)
        for (PhotoCategory category : kCategories)
            placeCategory(category);

    stripPictures_->setFixedSize(l.stripPicturesSize());
    // Only adds strip views as needed; it never removes any. The loop below positions every view
    // that exists.
    ensureStripViews(l.stripCount());
    for (int i = 0; i < strip_.size(); ++i) {
        strip_[i]->setTileSize(l.tileSize());
        strip_[i]->move(l.tileX(i), OverviewLayout::kTileMargin);
    }
    // The empty notice covers the whole picture area.
    emptyStrip_->setGeometry(stripPictures_->rect());
    // When the number of pictures per page changes, paging is rebuilt around a picture that should
    // stay in view.
    if (l.stripCount() != pages_.perPage()) {
        // The page that shows the picture with the focus, or the first
        // picture shown now.
        const int focused = focusedStripIndex();
        // keep is the absolute index of that picture. If the page starts at 12 and the third view
        // has the focus, keep is 14; with no focused view it is 12.
        const int keep = pages_.first() + std::max(0, focused);
        pages_ = pages_.withPerPage(l.stripCount(), keep);
        showAllPicture();
        if (focused >= 0)
            focusStripView(keep - pages_.first());
    }
}

void DeviceOverview::placeCategory(PhotoCategory category)
{
    QWidget *column = columns_[category];
    CategoryPictureButton *picture = pictures_[category];
    QLabel *shadow = shadows_[category];
    column->setFixedSize(layout_.columnSize());
    // Any movement in progress is stopped before the card is rescaled and moved; settle() then
    // gets the shadow and the rise for the new layout.
    picture->stopMoving();
    picture->setScale(layout_.cardScale());
    picture->move(layout_.cardRect().topLeft());
    shadow->setPixmap(Artwork::pixmap(QStringLiteral("shadow"), layout_.shadowRect().size(), devicePixelRatioF()));
    shadow->setGeometry(layout_.shadowRect());
    picture->settle(shadow, layout_.rise());
    CategoryNameButton *name = names_[category];
    name->adjustSize();
    // Centres the name horizontally: a 200-wide column and a 120-wide name give an x of 40.
    name->move((column->width() - name->width()) / 2, layout_.nameTop());
}

void DeviceOverview::ensureStripViews(int count)
{
    // Returning early skips the raise of the empty notice and the tab chain rebuild when no view
    // is added.
    if (strip_.size() >= count)
        return;
    while (strip_.size() < count) {
        auto *view = new StripPicture(stripPictures_);
        // The photo is read when the click happens, so the view opens whatever picture its current
        // page assigned to it.
        connect(view, &QAbstractButton::clicked, this, [this, view] { showFullPicture(view->photo()); });
        view->installEventFilter(this);
        FocusRing::attach(view);
        strip_.append(view);
    }
    // Views created later stack above the empty notice, so it is raised again to stay visible over
    // them.
    emptyStrip_->raise();
    updateTabOrder();
}

void DeviceOverview::updateTabOrder()
{
    // Top band, then each category's card and name, then the strip from
    // left to right.
    QList<QWidget *> chain;
    for (Function f : {Function::Refresh, Function::Import, Function::Export})
        chain.append(functions_.value(f));
    for (PhotoCategory category : kCategories) {
        chain.append(pictures_.value(category));
        chain.append(names_.value(category));
    }
    chain.append(left_);
    for (StripPicture *view : std::as_const(strip_))
        chain.append(view);
    chain.append(right_);
    // value() returns null for a key that has not been inserted yet. Those entries are removed so
    // setTabOrder only ever gets real widgets.
    chain.removeAll(nullptr);
    // Links each control to the next one, in the order of the chain.
    for (int i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

QWidget *DeviceOverview::devicePanel() const
{
    return panel_;
}

// ---- keyboard ----------------------------------------------------------

int DeviceOverview::focusedStripIndex() const
{
    // Returns -1 when no strip view has the focus.
    for (int i = 0; i < strip_.size(); ++i)
        if (strip_[i]->hasFocus())
            return i;
    return -1;
}

void DeviceOverview::focusStripView(int index)
{
    // Ignores an index out of range, and only moves the focus to a view that is visible within the
    // overview; otherwise the focus stays where it is.
    if (index >= 0 && index < strip_.size() && strip_[index]->isVisibleTo(this))
        strip_[index]->setFocus(Qt::TabFocusReason);
}

bool DeviceOverview::moveFocus(QWidget *from, int key)
{
    // The controls the arrows move between, row by row: the cards, their
    // names, the strip with its move buttons.
    QList<QList<QWidget *>> rows(3);
    for (PhotoCategory category : kCategories) {
        rows[0].append(pictures_[category]);
        rows[1].append(names_[category]);
    }
    rows[2].append(left_);
    // Only the views that show a picture of the current page are included: pages_.size() of them,
    // capped by the number of views that exist.
    for (int i = 0; i < pages_.size() && i < strip_.size(); ++i)
        rows[2].append(strip_[i]);
    rows[2].append(right_);
    int row = -1;
    int at = -1;
    // Stops at the first row that contains `from`, leaving at at its index within that row.
    for (int r = 0; r < rows.size() && row < 0; ++r)
        if ((at = int(rows[r].indexOf(from))) >= 0)
            row = r;
    // Returning false for a control that is not navigable lets the key through to normal handling.
    if (row < 0)
        return false;
    auto usable = [](QWidget *w) { return w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus; };

    if (key == Qt::Key_Left || key == Qt::Key_Right) {
        const int step = key == Qt::Key_Right ? 1 : -1;
        // At the ends of the page the strip turns to the next or previous one.
        if (auto *view = qobject_cast<StripPicture *>(from)) {
            const int index = int(strip_.indexOf(view));
            // On the last picture of a page that has a next page, Right turns to the next page and
            // focuses its first view. Left on the first picture does the same in reverse.
            if (step > 0 && index == pages_.size() - 1 && pages_.canGoForward()) {
                rightMove();
                focusStripView(0);
                return true;
            }
            if (step < 0 && index == 0 && pages_.canGoBack()) {
                leftMove();
                // pages_.size() is read after the move, so the focus lands on the last view of the
                // previous page.
                focusStripView(pages_.size() - 1);
                return true;
            }
        }
        // Steps past controls that are hidden, disabled or unfocusable. At the end of a row the
        // focus stays put, but the key is still consumed.
        for (int i = at + step; i >= 0 && i < rows[row].size(); i += step)
            if (usable(rows[row][i])) {
                rows[row][i]->setFocus(Qt::TabFocusReason);
                break;
            }
        return true;
    }
    // Up and down: the control of the next row that takes the focus,
    // nearest below or above.
    const int step = key == Qt::Key_Down ? 1 : -1;
    // Centres are compared in the overview's coordinates. From a name centred at x 300, with the
    // strip controls centred at 120, 280 and 460, the one at 280 wins.
    const int centre = from->mapTo(this, from->rect().center()).x();
    // A row with no usable control is skipped, and the search continues in the row after it.
    for (int r = row + step; r >= 0 && r < rows.size(); r += step) {
        QWidget *best = nullptr;
        int distance = INT_MAX;
        for (QWidget *w : std::as_const(rows[r])) {
            const int d = std::abs(w->mapTo(this, w->rect().center()).x() - centre);
            if (usable(w) && d < distance) {
                best = w;
                distance = d;
            }
        }
        if (best) {
            best->setFocus(Qt::TabFocusReason);
            break;
        }
    }
    // Up and Down are consumed even on the first or last row, so they never reach any other
    // handling.
    return true;
}

bool DeviceOverview::eventFilter(QObject *watched, QEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    if (widget && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // The keypad modifier is ignored so keypad arrows and Enter work too; any other modifier
        // lets the key pass untouched.
        if ((key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            switch (key->key()) {
            case Qt::Key_Left:
            case Qt::Key_Right:
            case Qt::Key_Up:
            case Qt::Key_Down:
                if (moveFocus(widget, key->key()))
                    return true;
                break;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                // A disabled button does not consume Enter.
                if (auto *button = qobject_cast<QAbstractButton *>(widget); button && button->isEnabled()) {
                    button->click();
                    return true;
                }
                break;
            default:
                break;
            }
        }
    } else if (widget && event->type() == QEvent::FocusIn && page_->isAncestorOf(widget)) {
        // A control reached from the keyboard is scrolled into view.
        scroll_->ensureWidgetVisible(widget, FocusRing::kOutset + 1, FocusRing::kOutset + 1);
    }
    return QWidget::eventFilter(watched, event);
}

void DeviceOverview::returnFocusAfter(QWidget *opened, QWidget *had)
{
    // Without an explicit window, the window that the request opened is taken to be the active
    // modal widget.
    if (!opened)
        opened = QApplication::activeModalWidget();
    // Nothing is watched if no window opened, or if the found window is the overview's own window
    // or one that contains the view.
    if (!opened || opened == window() || opened->isAncestorOf(this))
        return;
    FocusReturn::watch(opened, had, this);
}

// ---- drawing -----------------------------------------------------------

void DeviceOverview::reloadConnectView()
{
    // Reads the lists from the session again before redrawing; without a session, the lists
    // already held are redrawn.
    if (session_)
        lists_ = session_->lists();
    displayConnectView();
}

void DeviceOverview::displayConnectView()
{
    showDeviceName();
    showCapacity();
    showAlbumButtons();
    // Paging is rebuilt from the photo count and the current per-page count on every redraw. A
    // null list counts as 0 pictures.
    pages_ = StripPages(lists_.allPhotos ? int(lists_.allPhotos->size()) : 0, 1, layout_.stripCount());
    showAllPicture();
}

void DeviceOverview::showDeviceName()
{
    const QString name = deviceName();
    const int width = deviceNameText_->width();
    // The name is elided to the label's current width; showDeviceName runs again on each resize of
    // the label.
    deviceNameText_->setText(deviceNameText_->fontMetrics().elidedText(name, Qt::ElideRight, width));
    // The tooltip and the accessible names always carry the full name.
    deviceNameText_->setToolTip(name);
    deviceNameText_->setAccessibleName(name);
    deviceImageView_->setAccessibleName(name);
}

QString DeviceOverview::deviceName() const
{
    // Each step may be null, and any missing link gives an empty name.
    const DeviceRecordPtr record = session_ ? session_->record() : nullptr;
    const DeviceDetails *info = record ? record->deviceInfo() : nullptr;
    return info ? info->deviceName() : QString();
}

void DeviceOverview::showCapacity()
{
    const DeviceCapacity &c = lists_.capacity;
    // The photo figure is the size of all pictures in the lists, whether or not the device
    // reported its capacity.
    bar_ = CapacityBarLayout::of(c.known, c.total, c.free, PhotoLists::totalSize(lists_.allPhotos));
    for (auto it = figures_.cbegin(); it != figures_.cend(); ++it)
        it.value()->setText(figureText(it.key()));
    leftCap_->setImageName(bar_.leftCap());
    rightCap_->setImageName(bar_.rightCap());
    track_->setAccessibleDescription(capacityDescription());
    // The segments are converted to pixels straight away for the track's present width.
    layOutBar();
}

QString DeviceOverview::capacityDescription() const
{
    // The four figures fill the localized text in the order Total, Other, Photo, Free.
    return Localization::text("Overview_Access_Capacity")
        .arg(figureText(Figure::Total), figureText(Figure::Other), figureText(Figure::Photo), figureText(Figure::Free));
}

QString DeviceOverview::figureText(Figure figure) const
{
    // Figures that need the device's capacity say that it is unknown
    // rather than showing a made-up 0.
    if (figure != Figure::Photo && !bar_.hasBar())
        return Localization::text("DeviceOptions_DeviceBaseInfo_Unknown");
    switch (figure) {
    case Figure::Photo: return sizeText(bar_.photo());
    case Figure::Total: return sizeText(bar_.total());
    case Figure::Other: return sizeText(bar_.other());
    case Figure::Free: return sizeText(bar_.free());
    }
    // Only reached for a value outside the four figures.
    return {};
}

QString DeviceOverview::leftCapName() const
{
    return leftCap_->imageName();
}

QString DeviceOverview::rightCapName() const
{
    return rightCap_->imageName();
}

void DeviceOverview::layOutBar()
{
    const int w = track_->width();
    trackMid_->setGeometry(0, 0, w, kBarHeight);
    // Both segment ends are converted rather than their widths, so the segments stay adjacent.
    // With other 192 and photo 96 units on a 400-pixel track, other ends at 100 and photo ends at
    // 150.
    const int otherRight = CapacityBarLayout::toPixels(bar_.otherWidth(), w);
    const int photoRight = CapacityBarLayout::toPixels(bar_.photoX() + bar_.photoWidth(), w);
    otherSegment_->setGeometry(0, 0, otherRight, kBarHeight);
    // A segment of 0 units is hidden rather than drawn at zero width.
    otherSegment_->setVisible(bar_.otherWidth() > 0);
    photoSegment_->setGeometry(otherRight, 0, photoRight - otherRight, kBarHeight);
    photoSegment_->setVisible(bar_.photoWidth() > 0);
}

PhotoList DeviceOverview::listOf(PhotoCategory category) const
{
    return PhotoCategories::listOf(lists_, category);
}

PhotoRecordPtr DeviceOverview::coverPhotoOf(PhotoCategory category) const
{
    // Every category other than My Albums uses the first picture of its own list as its cover.
    if (category != PhotoCategory::MyAlbums) {
        const PhotoList list = listOf(category);
        return list && !list->isEmpty() ? list->first() : nullptr;
    }
    // The first album, in list order, that holds pictures.
    if (lists_.albums)
        for (const PhotoRecordPtr &album : std::as_const(*lists_.albums)) {
            // A null album, or one whose albumZpk has no entry in albumPhotos, is skipped.
            const PhotoList photos = album ? lists_.albumPhotos.value(album->albumZpk) : nullptr;
            if (photos && !photos->isEmpty())
                return photos->first();
        }
    return nullptr;
}

QImage DeviceOverview::thumbnailOf(const PhotoRecordPtr &photo) const
{
    ThumbnailLoader *loader = session_ ? session_->thumbnails() : nullptr;
    return photo && loader ? loader->image(photo) : QImage();
}

ThumbnailState DeviceOverview::thumbnailStateOf(const PhotoRecordPtr &photo) const
{
    ThumbnailLoader *loader = session_ ? session_->thumbnails() : nullptr;
    // Without a loader, a photo is reported as Loading.
    return loader ? loader->state(photo) : ThumbnailState::Loading;
}

void DeviceOverview::showAlbumButtons()
{
    // Rebuilt on each redraw, so thumbnailReady matches only the covers shown now.
    covers_.clear();
    for (PhotoCategory category : kCategories) {
        const PhotoList list = listOf(category);
        const int count = list ? int(list->size()) : 0;
        const PhotoRecordPtr cover = coverPhotoOf(category);
        covers_.insert(category, cover);
        const QImage image = thumbnailOf(cover); // queues the cover when it is not at hand
        pictures_[category]->setCoverAndCount(image, count, thumbnailStateOf(cover));
        CategoryNameButton *name = names_[category];
        name->setCount(count);
        // An empty category's name button stays enabled only if the category opens when empty,
        // which is the same rule openCategory applies.
        name->setEnabled(count > 0 || PhotoCategories::opensWhenEmpty(category));
        name->adjustSize();
        // The name is centred again because its width changes with the count.
        name->move((columns_[category]->width() - name->width()) / 2, layout_.nameTop());
        const QString pictures = Localization::text("Overview_Access_Pictures").arg(count);
        pictures_[category]->setAccessibleDescription(pictures);
        name->setAccessibleDescription(pictures);
    }
}

void DeviceOverview::showAllPicture()
{
    // Before the views get new photos, the loads still pending for their old photos are cancelled.
    ThumbnailLoader *loader = session_ ? session_->thumbnails() : nullptr;
    // The pictures of the page left behind are no longer wanted.
    if (loader)
        for (StripPicture *view : std::as_const(strip_))
            if (view->photo() && !view->hasThumbnail())
                loader->cancel(view->photo());
    const PhotoArray photos = stripPhotos();
    for (int i = 0; i < strip_.size(); ++i) {
        // value(i) returns null beyond the page's photos, so the extra views are given no photo.
        const PhotoRecordPtr photo = photos.value(i);
        const QImage image = thumbnailOf(photo); // queues the picture when it is not at hand
        strip_[i]->setPhoto(photo, image, thumbnailStateOf(photo));
        if (photo) {
            strip_[i]->setAccessibleName(photo->photoName);
            // The position is 1-based: on a page starting at 20, the third view reads as picture
            // 23 of the total count.
            strip_[i]->setAccessibleDescription(
                Localization::text(photo->photoKind == 1 ? "Overview_Access_Video" : "Overview_Access_Picture")
                    .arg(pages_.first() + i + 1)
                    .arg(pages_.count()));
        }
    }
    // The notice is shown only when there are no pictures at all.
    emptyStrip_->setVisible(pages_.count() == 0);
    left_->setEnabled(pages_.canGoBack());
    right_->setEnabled(pages_.canGoForward());
    pageUp_->setText(pageUpText());
    pageDown_->setText(pageDownText());
    const QString page = Localization::text("Overview_Access_Page").arg(pages_.page()).arg(pages_.pageCount());
    left_->setAccessibleDescription(page);
    right_->setAccessibleDescription(page);
}

PhotoArray DeviceOverview::stripPhotos() const
{
    PhotoArray out;
    if (!lists_.allPhotos)
        return out;
    // Bounded by both the page size and the list's length, so a short last page yields fewer
    // photos.
    for (int i = pages_.first(); i < pages_.first() + pages_.size() && i < lists_.allPhotos->size(); ++i)
        out.append(lists_.allPhotos->at(i));
    return out;
}

QString DeviceOverview::pageUpText() const
{
    return QString::number(pages_.page());
}

QString DeviceOverview::pageDownText() const
{
    return QString::number(pages_.pageCount());
}

void DeviceOverview::thumbnailReady(const PhotoRecordPtr &photo, bool available)
{
    // Without a thumbnail (none can be had) the cover and the strip show
    // the no-picture look instead of waiting for ever.
    const QImage image = available ? thumbnailOf(photo) : QImage();
    const ThumbnailState state = available ? ThumbnailState::Ready : ThumbnailState::Missing;
    // A photo may be the cover of more than one category and also appear in the strip, so every
    // match is updated. The cover's count is kept as it is.
    for (auto it = covers_.cbegin(); it != covers_.cend(); ++it)
        if (it.value() == photo)
            pictures_[it.key()]->setCoverAndCount(image, pictures_[it.key()]->count(), state);
    for (StripPicture *view : std::as_const(strip_))
        if (view->photo() == photo)
            view->setThumbnail(image, state);
}

// ---- actions -----------------------------------------------------------

void DeviceOverview::setExportAvailable(bool available)
{
    functions_[Function::Export]->setEnabled(available);
}

void DeviceOverview::leftMove()
{
    // Does nothing on the first page; rightMove likewise does nothing on the last.
    if (!pages_.canGoBack())
        return;
    pages_ = pages_.previous();
    showAllPicture();
}

void DeviceOverview::rightMove()
{
    if (!pages_.canGoForward())
        return;
    pages_ = pages_.next();
    showAllPicture();
}

bool DeviceOverview::openCategory(PhotoCategory category)
{
    const PhotoList list = listOf(category);
    const bool empty = !list || list->isEmpty();
    // Refused while updating, and for an empty category unless it opens when empty. The result
    // tells the caller whether the request was emitted.
    if (updating_ || (empty && !PhotoCategories::opensWhenEmpty(category)))
        return false;
    emit categoryRequested(category);
    return true;
}

PreviewWindow *DeviceOverview::showFullPicture(const PhotoRecordPtr &photo)
{
    if (!photo || updating_)
        return nullptr;
    // An open preview is closed first, unless the new photo's kind is 1.
    if (preview_ && photo->photoKind != 1)
        preview_->close();
    QWidget *had = QApplication::focusWidget();
    // openFor may return null, in which case nothing is connected or kept.
    PreviewWindow *window = PreviewWindow::openFor(session_, photo, lists_.allPhotos, this);
    // The preview, or the notice a video gets.
    returnFocusAfter(window, had);
    if (!window)
        return nullptr;
    // The preview's export request is passed on as the overview's own signal.
    connect(window, &PreviewWindow::exportRequested, this,
            [this](const QList<PhotoRecordPtr> &photos) { emit previewExportRequested(photos); });
    preview_ = window;
    return window;
}

void DeviceOverview::refresh()
{
    // Refused without a session, after the device has left, or while a refresh already runs.
    if (!session_ || session_->hasLeft() || updating_)
        return;
    // Disabling the view takes the focus from it: it comes back when the
    // wait window closes.
    QWidget *had = QApplication::focusWidget();
    // Disables the whole view and shows a busy cursor until the session reports success or
    // failure.
    setUpdating(true);
    // The wait window starts the refresh on the session's worker and closes
    // when the session announces the outcome (or the device leaves). It runs
    // once; nothing here waits for it.
    FeedbackOperation operation;
    // Captures the session pointer itself, so the operation does not go through the overview.
    operation.start = [session = session_] {
        if (session)
            session->refresh(PhotoLibrary::RefreshKind::Everything);
    };
    auto *wait = new RefreshWaitWindow(std::move(operation), window());
    // The wait window deletes itself when it closes.
    wait->setAttribute(Qt::WA_DeleteOnClose);
    wait_ = wait;
    wait->open();
    returnFocusAfter(wait, had);
}

void DeviceOverview::sessionUpdated(const DeviceLists &lists)
{
    // Closes the wait window before the new lists are shown.
    if (wait_)
        wait_->complete();
    lists_ = lists;
    displayConnectView();
    // The view is enabled again only after it has been redrawn with the new lists.
    setUpdating(false);
}

void DeviceOverview::sessionFailed()
{
    // The lists shown stay; the window that holds the view tells why.
    if (wait_)
        wait_->complete();
    // Re-enables the view while keeping the lists that were shown before the refresh.
    setUpdating(false);
}

void DeviceOverview::setUpdating(bool updating)
{
    updating_ = updating;
    // Disabling the overview also disables every child control.
    setEnabled(!updating);
    if (updating)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

void DeviceOverview::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A child that really holds the focus keeps it; otherwise the overview takes the focus itself.
    if (!focusWidget() || !focusWidget()->hasFocus())
        setFocus(Qt::OtherFocusReason);
}

void DeviceOverview::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The bar is laid out again here, on top of the layout the track's own resize watcher
    // triggers.
    layOutBar();
}
