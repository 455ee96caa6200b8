/*
 * Paints the tile in layers: the backdrop, the hover backdrop while hovered or selected, the cover
 * well, then the selection mark and the device-album mark. The cover is kept as a pixmap scaled
 * for the current device pixel ratio. It is scaled again when the ratio changes or when setCover()
 * drops it. Left-button presses and double clicks become clicked() and activated(); entering and
 * leaving only change the look.
 */
#include "AlbumCardTile.h"

#include "Artwork.h"
#include "PhotoRecord.h"
#include "ThumbnailPlaceholder.h"

#include <QMouseEvent>
#include <QPainter>

AlbumCardTile::AlbumCardTile(int albumZpk, int albumKind, int photoCounts, QWidget *parent)
    : QWidget(parent), albumZpk_(albumZpk), albumKind_(albumKind), photoCounts_(photoCounts)
{
    setFixedSize(kSide, kSide);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
}

void AlbumCardTile::setDown(bool down)
{
    // Skips the repaint when the state does not change.
    if (isDown_ == down)
        return;
    isDown_ = down;
    update();
}

void AlbumCardTile::setCover(const QImage &cover, ThumbnailState state)
{
    cover_ = cover;
    coverState_ = state;
    // Drops the cached pixmap so the next paint scales the new cover.
    scaled_ = QPixmap();
    update();
}

void AlbumCardTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal ratio = devicePixelRatioF();
    p.drawPixmap(0, 0, Artwork::pixmap(QStringLiteral("albums_bg"), ratio));
    if (isDown_ || isEntered_)
        p.drawPixmap(0, 0, Artwork::pixmap(QStringLiteral("albums_hover_bg"), ratio));
    // The 138-point well is centred: (168 − 138) / 2 = 15 points in from each side.
    const QRect well((kSide - kCoverSide) / 2, (kSide - kCoverSide) / 2, kCoverSide, kCoverSide);
    // An empty album shows the default image whatever cover was handed in. The placeholder appears
    // only for an album that has pictures but no cover image yet.
    if (photoCounts_ < 1) {
        p.drawPixmap(well, Artwork::pixmap(QStringLiteral("default_image"), well.size(), ratio));
    } else if (cover_.isNull()) {
        ThumbnailPlaceholder::paint(&p, QRectF(well), coverState_, palette(), 4);
    } else {
        // Scales again only when the cache is empty or was made for another ratio. After a move to
        // a screen with ratio 2, the cover is fitted into 276 × 276 device pixels.
        if (scaled_.isNull() || !qFuzzyCompare(scaled_.devicePixelRatio(), ratio)) {
            const QSize target = (QSizeF(kCoverSide, kCoverSide) * ratio).toSize();
            scaled_ = QPixmap::fromImage(
                cover_.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation));
            scaled_.setDevicePixelRatio(ratio);
        }
        // Converts back to points to centre the fitted cover: a 276 × 184 pixmap at ratio 2 shows
        // as 138 × 92, drawn at (15, 38).
        const QSize shown = (QSizeF(scaled_.size()) / ratio).toSize();
        p.drawPixmap(QPoint((kSide - shown.width()) / 2, (kSide - shown.height()) / 2), scaled_);
    }
    if (isDown_) {
        const QSize mark = Artwork::naturalSize(QStringLiteral("sel_albums"));
        p.drawPixmap((kSide - mark.width()) / 2, (kSide - mark.height()) / 2,
                     Artwork::pixmap(QStringLiteral("sel_albums"), ratio));
    }
    // The device-album mark sits at (126, 12), near the tile's top right.
    if (albumKind_ == PhotoRecord::kDeviceMadeAlbumKind)
        p.drawPixmap(126, 12, Artwork::pixmap(QStringLiteral("sys_ico"), ratio));
}

void AlbumCardTile::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Every left press emits clicked() with the modifiers held, including the first press of a
    // double click.
    emit clicked(event->modifiers());
}

void AlbumCardTile::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    // The first click of the pair toggled the selection; the album that is
    // opened stays selected.
    setDown(true);
    // The grid passes this on as selectionChanged() followed by cardActivated().
    emit activated();
}

void AlbumCardTile::enterEvent(QEnterEvent *event)
{
    isEntered_ = true;
    update();
    QWidget::enterEvent(event);
}

void AlbumCardTile::leaveEvent(QEvent *event)
{
    isEntered_ = false;
    update();
    QWidget::leaveEvent(event);
}
