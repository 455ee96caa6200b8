/*
 * A square button for one picture of the strip. setPhoto() and setThumbnail() store what to show
 * and ask for a repaint. paintEvent() draws a base fill, then the fitted thumbnail or a
 * placeholder, a video mark and a frame. The frame's colour and width follow the hover flag kept
 * by the enter and leave events.
 */
#include "StripPicture.h"

#include "Artwork.h"
#include "InterfaceStyle.h"
#include "ThumbnailPlaceholder.h"

#include <QPainter>
#include <QPainterPath>

StripPicture::StripPicture(QWidget *parent) : QAbstractButton(parent)
{
    setFixedSize(kSize, kSize);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // Hidden until setPhoto() gives it a picture.
    hide();
}

void StripPicture::setTileSize(int side)
{
    setFixedSize(side, side);
}

void StripPicture::setPhoto(const PhotoRecordPtr &photo, const QImage &thumbnail, ThumbnailState state)
{
    photo_ = photo;
    thumbnail_ = thumbnail;
    state_ = state;
    // A null photo hides the slot and clears its tooltip.
    setVisible(photo != nullptr);
    setToolTip(photo ? photo->photoName : QString());
    update();
}

void StripPicture::setThumbnail(const QImage &thumbnail, ThumbnailState state)
{
    thumbnail_ = thumbnail;
    state_ = state;
    update();
}

void StripPicture::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath rounded;
    rounded.addRoundedRect(frame, 4, 4);
    painter.fillPath(rounded, palette().color(QPalette::Base));
    // The thumbnail fitted into the frame with a 2-pixel margin.
    const QRect inner = rect().adjusted(3, 3, -3, -3);
    if (!thumbnail_.isNull()) {
        QSize fitted = thumbnail_.size();
        // Example: a 70-pixel tile has a 64 x 64 inner area, and a 160 x 120 thumbnail scales to
        // 64 x 48. It is placed 8 pixels down, since (64 - 48) / 2 = 8.
        fitted.scale(inner.size(), Qt::KeepAspectRatio);
        const QRect target(inner.x() + (inner.width() - fitted.width()) / 2,
                           inner.y() + (inner.height() - fitted.height()) / 2, fitted.width(), fitted.height());
        painter.drawImage(target, thumbnail_);
    } else {
        // Without a thumbnail, the placeholder draws whatever state_ holds, as the loader set it.
        ThumbnailPlaceholder::paint(&painter, QRectF(inner), state_, palette(), 2);
    }
    // Only photoKind 1 gets the "video" artwork, 18 pixels square, near the inner area's
    // bottom-left corner.
    if (photo_ && photo_->photoKind == 1) {
        const QSize mark(18, 18);
        painter.drawPixmap(QPoint(inner.left() + 2, inner.bottom() - mark.height() - 1),
                           Artwork::pixmap(QStringLiteral("video"), mark, devicePixelRatioF()));
    }
    // While hovered or pressed, the frame uses the active title colour at 2 pixels; otherwise it
    // uses the line colour at 1 pixel.
    painter.setPen(QPen(hovered_ || isDown() ? InterfaceStyle::activeTitleColour(palette()) : InterfaceStyle::lineColour(palette()),
                        hovered_ || isDown() ? 2.0 : 1.0));
    painter.setBrush(Qt::NoBrush);
    // The extra inset keeps the wider 2-pixel pen inside the widget.
    painter.drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
}

void StripPicture::enterEvent(QEnterEvent *event)
{
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void StripPicture::leaveEvent(QEvent *event)
{
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}
