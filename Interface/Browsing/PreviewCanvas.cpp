/*
 * Holds one image and draws it through one transform built from level_, baseTurn_ plus turns_, and
 * offset_, so zooming and turning change numbers, not pixels. setPicture resets the user's turns
 * and fits; upgradePicture swaps only the pixels; clearPicture empties the view and shows a
 * message. Zoom changes, fitting and turns go through setLevel, which rescales and clamps the
 * offset and emits viewChanged. fitted_ decides whether a resize or turn refits or keeps the
 * level, and a left-button drag moves offset_ within clampOffset's limits.
 */
#include "PreviewCanvas.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

PreviewCanvas::PreviewCanvas(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setMinimumSize(200, 150);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PreviewCanvas::setPicture(const QImage &image, const QSize &fullSize, int baseTurn)
{
    image_ = image;
    // With an invalid stored size, the held image's own size is used instead.
    full_ = fullSize.isValid() ? fullSize : image.size();
    // Degrees become 0..3 quarter turns, negative ones included: -90 gives (-1 % 4 + 4) % 4 = 3
    // and 450 gives 1; a value such as 100 is truncated to 1 turn.
    baseTurn_ = ((baseTurn / 90) % 4 + 4) % 4;
    turns_ = 0;
    message_.clear();
    fit();
}

void PreviewCanvas::upgradePicture(const QImage &image)
{
    // A null image is ignored, so the picture already shown stays.
    if (image.isNull())
        return;
    image_ = image;
    update();
}

void PreviewCanvas::clearPicture(const QString &message)
{
    image_ = QImage();
    full_ = QSize();
    message_ = message;
    turns_ = 0;
    // Level and fit are set directly rather than through setLevel, since there is no picture to
    // scale; viewChanged still goes out so the buttons follow.
    level_ = 10.0;
    fitted_ = true;
    offset_ = {};
    update();
    emit viewChanged();
}

QSize PreviewCanvas::turnedSize() const
{
    // An odd total of quarter turns swaps width and height.
    return (baseTurn_ + turns_) % 2 ? full_.transposed() : full_;
}

double PreviewCanvas::fitLevel() const
{
    const QSize s = turnedSize();
    // An empty size or an unsized widget gives actual size, which also avoids dividing by a zero
    // side.
    if (s.isEmpty() || width() <= 0 || height() <= 0)
        return 10.0;
    // A picture that already fits is never enlarged. Otherwise, for example, 4000x3000 in an
    // 800x600 area gives 10 * min(0.2, 0.2) = 2.
    if (s.width() <= width() && s.height() <= height())
        return 10.0;
    return 10.0 * std::min(double(width()) / s.width(), double(height()) / s.height());
}

QSizeF PreviewCanvas::shownSize() const { return QSizeF(turnedSize()) * (level_ / 10.0); }

// The small tolerance lets a level that lands on 30 through rounding still count as the maximum.
bool PreviewCanvas::canZoomIn() const { return hasPicture() && level_ + 1e-9 < kMaxLevel; }

bool PreviewCanvas::canZoomOut() const
{
    if (!hasPicture())
        return false;
    // One more step must stay at or above kMinLevel, and both sides must stay at least kMinSide.
    // For a 100x60 picture at 5.5, the next level 5.0 gives 50x30 and is allowed; from 5.0, level
    // 4.5 gives 27 high and is refused.
    const double next = level_ - kStep;
    const QSizeF s = QSizeF(turnedSize()) * (next / 10.0);
    return next >= kMinLevel - 1e-9 && s.width() >= kMinSide && s.height() >= kMinSide;
}

void PreviewCanvas::setLevel(double level)
{
    const double old = level_;
    level_ = level;
    if (old > 0)
        offset_ *= level_ / old; // the same picture point stays in the middle
    clampOffset();
    update();
    emit viewChanged();
}

void PreviewCanvas::zoomIn()
{
    if (!canZoomIn())
        return;
    fitted_ = false;
    // The cap means a step from 29.8 lands on 30, not 30.3; from a fit level such as 2.3 the steps
    // go 2.8, 3.3 and so on.
    setLevel(std::min(kMaxLevel, level_ + kStep));
}

void PreviewCanvas::zoomOut()
{
    if (!canZoomOut())
        return;
    fitted_ = false;
    // No clamp is needed here: canZoomOut has already checked the next level.
    setLevel(level_ - kStep);
}

void PreviewCanvas::actualSize()
{
    fitted_ = false;
    offset_ = {};
    setLevel(10.0);
}

void PreviewCanvas::fit()
{
    fitted_ = true;
    offset_ = {};
    setLevel(fitLevel());
}

void PreviewCanvas::turnRight()
{
    // The turn counter wraps; adding 3 is one left turn mod 4.
    turns_ = (turns_ + 1) % 4;
    offset_ = {};
    // A fitted view refits to the turned shape. Otherwise the same level is set again, which
    // clamps the offset against the new shape and emits viewChanged.
    if (fitted_)
        fit();
    else
        setLevel(level_);
}

void PreviewCanvas::turnLeft()
{
    turns_ = (turns_ + 3) % 4;
    offset_ = {};
    if (fitted_)
        fit();
    else
        setLevel(level_);
}

void PreviewCanvas::clampOffset()
{
    // The picture may move only as far as it is larger than the area.
    const QSizeF s = shownSize();
    // The allowed range is half the overflow: a picture shown 1200 wide in an 800-wide area may
    // move ±200; one smaller than the area cannot move.
    const double mx = std::max(0.0, (s.width() - width()) / 2.0);
    const double my = std::max(0.0, (s.height() - height()) / 2.0);
    offset_.setX(std::clamp(offset_.x(), -mx, mx));
    offset_.setY(std::clamp(offset_.y(), -my, my));
}

void PreviewCanvas::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0x26, 0x26, 0x28));
    if (image_.isNull()) {
        p.setPen(QColor(0xdd, 0xdd, 0xdd));
        p.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, message_);
        return;
    }
    // One transform: the middle of the area plus the drag offset, the turn,
    // then the scale from the held image to the stored size at the level.
    const double scale = (level_ / 10.0) * double(full_.width()) / std::max(1, image_.width());
    // Smoothing is turned off from 4x up, so close zooms show crisp pixels.
    p.setRenderHint(QPainter::SmoothPixmapTransform, scale < 4.0);
    // The painter applies these steps to the image in reverse: it is centred on the origin,
    // scaled, turned, then moved to the middle plus the offset.
    p.translate(width() / 2.0 + offset_.x(), height() / 2.0 + offset_.y());
    p.rotate(90.0 * ((baseTurn_ + turns_) % 4));
    p.scale(scale, scale);
    p.drawImage(QPointF(-image_.width() / 2.0, -image_.height() / 2.0), image_);
}

void PreviewCanvas::resizeEvent(QResizeEvent *)
{
    // A resize keeps a fitted view fitted; otherwise only the offset is re-clamped to the new
    // area.
    if (fitted_ && hasPicture())
        fit();
    else
        clampOffset();
}

void PreviewCanvas::mousePressEvent(QMouseEvent *event)
{
    // Ignored events go on to the parent widget.
    if (event->button() != Qt::LeftButton || !hasPicture()) {
        event->ignore();
        return;
    }
    dragging_ = true;
    // The new offset comes from the press point and the offset at press, so moves do not add up
    // rounding errors.
    dragStart_ = event->position();
    offsetAtStart_ = offset_;
    setCursor(Qt::ClosedHandCursor);
    event->accept();
}

void PreviewCanvas::mouseMoveEvent(QMouseEvent *event)
{
    if (!dragging_) {
        event->ignore();
        return;
    }
    offset_ = offsetAtStart_ + (event->position() - dragStart_);
    clampOffset();
    update();
    event->accept();
}

void PreviewCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (!dragging_) {
        event->ignore();
        return;
    }
    // The release position is applied as a final move before the drag ends.
    mouseMoveEvent(event);
    dragging_ = false;
    unsetCursor();
}

void PreviewCanvas::wheelEvent(QWheelEvent *event)
{
    // Without Ctrl, or with a purely horizontal scroll, the event is ignored so the parent can
    // scroll. Each accepted event zooms by one step, whatever the size of the delta.
    if (!(event->modifiers() & Qt::ControlModifier) || event->angleDelta().y() == 0) {
        event->ignore();
        return;
    }
    if (event->angleDelta().y() > 0)
        zoomIn();
    else
        zoomOut();
    event->accept();
}
