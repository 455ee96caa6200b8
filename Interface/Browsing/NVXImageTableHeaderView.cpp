/*
 * Draws the list table's header: a tiled background band that changes image while pressed,
 * left-aligned elided titles, and a select-all check box laid over the first section as a child
 * widget. User clicks on the box become checkAll or unCheckAll, while changeAllCheckBoxStatus sets
 * it silently from outside. placeBox recomputes the box's geometry after header resizes, section
 * resizes and geometry changes. Mouse presses, releases and moves never reach the base header, so
 * it never sorts, selects or resizes sections; they only flip pressed_, which picks the band
 * image.
 */
#include "NVXImageTableHeaderView.h"

#include "Artwork.h"
#include "InterfaceStyle.h"

#include <QCheckBox>
#include <QMouseEvent>
#include <QPainter>

NVXImageTableHeaderView::NVXImageTableHeaderView(QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent), box_(new QCheckBox(this))
{
    setSectionsClickable(false);
    setSectionsMovable(false);
    setSectionResizeMode(QHeaderView::Fixed);
    setHighlightSections(false);
    setSortIndicatorShown(false);
    setFixedHeight(24);
    setFont(InterfaceStyle::font(12));
    box_->setFocusPolicy(Qt::TabFocus);
    box_->setToolTip(QStringLiteral("Select all"));
    box_->resize(box_->sizeHint());
    // Only clicked is used, which fires on user clicks and not on setChecked, so changes made in
    // code never emit checkAll or unCheckAll.
    connect(box_, &QCheckBox::clicked, this, [this](bool checked) { checked ? emit checkAll() : emit unCheckAll(); });
    connect(this, &QHeaderView::sectionResized, this, [this] { placeBox(); });
    connect(this, &QHeaderView::geometriesChanged, this, [this] { placeBox(); });
}

void NVXImageTableHeaderView::changeAllCheckBoxStatus(bool checked)
{
    // Every signal of the box is blocked while its state is set, then unblocked when the blocker
    // goes out of scope.
    const QSignalBlocker blocker(box_);
    box_->setChecked(checked);
}

void NVXImageTableHeaderView::placeBox()
{
    const QSize box = box_->sizeHint();
    const int left = sectionViewportPosition(0);
    const int width = sectionSize(0);
    // Centres the box in section 0: a 36-pixel section and a 16-pixel box put it 10 pixels in from
    // the section's left edge, vertically centred in the 24-pixel header.
    box_->setGeometry(left + (width - box.width()) / 2, (height() - box.height()) / 2, box.width(), box.height());
    // Hidden when there are no sections or the first section is narrower than the box.
    box_->setVisible(count() > 0 && width >= box.width());
}

void NVXImageTableHeaderView::resizeEvent(QResizeEvent *event)
{
    QHeaderView::resizeEvent(event);
    placeBox();
}

bool NVXImageTableHeaderView::viewportEvent(QEvent *event)
{
    return QHeaderView::viewportEvent(event);
}

void NVXImageTableHeaderView::paintEvent(QPaintEvent *event)
{
    {
        // The painter lives in its own scope, so it is destroyed before the base class opens its
        // painter on the same viewport.
        QPainter painter(viewport());
        const QString name = pressed_ ? QStringLiteral("tvtitle_bg2") : QStringLiteral("tvtitle_bg");
        const QSize tile = Artwork::naturalSize(name);
        if (!tile.isEmpty()) {
            const QPixmap picture = Artwork::pixmap(name, QSize(tile.width(), height()), devicePixelRatioF());
            // Tiles the image at its natural width across the viewport, scaled to the header's
            // height; an image with no size leaves the band unpainted.
            for (int x = 0; x < viewport()->width(); x += tile.width())
                painter.drawPixmap(x, 0, picture);
        }
    }
    QHeaderView::paintEvent(event);
}

void NVXImageTableHeaderView::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    // An empty or blank title draws nothing, so the section shows only the band.
    const QString title = model() ? model()->headerData(logicalIndex, Qt::Horizontal).toString().trimmed() : QString();
    if (title.isEmpty())
        return;
    painter->save();
    painter->setFont(font());
    painter->setPen(InterfaceStyle::textColour());
    painter->drawText(rect.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter,
                      painter->fontMetrics().elidedText(title, Qt::ElideRight, rect.width() - 8));
    painter->restore();
}

void NVXImageTableHeaderView::mousePressEvent(QMouseEvent *event)
{
    // A press only darkens the band: no sorting, selecting or resizing.
    pressed_ = true;
    viewport()->update();
    event->accept();
}

void NVXImageTableHeaderView::mouseReleaseEvent(QMouseEvent *event)
{
    pressed_ = false;
    viewport()->update();
    event->accept();
}

void NVXImageTableHeaderView::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
}
