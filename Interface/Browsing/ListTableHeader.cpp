/*
 * Takes over most of QHeaderView's behaviour: it paints its own band and titles, sorts on its own
 * clicks, and floats a select-all box over the first section. The box reports the user's clicks as
 * checkAll or unCheckAll, while changeAllCheckBoxStatus sets it silently. placeBox re-centres the
 * box whenever the sections or the header change size.
 */
#include "ListTableHeader.h"

#include "AccessibleNames.h"
#include "Artwork.h"
#include "InterfaceStyle.h"
#include "Localization.h"

#include <QCheckBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

ListTableHeader::ListTableHeader(QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent), box_(new QCheckBox(this))
{
    // Not clickable for the base class, because sorting is done by the mouse handlers below.
    setSectionsClickable(false);
    setSectionsMovable(false);
    setSectionResizeMode(QHeaderView::Fixed);
    setHighlightSections(false);
    setSortIndicatorShown(false);
    setSortIndicator(-1, Qt::AscendingOrder);
    setFixedHeight(24);
    setFont(InterfaceStyle::font(12));
    box_->setFocusPolicy(Qt::TabFocus);
    box_->setToolTip(Localization::text("NVXBrowser_Select_All"));
    AccessibleNames::set(box_, "NVXBrowser_Select_All", "NVXBrowser_Access_Select_All_Tip");
    box_->resize(box_->sizeHint());
    // clicked comes only from the user, so setting the box in code emits neither signal.
    connect(box_, &QCheckBox::clicked, this, [this](bool checked) { checked ? emit checkAll() : emit unCheckAll(); });
    connect(this, &QHeaderView::sectionResized, this, [this] { placeBox(); });
    connect(this, &QHeaderView::geometriesChanged, this, [this] { placeBox(); });
}

void ListTableHeader::changeAllCheckBoxStatus(bool checked)
{
    const QSignalBlocker blocker(box_);
    box_->setChecked(checked);
}

void ListTableHeader::placeBox()
{
    const QSize box = box_->sizeHint();
    // A viewport position, so the box follows the first section when the header scrolls.
    const int left = sectionViewportPosition(0);
    const int width = sectionSize(0);
    // A 44-pixel section and a 20-pixel box put the box 12 pixels from the section's left.
    box_->setGeometry(left + (width - box.width()) / 2, (height() - box.height()) / 2, box.width(), box.height());
    box_->setVisible(count() > 0 && width >= box.width());
}

void ListTableHeader::resizeEvent(QResizeEvent *event)
{
    QHeaderView::resizeEvent(event);
    // A new height changes the vertical centre, so the box is placed again.
    placeBox();
}

void ListTableHeader::paintEvent(QPaintEvent *event)
{
    {
        // The painter has its own scope so it ends before the base class paints on the same
        // viewport.
        QPainter painter(viewport());
        const QString name = pressed_ ? QStringLiteral("tvtitle_bg2") : QStringLiteral("tvtitle_bg");
        const QSize tile = Artwork::naturalSize(name);
        // The drawn band is made for a light theme.
        if (InterfaceStyle::isDark(palette())) {
            InterfaceStyle::fillBand(painter, viewport()->rect(), palette(), pressed_);
        } else if (!tile.isEmpty()) {
            const QPixmap picture = Artwork::pixmap(name, QSize(tile.width(), height()), devicePixelRatioF());
            // The tile is drawn at its own width and the header's height, repeated across the
            // viewport.
            for (int x = 0; x < viewport()->width(); x += tile.width())
                painter.drawPixmap(x, 0, picture);
        }
    }
    QHeaderView::paintEvent(event);
}

void ListTableHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    const QString title = model() ? model()->headerData(logicalIndex, Qt::Horizontal).toString().trimmed() : QString();
    if (title.isEmpty())
        return;
    painter->save();
    const bool sorted = logicalIndex == sortIndicatorSection() && isSortable(logicalIndex);
    constexpr int kArrow = 8;
    // A sorted section gives up 16 pixels on the right, 8 for the arrow and 8 of margin.
    const QRect text = rect.adjusted(4, 0, sorted ? -(8 + kArrow) : -4, 0);
    painter->setFont(font());
    painter->setPen(InterfaceStyle::textColour(palette()));
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                      painter->fontMetrics().elidedText(title, Qt::ElideRight, text.width()));
    if (sorted) {
        // A small triangle: up for ascending, down for descending.
        const QPointF centre(rect.right() - 4 - kArrow / 2.0, rect.center().y() + 0.5);
        const qreal half = kArrow / 2.0, rise = kArrow / 3.0;
        // Ascending makes dir -1: the base corners sit below the centre and the tip above it, so
        // the arrow points up.
        const qreal dir = sortIndicatorOrder() == Qt::AscendingOrder ? -1 : 1;
        QPainterPath arrow;
        arrow.moveTo(centre.x() - half, centre.y() - dir * rise);
        arrow.lineTo(centre.x() + half, centre.y() - dir * rise);
        arrow.lineTo(centre.x(), centre.y() + dir * rise);
        arrow.closeSubpath();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->fillPath(arrow, InterfaceStyle::titleColour(palette()));
    }
    painter->restore();
}

void ListTableHeader::mousePressEvent(QMouseEvent *event)
{
    // A press darkens the band; no selecting, moving or resizing.
    pressed_ = true;
    // Only a left press records a section; the base class is not called, so it neither selects nor
    // resizes.
    pressedSection_ = event->button() == Qt::LeftButton ? logicalIndexAt(event->position().toPoint()) : -1;
    viewport()->update();
    event->accept();
}

void ListTableHeader::mouseReleaseEvent(QMouseEvent *event)
{
    pressed_ = false;
    viewport()->update();
    event->accept();
    // A click (press and release on one section) on a sortable section
    // sorts by it; on the section sorted by, the order turns round.
    const int section = logicalIndexAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || section != pressedSection_ || !isSortable(section))
        return;
    pressedSection_ = -1;
    // A section sorted ascending turns descending, and any other click, including one on a
    // descending section, sorts ascending.
    const Qt::SortOrder order = section == sortIndicatorSection() && sortIndicatorOrder() == Qt::AscendingOrder
                                    ? Qt::DescendingOrder
                                    : Qt::AscendingOrder;
    setSortIndicator(section, order);
}

void ListTableHeader::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second click of a double click is a click of its own.
    mousePressEvent(event);
}

void ListTableHeader::mouseMoveEvent(QMouseEvent *event)
{
    // Accepted without calling the base class, so dragging neither moves nor resizes sections.
    event->accept();
}
