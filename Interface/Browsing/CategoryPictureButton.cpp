/*
 * Paints a category's cover inside a frame picture with a count badge, scaled from a 150 x 124
 * design. When the pointer enters, it lifts itself and a shadow widget with property animations.
 * settle() has to be called once the button is placed: it records the rest and raised positions
 * and the shadow rects that moveTo animates between. Each started move flips raised_, and the
 * enter and exit entry points compare raised_ with entered_, so repeated reports do nothing. A
 * move asked for while one is running is dropped. A press emits clicked() only for a category that
 * can open.
 */
#include "CategoryPictureButton.h"

#include "Artwork.h"
#include "InterfaceStyle.h"
#include "ThumbnailPlaceholder.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>

namespace {
// The cover's window in design coordinates; the frame, badge and glyphs are placed in the same 150
// x 124 space.
const QRect kCoverRect(15, 2, 120, 92);
}

CategoryPictureButton::CategoryPictureButton(PhotoCategory category, QWidget *parent)
    : QAbstractButton(parent), category_(category)
{
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

CategoryPictureButton::~CategoryPictureButton()
{
    // Running animations are stopped so that neither goes on driving the button's pos or the
    // shadow's geometry.
    if (animation_)
        animation_->stop();
    if (shadowAnimation_)
        shadowAnimation_->stop();
}

void CategoryPictureButton::setCoverAndCount(const QImage &cover, int count, ThumbnailState coverState)
{
    cover_ = cover;
    coverState_ = coverState;
    count_ = count;
    // The hand cursor shows only while a press would open the category.
    setCursor(canRise() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

QSize CategoryPictureButton::sizeHint() const
{
    return QSize(qRound(kNaturalSize.width() * scale_), qRound(kNaturalSize.height() * scale_));
}

void CategoryPictureButton::setScale(qreal scale)
{
    // A zero or negative scale falls back to 1.
    scale_ = scale > 0 ? scale : 1.0;
    setFixedSize(sizeHint());
    update();
}

void CategoryPictureButton::stopMoving()
{
    if (animation_)
        animation_->stop();
    if (shadowAnimation_)
        shadowAnimation_->stop();
}

void CategoryPictureButton::settle(QWidget *shadow, int rise)
{
    originalPoint_ = pos();
    // The raised position is rise pixels above where the button sits now, so settle has to follow
    // any move of the button.
    movedPoint_ = QPoint(pos().x(), pos().y() - rise);
    shadow_ = shadow;
    if (shadow) {
        shadowOriginalRect_ = shadow->geometry();
        // While the button is up, the shadow shrinks by 10 on each side; for example, a shadow 130
        // wide becomes 110.
        shadowScaledRect_ = shadowOriginalRect_.adjusted(10, 0, -10, 0);
    }
    entered_ = false;
    // Both flags start false, so the first enter is the one that raises the button.
    raised_ = false;
}

bool CategoryPictureButton::canRise() const
{
    return count_ >= 1 || PhotoCategories::opensWhenEmpty(category_);
}

bool CategoryPictureButton::isAnimating() const
{
    return animation_ && animation_->state() == QAbstractAnimation::Running;
}

void CategoryPictureButton::excuteWhenMouseEntered()
{
    entered_ = true;
    // A move starts only when the state differs from the one wanted. An empty category that does
    // not open stays down.
    if (entered_ != raised_ && canRise())
        moveTo(movedPoint_, shadowScaledRect_, false);
}

void CategoryPictureButton::excuteWhenMouseExisted()
{
    entered_ = false;
    // There is no canRise check here, so a raised button comes down even if it can no longer rise.
    if (entered_ != raised_)
        moveTo(originalPoint_, shadowOriginalRect_, true);
}

void CategoryPictureButton::moveTo(const QPoint &origin, const QRect &shadowTarget, bool dropping)
{
    if (isAnimating())
        return; // dropped; the next pointer report asks again
    // The duration follows durationScale_ but is at least 1 ms; for example, a scale of 0 gives 1.
    const int duration = qMax(1, qRound((dropping ? kDropMs : kRiseMs) * durationScale_));
    // The finished animation deletes itself; a new one is made for each move.
    auto *animation = new QPropertyAnimation(this, "pos", this);
    animation->setDuration(duration);
    animation->setStartValue(pos());
    animation->setEndValue(origin);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    // The shadow moves only if settle was given one and the target is valid. A shadow animation
    // that is still running is stopped first.
    if (shadow_ && shadowTarget.isValid()) {
        if (shadowAnimation_)
            shadowAnimation_->stop();
        auto *shadowAnimation = new QPropertyAnimation(shadow_, "geometry", this);
        shadowAnimation->setDuration(duration);
        shadowAnimation->setStartValue(shadow_->geometry());
        shadowAnimation->setEndValue(shadowTarget);
        shadowAnimation->setEasingCurve(QEasingCurve::InOutQuad);
        shadowAnimation_ = shadowAnimation;
        shadowAnimation->start(QAbstractAnimation::DeleteWhenStopped);
    }
    // raised_ flips when the move starts, not when it ends, so it tracks where the button is
    // heading.
    raised_ = !raised_;
}

QString CategoryPictureButton::framePictureName() const
{
    switch (category_) {
    // An empty Camera Roll or Photo Stream uses the default frame; the other categories keep their
    // frame at any count.
    case PhotoCategory::CameraRoll: return count_ > 0 ? QStringLiteral("camera-roll-album") : QStringLiteral("default_album");
    case PhotoCategory::PhotoLibrary: return QStringLiteral("photo-library-album");
    case PhotoCategory::PhotoStream: return count_ > 0 ? QStringLiteral("photo-stream-album") : QStringLiteral("default_album");
    case PhotoCategory::MyAlbums:
    case PhotoCategory::SingleAlbum: return QStringLiteral("albums");
    }
    return {};
}

void CategoryPictureButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Drawn at 150 x 124, scaled; the pictures are rendered for the scale.
    painter.scale(scale_, scale_);
    // Pictures are asked for at the device ratio times the scale, so the scaled painter gets
    // enough pixels; for example, ratio 2 at scale 1.5 asks for 3.
    const qreal ratio = devicePixelRatioF() * scale_;
    // A count with a cover draws the cover. A count without one draws the placeholder for
    // coverState_. An empty category draws the empty look.
    if (count_ != 0 && !cover_.isNull()) {
        // The cover fills its window, cropped to keep its proportions.
        const QSizeF source = QSizeF(cover_.size()).scaled(QSizeF(kCoverRect.size()), Qt::KeepAspectRatio);
        // The larger of the two ratios makes the image cover the whole window, and a centred
        // source rect of the window size divided by it is cut out. For example, a 240 x 120 cover
        // gives max(0.5, 0.767) = 0.767, a crop of 156.5 x 120, starting at x 41.7.
        const qreal scale = qMax(kCoverRect.width() / qreal(cover_.width()), kCoverRect.height() / qreal(cover_.height()));
        const QSizeF crop(kCoverRect.width() / scale, kCoverRect.height() / scale);
        const QRectF sourceRect((cover_.width() - crop.width()) / 2, (cover_.height() - crop.height()) / 2,
                                crop.width(), crop.height());
        Q_UNUSED(source);
        painter.drawImage(kCoverRect, cover_, sourceRect);
    } else if (count_ != 0) {
        // The glyph keeps clear of the count badge at the top.
        ThumbnailPlaceholder::paint(&painter, QRectF(kCoverRect), coverState_, palette(), 0,
                                    QRectF(kCoverRect.adjusted(0, 36, 0, 0)));
    } else if (InterfaceStyle::isDark(palette())) {
        // The drawn empty cover is made for a light theme; a dark one gets
        // the palette's tile with the no-picture glyph.
        ThumbnailPlaceholder::paint(&painter, QRectF(kCoverRect), ThumbnailState::Missing, palette(), 0,
                                    QRectF(kCoverRect.adjusted(0, 36, 0, 0)));
    } else {
        painter.drawPixmap(kCoverRect.topLeft(), Artwork::pixmap(QStringLiteral("default_image"), ratio));
    }
    // The frame is drawn over the cover, then the overlay and the badge, with the count in white
    // bold at the badge's centre.
    painter.drawPixmap(QPoint(0, 0), Artwork::pixmap(framePictureName(), ratio));
    painter.drawPixmap(QPoint(30, 31), Artwork::pixmap(QStringLiteral("transparent"), ratio));
    painter.drawPixmap(QPoint(92, 20), Artwork::pixmap(QStringLiteral("tips"), ratio));
    painter.setFont(InterfaceStyle::font(12, true));
    painter.setPen(Qt::white);
    const QSize tips = Artwork::naturalSize(QStringLiteral("tips"));
    painter.drawText(QRect(QPoint(92, 20), tips), Qt::AlignCenter, QString::number(count_));
}

void CategoryPictureButton::mousePressEvent(QMouseEvent *event)
{
    // The press is accepted even when it does nothing, so it never passes to the parent.
    event->accept();
    if (event->button() == Qt::LeftButton && (count_ > 0 || PhotoCategories::opensWhenEmpty(category_)))
        emit clicked();
}

void CategoryPictureButton::mouseReleaseEvent(QMouseEvent *event)
{
    // The release is swallowed like the press, so the base class's release handling does not run.
    event->accept();
}
