#include "OverviewBackground.h"

#include "CategoryNameButton.h"
#include "CategoryPictureButton.h"

#include <QMouseEvent>

namespace {

// Maps `point` from `from`'s coordinates into `to`'s. Either may be an
// ancestor of the other, or neither (a view added from elsewhere): the
// window-relative path is used when one contains the other, the global one
// otherwise, so no mapping ever walks off the top of a widget hierarchy.
QPoint mapBetween(const QWidget *from, const QWidget *to, const QPoint &point)
{
    if (from == to)
        return point;
    if (to->isAncestorOf(from))
        return from->mapTo(to, point);
    if (from->isAncestorOf(to))
        return to->mapFrom(from, point);
    return to->mapFromGlobal(from->mapToGlobal(point));
}

} // namespace

OverviewBackground::OverviewBackground(QWidget *parent) : QWidget(parent)
{
    setMouseTracking(true);
}

OverviewBackground::~OverviewBackground() = default;

void OverviewBackground::addCategory(QWidget *hoverArea, CategoryPictureButton *pictureButton,
                                    CategoryNameButton *nameButton)
{
    categories_.append({hoverArea, pictureButton, nameButton});
    // Pointer moves over the category's own widgets reach the relay too.
    for (QWidget *w : {hoverArea, static_cast<QWidget *>(pictureButton), static_cast<QWidget *>(nameButton)}) {
        if (w) {
            w->setMouseTracking(true);
            w->installEventFilter(this);
        }
    }
}

void OverviewBackground::relayPointer(const QPoint &point)
{
    for (const Category &c : categories_) {
        const bool inside = c.area && c.area->rect().contains(mapBetween(this, c.area, point));
        if (c.picture)
            inside ? c.picture->excuteWhenMouseEntered() : c.picture->excuteWhenMouseExisted();
        if (c.name)
            inside ? c.name->enteredBtn() : c.name->exitBtn();
    }
}

bool OverviewBackground::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseMove) {
        // The watched views are the categories' own widgets, below this
        // one: their positions are mapped up into this view.
        auto *widget = static_cast<QWidget *>(watched);
        auto *move = static_cast<QMouseEvent *>(event);
        relayPointer(mapBetween(widget, this, move->position().toPoint()));
    }
    return QWidget::eventFilter(watched, event);
}

void OverviewBackground::mouseMoveEvent(QMouseEvent *event)
{
    relayPointer(event->position().toPoint());
    QWidget::mouseMoveEvent(event);
}

void OverviewBackground::leaveEvent(QEvent *event)
{
    relayPointer(QPoint(-1, -1));
    QWidget::leaveEvent(event);
}
