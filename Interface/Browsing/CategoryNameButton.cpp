/*
 * Paints a category name button as its picture followed by its name, both centred vertically. It
 * sizes itself from the picture chosen for its current state plus the text. Its look follows two
 * states: active, derived from the count and the category, and hovered_, which enteredBtn and
 * exitBtn set whether they are called by the pointer events here or from outside. setCount
 * recomputes both and asks for new geometry, since the chosen picture, and so the size hint, may
 * change.
 */
#include "CategoryNameButton.h"

#include "Artwork.h"
#include "InterfaceStyle.h"

#include <QPainter>

namespace {
// The space between the picture and the name, shared by sizeHint and paintEvent.
constexpr int kGap = 8;
}

CategoryNameButton::CategoryNameButton(PhotoCategory category, const QString &name, int count, QWidget *parent)
    : QAbstractButton(parent), category_(category), count_(count)
{
    setText(name);
    setFont(InterfaceStyle::font(13));
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CategoryNameButton::setCount(int count)
{
    count_ = count;
    // A count that falls to zero in a category that does not open when empty makes the button
    // inactive, so any hover left from before is cleared.
    if (!isActive())
        hovered_ = false;
    updateGeometry();
    update();
}

bool CategoryNameButton::isActive() const
{
    return count_ > 0 || PhotoCategories::opensWhenEmpty(category_);
}

void CategoryNameButton::enteredBtn()
{
    // Inactive buttons ignore hover, and a repeated enter does not repaint.
    if (!isActive() || hovered_)
        return;
    hovered_ = true;
    update();
}

void CategoryNameButton::exitBtn()
{
    if (!hovered_)
        return;
    hovered_ = false;
    update();
}

QString CategoryNameButton::currentPictureName() const
{
    const QString prefix = PhotoCategories::namePrefix(category_);
    // Inactive wins over hover in the choice of picture.
    if (!isActive())
        return prefix + QStringLiteral("default.png");
    return prefix + (hovered_ ? QStringLiteral("hover.png") : QStringLiteral("ico.png"));
}

QColor CategoryNameButton::currentTitleColour() const
{
    if (hovered_)
        return PhotoCategories::colour(category_);
    return isActive() ? InterfaceStyle::nameColour(palette()) : InterfaceStyle::inactiveNameColour(palette());
}

QSize CategoryNameButton::sizeHint() const
{
    const QSize picture = Artwork::naturalSize(currentPictureName());
    const QFontMetrics metrics(font());
    // Adds 2 pixels of width and 4 of height beyond the content. For example, a 20 x 20 picture
    // and a name 60 wide and 16 high give 20 + 8 + 60 + 2 = 90 by 20 + 4 = 24.
    return QSize(picture.width() + kGap + metrics.horizontalAdvance(text()) + 2,
                 qMax(picture.height(), metrics.height()) + 4);
}

void CategoryNameButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QString name = currentPictureName();
    const QSize picture = Artwork::naturalSize(name);
    // The picture sits at the left edge, centred vertically; the text fills what remains to the
    // right of the gap.
    painter.drawPixmap(QPoint(0, (height() - picture.height()) / 2), Artwork::pixmap(name, devicePixelRatioF()));
    painter.setFont(font());
    painter.setPen(currentTitleColour());
    const int x = picture.width() + kGap;
    painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

void CategoryNameButton::enterEvent(QEnterEvent *event)
{
    enteredBtn();
    QAbstractButton::enterEvent(event);
}

void CategoryNameButton::leaveEvent(QEvent *event)
{
    exitBtn();
    QAbstractButton::leaveEvent(event);
}
