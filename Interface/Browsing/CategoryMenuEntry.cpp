/*
 * Paints a fixed 154 x 108 category menu entry by hand. A selected entry gets a ground and a side
 * bar first, then comes the picture chosen for its state, then a centred line of name and count,
 * then a focus ring. The picture name and the text colour both test selected_ before looksEmpty(),
 * so the selected look wins over the empty one. The container sets the selection through
 * setIsHover, and a left press emits clicked() directly instead of waiting for the release.
 */
#include "CategoryMenuEntry.h"

#include "Artwork.h"
#include "InterfaceStyle.h"

#include <QMouseEvent>
#include <QPainter>

CategoryMenuEntry::CategoryMenuEntry(PhotoCategory category, const QString &name, int count, QWidget *parent)
    : QAbstractButton(parent), category_(category), count_(count)
{
    setText(name);
    setFixedSize(kWidth, kHeight);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void CategoryMenuEntry::setCount(int count)
{
    // Skips the repaint when nothing changes; setIsHover does the same.
    if (count_ == count)
        return;
    count_ = count;
    update();
}

void CategoryMenuEntry::setIsHover(bool selected)
{
    if (selected_ == selected)
        return;
    selected_ = selected;
    update();
}

bool CategoryMenuEntry::looksEmpty() const
{
    return count_ == 0 && !PhotoCategories::opensWhenEmpty(category_);
}

QString CategoryMenuEntry::currentPictureName() const
{
    const QString prefix = PhotoCategories::menuPrefix(category_);
    // Selection is checked before emptiness, so a selected empty entry shows "-hover", not "-no".
    if (selected_)
        return prefix + QStringLiteral("-hover");
    if (looksEmpty())
        return prefix + QStringLiteral("-no");
    return prefix;
}

QColor CategoryMenuEntry::currentTextColour() const
{
    if (selected_)
        return PhotoCategories::colour(category_);
    return looksEmpty() ? InterfaceStyle::emptyColour(palette()) : InterfaceStyle::titleColour(palette());
}

void CategoryMenuEntry::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal ratio = devicePixelRatioF();
    if (selected_) {
        // Drawn over the whole entry, whatever part of it is being updated,
        // so that a partial update matches a full one.
        // The drawn ground is made for a light theme; under a dark one the
        // entry is a shade lighter than the side bar.
        if (InterfaceStyle::isDark(palette()))
            painter.fillRect(rect(), InterfaceStyle::mix(palette().color(QPalette::Window),
                                                         palette().color(QPalette::WindowText), 0.1));
        else
            painter.drawPixmap(rect(), Artwork::pixmap(QStringLiteral("menu_bg"), size(), ratio));
        // The side bar keeps its natural width and is stretched down the left edge to the entry's
        // full height.
        const QSize bar = Artwork::naturalSize(QStringLiteral("menu_sg"));
        painter.drawPixmap(QRect(0, 0, bar.width(), height()),
                           Artwork::pixmap(QStringLiteral("menu_sg"), QSize(bar.width(), height()), ratio));
    }
    const QString pictureName = currentPictureName();
    const QSize picture = Artwork::naturalSize(pictureName);
    const int pictureTop = 12;
    painter.drawPixmap(QPoint((width() - picture.width()) / 2, pictureTop), Artwork::pixmap(pictureName, ratio));

    const QColor colour = currentTextColour();
    const QFont titleFont = InterfaceStyle::font(12, selected_);
    const QFont countFont = InterfaceStyle::font(12);
    const QString countText = QStringLiteral("(%1)").arg(count_);
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics countMetrics(countFont);
    const int gap = 4;
    const int available = width() - 12;
    // Only the name is elided; the count always shows in full. The name's room is the width less 6
    // on each side, the gap and the count. For example, with a count text 30 wide the name gets
    // 154 - 12 - 4 - 30 = 108.
    const QString title = titleMetrics.elidedText(text(), Qt::ElideRight,
                                                  available - gap - countMetrics.horizontalAdvance(countText));
    const int lineWidth = titleMetrics.horizontalAdvance(title) + gap + countMetrics.horizontalAdvance(countText);
    // The line sits 10 below a 56-high picture area that starts at 12, so it starts at 78, which
    // leaves 30 of the 108 for it.
    const int lineTop = pictureTop + 56 + 10;
    // Name and count are centred together as one line. x then steps past the drawn name and the
    // gap to place the count.
    int x = (width() - lineWidth) / 2;
    painter.setPen(colour);
    painter.setFont(titleFont);
    painter.drawText(QRect(x, lineTop, lineWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, title);
    x += titleMetrics.horizontalAdvance(title) + gap;
    painter.setFont(countFont);
    // One pixel beyond the count's advance keeps its last glyph inside the rect.
    painter.drawText(QRect(x, lineTop, countMetrics.horizontalAdvance(countText) + 1, titleMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, countText);
    if (hasFocus()) {
        // The keyboard's place, in the palette's highlight colour.
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.setBrush(Qt::NoBrush);
        // Inset by 3, so the 2-wide pen stays inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), 6, 6);
    }
}

void CategoryMenuEntry::mousePressEvent(QMouseEvent *event)
{
    // Only the left button acts; other buttons are ignored so they reach the parent. The press
    // emits clicked() itself, without the base class's pressed or down handling.
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    emit clicked();
}

void CategoryMenuEntry::mouseReleaseEvent(QMouseEvent *event)
{
    // The release is swallowed so the base class's release handling does not run after the press
    // has already clicked.
    event->accept();
}
