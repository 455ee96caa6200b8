/*
 * A modal window that shows one picture of a list at a time: the canvas, a caption, a tool bar and
 * a film strip of neighbouring thumbnails. showIndex drives it. It asks PictureFetcher for the
 * picture and keeps the returned generation, clears the canvas, rebuilds the strip and refreshes
 * the buttons. fetched accepts only deliveries for that generation and picture, first setting the
 * canvas and then upgrading it. The thumbnail loader's thumbnailReady repaints matching tiles. The
 * session leaving closes the window, and finished, closeEvent and the destructor all stop the
 * fetcher through shutDown.
 */
#include "PreviewWindow.h"

#include "AccessibleNames.h"
#include "ButtonPictures.h"
#include "DeviceSession.h"
#include "Localization.h"
#include "PreviewCanvas.h"
#include "PictureButton.h"
#include "ProductInfo.h"
#include "PictureFetcher.h"
#include "ThumbnailLoader.h"
#include "ThumbnailPlaceholder.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// A tile is 70 points with a 66-point icon, leaving 2 points on each side.
constexpr int kTile = 70;
constexpr int kThumb = 66;
// The box the first picture is decoded for before the window is laid out.
const QSize kFirstBox(800, 560);

// A film-strip tile's picture at the screen's pixel ratio: the thumbnail
// fitted into the square, or the loading or the no-picture look.
QIcon tileIcon(const QImage &thumb, ThumbnailState state, const QPalette &palette, qreal ratio)
{
    // The side is counted in device pixels: at a ratio of 2.0 the square is 132 pixels, and its
    // device pixel ratio makes it draw as 66 points.
    ratio = std::max<qreal>(1.0, ratio);
    const int side = int(std::lround(kThumb * ratio));
    QImage square(side, side, QImage::Format_ARGB32_Premultiplied);
    square.setDevicePixelRatio(ratio);
    square.fill(Qt::transparent);
    QPainter p(&square);
    if (!thumb.isNull()) {
        // The fitted thumbnail is centred in points. At a ratio of 2, a 400x300 thumbnail scales
        // to 132x99 and is drawn at (0, 8.25), 66x49.5 points.
        const QImage t = thumb.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        p.drawImage(QRectF((kThumb - t.width() / ratio) / 2, (kThumb - t.height() / ratio) / 2, t.width() / ratio,
                           t.height() / ratio),
                    t);
    } else {
        ThumbnailPlaceholder::paint(&p, QRectF(0, 0, kThumb, kThumb), state, palette, 4);
    }
    // The painter is ended before the image is turned into a pixmap.
    p.end();
    return QIcon(QPixmap::fromImage(square));
}

} // namespace

PreviewWindow *PreviewWindow::openFor(DeviceSession *session, const PhotoRecordPtr &photo,
                                            const PhotoList &list, QWidget *parent)
{
    // No window is made without a photo or a session, or once the session has left; the caller
    // then gets null.
    if (!photo || !session || session->hasLeft())
        return nullptr;
    // A record with photoKind 1 gets an information box instead of a window. The box deletes
    // itself on close, and open() returns at once.
    if (photo->photoKind == 1) {
        auto *box = new QMessageBox(QMessageBox::Information, Localization::text("NVXNoconnect_Warning"),
                                    Localization::text("photo_video_file"), QMessageBox::Ok, parent);
        box->button(QMessageBox::Ok)->setText(Localization::text("MSG_COM_Confirm_OK"));
        AccessibleNames::nameButtons(box);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
        return nullptr;
    }
    // The window flag makes the dialog a top-level window despite its parent. It deletes itself on
    // close, so the returned pointer is only good until then.
    auto *window = new PreviewWindow(session, list, photo, parent);
    window->setWindowFlag(Qt::Window);
    window->open();
    return window;
}

PreviewWindow::PreviewWindow(DeviceSession *session, const PhotoList &pictures,
                                   const PhotoRecordPtr &shown, QWidget *parent)
    : QDialog(parent), session_(session),
      fetcher_(new PictureFetcher(session ? session->record() : DeviceRecordPtr(), this))
{
    setWindowTitle(ProductInfo::singleton().getProductTitle());
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    resize(900, 720);

    // Null records and photoKind 1 records are left out, so every index used below counts only
    // pictures that can be shown.
    if (pictures) {
        for (const PhotoRecordPtr &p : std::as_const(*pictures))
            if (p && p->photoKind != 1)
                pictures_.append(p);
    }

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    view_ = new PreviewCanvas(this);
    column->addWidget(view_, 1);

    auto *barHolder = new QWidget(this);
    barHolder->setAutoFillBackground(true);
    auto *bar = new QHBoxLayout(barHolder);
    bar->setContentsMargins(12, 6, 12, 6);
    addTool(Tool::Strip, "film", tr("Show or hide the film strip"), bar);
    addTool(Tool::Export, "export", tr("Export this picture"), bar);
    bar->addStretch(1);
    addTool(Tool::TurnLeft, "left-whirl", tr("Turn left (Shift+R)"), bar);
    addTool(Tool::Previous, "pre", tr("Previous (Left)"), bar);
    addTool(Tool::Next, "next", tr("Next (Right)"), bar);
    addTool(Tool::TurnRight, "right-whirl", tr("Turn right (R)"), bar);
    bar->addStretch(1);
    addTool(Tool::ZoomOut, "narrow", tr("Zoom out (-)"), bar);
    addTool(Tool::Fit, "optimal", tr("Fit to the window (F)"), bar);
    addTool(Tool::ActualSize, "one", tr("Actual size (0)"), bar);
    addTool(Tool::ZoomIn, "zoom", tr("Zoom in (+)"), bar);
    caption_ = new QLabel(this);
    caption_->setAlignment(Qt::AlignCenter);
    column->addWidget(caption_);
    column->addWidget(barHolder);

    strip_ = new QWidget(this);
    strip_->setFixedHeight(kTile + 16);
    stripLayout_ = new QHBoxLayout(strip_);
    stripLayout_->setContentsMargins(8, 8, 8, 8);
    stripLayout_->setSpacing(20);
    column->addWidget(strip_);

    connect(view_, &PreviewCanvas::viewChanged, this, [this] { updateButtons(); });
    connect(fetcher_, &PictureFetcher::fetched, this,
            [this](quint64 generation, const FetchedPicture &picture) { fetched(generation, picture); });
    if (session_) {
        connect(session_, &DeviceSession::left, this, &QWidget::close);
        if (ThumbnailLoader *loader = session_->thumbnails())
            connect(loader, &ThumbnailLoader::thumbnailReady, this,
                    [this](const PhotoRecordPtr &photo, bool) { thumbnailReady(photo); });
    }
    // Stopping the fetcher when the dialog finishes keeps deliveries from arriving for a window on
    // its way out.
    connect(this, &QDialog::finished, this, [this] { shutDown(); });

    // The shown record is looked for by pointer first, then by a non-empty matching photoUUID (the
    // last match wins); if neither is found, the first picture is shown.
    int first = shown ? pictures_.indexOf(shown) : -1;
    if (first < 0 && shown) {
        for (int i = 0; i < pictures_.size(); ++i)
            if (!shown->photoUUID.isEmpty() && pictures_[i]->photoUUID == shown->photoUUID)
                first = i;
    }
    // The close is queued so it runs after construction, once openFor has opened the window.
    if (session_ && session_->hasLeft()) {
        view_->clearPicture(tr("The device is no longer connected."));
        updateButtons();
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return;
    }
    // With no pictures, only the message is shown and nothing is fetched.
    if (pictures_.isEmpty()) {
        view_->clearPicture(tr("There is no picture to show."));
        updateButtons();
        return;
    }
    showIndex(std::max(0, first));
}

PreviewWindow::~PreviewWindow()
{
    shutDown();
    delete fetcher_; // waits for the step in flight; nothing is delivered after stop()
    // Clearing the pointer makes later shutDown and showIndex calls skip the fetcher.
    fetcher_ = nullptr;
}

void PreviewWindow::shutDown()
{
    if (fetcher_)
        fetcher_->stop();
    loading_ = false;
}

PictureButton *PreviewWindow::addTool(Tool tool, const char *image, const QString &tip, QHBoxLayout *bar)
{
    // The buttons never take focus, so arrow keys and shortcuts reach this window's keyPressEvent.
    auto *b = new PictureButton(ButtonPictures::function(QString::fromLatin1(image)), QString(), this);
    b->setFocusPolicy(Qt::NoFocus);
    b->setToolTip(tip);
    // Icon-only buttons: an assistive tool reads their name and purpose.
    const auto ids = [tool]() -> std::pair<const char *, const char *> {
        switch (tool) {
        case Tool::Strip: return {"Preview_Access_Strip", "Preview_Access_Strip_Tip"};
        case Tool::Export: return {"Preview_Access_Export", "Preview_Access_Export_Tip"};
        case Tool::TurnLeft: return {"Preview_Access_Turn_Left", "Preview_Access_Turn_Left_Tip"};
        case Tool::Previous: return {"Preview_Access_Previous", "Preview_Access_Previous_Tip"};
        case Tool::Next: return {"Preview_Access_Next", "Preview_Access_Next_Tip"};
        case Tool::TurnRight: return {"Preview_Access_Turn_Right", "Preview_Access_Turn_Right_Tip"};
        case Tool::ZoomOut: return {"Preview_Access_Zoom_Out", "Preview_Access_Zoom_Out_Tip"};
        case Tool::Fit: return {"Preview_Access_Fit", "Preview_Access_Fit_Tip"};
        case Tool::ActualSize: return {"Preview_Access_Actual_Size", "Preview_Access_Actual_Size_Tip"};
        case Tool::ZoomIn: return {"Preview_Access_Zoom_In", "Preview_Access_Zoom_In_Tip"};
        }
        // This return covers a value outside the enum's cases.
        return {"Preview_Access_Fit", "Preview_Access_Fit_Tip"};
    }();
    AccessibleNames::set(b, ids.first, ids.second);
    bar->addWidget(b);
    // updateButtons looks tools up in this map; the constructor adds every Tool, so its lookups
    // find a button.
    buttons_.insert(tool, b);
    connect(b, &QAbstractButton::clicked, this, [this, tool] {
        switch (tool) {
        case Tool::Previous: showPrevious(); break;
        case Tool::Next: showNext(); break;
        case Tool::ZoomOut: view_->zoomOut(); break;
        case Tool::ZoomIn: view_->zoomIn(); break;
        case Tool::ActualSize: view_->actualSize(); break;
        case Tool::Fit: view_->fit(); break;
        case Tool::TurnLeft: view_->turnLeft(); break;
        case Tool::TurnRight: view_->turnRight(); break;
        case Tool::Strip: strip_->setVisible(!strip_->isVisible()); break;
        case Tool::Export:
            // Export is offered only when the shown record is the one actually on the canvas, not
            // while another loads or after an error.
            if (PhotoRecordPtr p = shownPhoto(); p && displayed_ == p)
                emit exportRequested({p});
            break;
        }
    });
    return b;
}

PhotoRecordPtr PreviewWindow::shownPhoto() const
{
    // Null for an index outside the list.
    return index_ >= 0 && index_ < pictures_.size() ? pictures_[index_] : nullptr;
}

void PreviewWindow::showIndex(int index)
{
    // An index beyond either end is ignored, so Next on the last picture does nothing.
    if (index < 0 || index >= pictures_.size() || !fetcher_)
        return;
    index_ = index;
    // Resetting displayed_ disables Export and makes the next delivery set a new picture rather
    // than upgrade the old one.
    displayed_.reset();
    loading_ = true;
    const PhotoRecordPtr photo = pictures_[index];
    // The caption reads like "IMG_1.JPG  (3 / 12)", with the name cut to 120 characters.
    caption_->setText(QStringLiteral("%1  (%2 / %3)").arg(photo->photoName.left(120)).arg(index + 1).arg(pictures_.size()));
    // The picture is asked for first: the strip's thumbnails then queue
    // behind it on the device instead of ahead of it.
    QSize box = view_->size().expandedTo(isVisible() ? QSize() : kFirstBox);
    box *= view_->devicePixelRatioF();
    generation_ = fetcher_->fetch(photo, box);
    // clearPicture also emits viewChanged, so the zoom and turn buttons turn off until pixels
    // arrive.
    view_->clearPicture(tr("Loading…"));
    rebuildStrip();
    updateButtons();
}

void PreviewWindow::showNext() { showIndex(index_ + 1); }

void PreviewWindow::showPrevious() { showIndex(index_ - 1); }

void PreviewWindow::fetched(quint64 generation, const FetchedPicture &picture)
{
    // A delivery for an earlier request: the person has moved on.
    if (generation != generation_ || picture.photo != shownPhoto())
        return;
    // An error empties the canvas and drops displayed_, so Export stays off.
    if (!picture.error.isEmpty()) {
        displayed_.reset();
        view_->clearPicture(tr("This picture cannot be shown: %1.").arg(picture.error));
    } else if (displayed_ == picture.photo && view_->hasPicture()) {
        view_->upgradePicture(picture.image);
    } else {
        displayed_ = picture.photo;
        view_->setPicture(picture.image, picture.fullSize, picture.turn);
    }
    // Only a complete delivery ends loading and emits pictureShown; partial ones just update the
    // canvas.
    if (picture.complete) {
        loading_ = false;
        updateButtons();
        emit pictureShown(picture.photo);
    }
}

void PreviewWindow::rebuildStrip()
{
    // Tiles are deleted later because a tile's own clicked handler may be running: clicking a tile
    // calls showIndex, which rebuilds the strip.
    for (QToolButton *t : std::as_const(tiles_))
        t->deleteLater();
    tiles_.clear();
    tilePhotos_.clear();
    // This removes the layout items, including the stretches; the tile widgets themselves go
    // through deleteLater above.
    while (QLayoutItem *item = stripLayout_->takeAt(0))
        delete item;
    ThumbnailLoader *loader = session_ ? session_->thumbnails() : nullptr;
    stripLayout_->addStretch(1);
    // The strip covers kStripReach pictures on each side, clamped to the list: with a reach of 3,
    // index 1 of 10 shows 0 to 4.
    const int from = std::max(0, index_ - kStripReach);
    const int to = std::min(int(pictures_.size()) - 1, index_ + kStripReach);
    for (int i = from; i <= to; ++i) {
        const PhotoRecordPtr p = pictures_[i];
        auto *tile = new QToolButton(strip_);
        tile->setFocusPolicy(Qt::NoFocus);
        tile->setAutoRaise(true);
        tile->setCheckable(true);
        tile->setChecked(i == index_);
        tile->setFixedSize(kTile, kTile);
        tile->setIconSize(QSize(kThumb, kThumb));
        tile->setToolTip(p->photoName.left(120));
        AccessibleNames::set(tile,
                             Localization::text(p->photoKind == 1 ? "Overview_Access_Video" : "Overview_Access_Picture")
                                 .arg(i + 1)
                                 .arg(pictures_.size()),
                             Localization::text("Preview_Access_Strip_Tile").arg(p->photoName.left(120)));
        const QImage thumb = loader ? loader->image(p) : QImage(); // queues it when it is not at hand
        tile->setIcon(tileIcon(thumb, loader ? loader->state(p) : ThumbnailState::Loading, palette(),
                               devicePixelRatioF()));
        // Clicking the current tile unchecks it as a checkable button, so it is checked again. Its
        // place in tiles_ is i minus the strip's first index.
        connect(tile, &QToolButton::clicked, this, [this, i] {
            if (i != index_)
                showIndex(i);
            else if (!tiles_.isEmpty())
                tiles_[i - std::max(0, index_ - kStripReach)]->setChecked(true);
        });
        stripLayout_->addWidget(tile);
        tiles_.append(tile);
        // tilePhotos_ runs parallel to tiles_, so thumbnailReady can find a tile by its record.
        tilePhotos_.append(p);
    }
    stripLayout_->addStretch(1);
}

void PreviewWindow::thumbnailReady(const PhotoRecordPtr &photo)
{
    ThumbnailLoader *loader = session_ ? session_->thumbnails() : nullptr;
    if (!loader)
        return;
    // Records are matched by pointer, and each matching tile gets a new icon.
    for (int i = 0; i < tilePhotos_.size(); ++i)
        if (tilePhotos_[i] == photo)
            tiles_[i]->setIcon(tileIcon(loader->image(photo), loader->state(photo), palette(), devicePixelRatioF()));
}

void PreviewWindow::updateButtons()
{
    const bool any = !pictures_.isEmpty();
    buttons_[Tool::Previous]->setEnabled(any && index_ > 0);
    // Next is enabled while the index is below the last one.
    buttons_[Tool::Next]->setEnabled(any && index_ < pictures_.size() - 1);
    buttons_[Tool::ZoomIn]->setEnabled(view_->canZoomIn());
    buttons_[Tool::ZoomOut]->setEnabled(view_->canZoomOut());
    for (Tool t : {Tool::ActualSize, Tool::Fit, Tool::TurnLeft, Tool::TurnRight})
        buttons_[t]->setEnabled(view_->hasPicture());
    // This is the same rule the Export click handler checks before emitting.
    buttons_[Tool::Export]->setEnabled(view_->hasPicture() && displayed_ && displayed_ == shownPhoto());
}

void PreviewWindow::keyPressEvent(QKeyEvent *event)
{
    // The keypad modifier is dropped so keypad +, - and 0 act like the main keys; ctrl and plain
    // need an exact match.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool ctrl = mods == Qt::ControlModifier;
    const bool plain = mods == Qt::NoModifier;
    switch (event->key()) {
    case Qt::Key_Left: if (plain) { showPrevious(); return; } break;
    case Qt::Key_Right: if (plain) { showNext(); return; } break;
    // Zoom keys work with any modifiers; Equal is taken too, so zooming in works without Shift.
    case Qt::Key_Plus: case Qt::Key_Equal: view_->zoomIn(); return;
    case Qt::Key_Minus: view_->zoomOut(); return;
    case Qt::Key_0: if (plain || ctrl) { view_->actualSize(); return; } break;
    case Qt::Key_F: if (plain) { view_->fit(); return; } break;
    // Ctrl+9 fits as F does, and Ctrl+0 gives actual size as 0 does.
    case Qt::Key_9: if (ctrl) { view_->fit(); return; } break;
    case Qt::Key_R:
        if (plain) { view_->turnRight(); return; }
        if (mods == Qt::ShiftModifier) { view_->turnLeft(); return; }
        break;
    default: break;
    }
    // Unhandled keys go to the dialog, including Left and Right with modifiers.
    QDialog::keyPressEvent(event); // Escape closes
}

void PreviewWindow::closeEvent(QCloseEvent *event)
{
    // The fetcher is stopped before the base class handles the close.
    shutDown();
    QDialog::closeEvent(event);
}
