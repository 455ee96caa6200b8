/*
 * Paints a button from named pictures, with an optional title to their right. The picture shown
 * depends on the enabled, pressed and hover state; enterEvent and leaveEvent track hover in
 * hovered_. Sizes come from the normal picture's natural size and the title's font metrics.
 * function builds a toolbar-style button from a localization key, and that button takes no
 * keyboard focus.
 */
#include "PictureButton.h"

#include "Localization.h"

#include "Artwork.h"
#include "InterfaceStyle.h"

#include <QEnterEvent>
#include <QPainter>

namespace {
constexpr int kGap = 6;        // between picture and title
constexpr qreal kTitleSize = 11; // small, like toolbar labels
} // namespace

PictureButton::PictureButton(const ButtonPictures &pictures, const QString &title, QWidget *parent)
    : QAbstractButton(parent), pictures_(pictures)
{
    setText(title);
    setFont(InterfaceStyle::font(kTitleSize));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    // Tab focus only, so a mouse click does not move the keyboard focus onto the button.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

PictureButton *PictureButton::function(const char *image, const char *titleKey, QWidget *parent)
{
    auto *b = new PictureButton(ButtonPictures::function(QString::fromLatin1(image)), Localization::text(titleKey),
                                 parent);
    // Function buttons are reached with the mouse only, and their title doubles as the tooltip.
    b->setFocusPolicy(Qt::NoFocus);
    b->setToolTip(Localization::text(titleKey));
    return b;
}

void PictureButton::setPictures(const ButtonPictures &pictures)
{
    pictures_ = pictures;
    updateGeometry();
    update();
}

QString PictureButton::currentPictureName() const
{
    // A disabled button shows the disabled picture, or the normal one when the set names none.
    if (!isEnabled())
        return pictures_.disabled.isEmpty() ? pictures_.normal : pictures_.disabled;
    // Pressed comes before hover, and an empty pressed or hover name falls back to the normal
    // picture.
    if (isDown() && !pictures_.pressed.isEmpty())
        return pictures_.pressed;
    if (hovered_ && !isDown() && !pictures_.hover.isEmpty())
        return pictures_.hover;
    return pictures_.normal;
}

QColor PictureButton::currentTitleColour() const
{
    if (!isEnabled())
        return InterfaceStyle::emptyColour(palette());
    return (hovered_ || isDown()) ? InterfaceStyle::activeTitleColour(palette()) : InterfaceStyle::titleColour(palette());
}

QSize PictureButton::sizeHint() const
{
    // Only the normal picture's size is used, so switching pictures between states never resizes
    // the button.
    const QSize picture = Artwork::naturalSize(pictures_.normal);
    int width = picture.width();
    int height = picture.height();
    if (!text().isEmpty()) {
        const QFontMetrics metrics(font());
        // The gap is added only after a picture with width: a 24-wide picture and a 40-pixel title
        // give 24 + 6 + 40 + 2 = 72.
        width += (width > 0 ? kGap : 0) + metrics.horizontalAdvance(text()) + 2;
        height = qMax(height, metrics.height());
    }
    // The size is never below 8 by 8, so a button with neither picture nor title still has an
    // area.
    return QSize(qMax(width, 8), qMax(height, 8));
}

void PictureButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pixmap carries the screen's ratio, so at ratio 2 it is rendered twice as dense but drawn
    // at its natural size.
    const QPixmap picture = Artwork::pixmap(currentPictureName(), devicePixelRatioF());
    const QSize pictureSize = Artwork::naturalSize(pictures_.normal);
    int x = 0;
    // A missing picture draws nothing, and the title then starts at x 0.
    if (!picture.isNull()) {
        // A disabled button whose pictures have no look of their own fades.
        if (!isEnabled() && (pictures_.disabled.isEmpty() || pictures_.disabled == pictures_.normal))
            painter.setOpacity(0.4);
        // The picture is centred vertically with the normal picture's size, the same size sizeHint
        // uses.
        painter.drawPixmap(QPoint(0, (height() - pictureSize.height()) / 2), picture);
        painter.setOpacity(1.0);
        x = pictureSize.width() + kGap;
    }
    if (!text().isEmpty()) {
        painter.setFont(font());
        painter.setPen(currentTitleColour());
        painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
    if (hasFocus()) {
        // The keyboard's place, in the palette's highlight colour.
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
    }
}

void PictureButton::enterEvent(QEnterEvent *event)
{
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void PictureButton::leaveEvent(QEvent *event)
{
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void PictureButton::changeEvent(QEvent *event)
{
    // Disabling clears the hover state, so it cannot outlast the disabled spell; the next
    // enterEvent sets it again.
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        hovered_ = false;
    QAbstractButton::changeEvent(event);
}
