/*
 * Keeps a list of categories, each a hover area, a picture button and a name button held by
 * QPointer. On every pointer move over this view or over any widget a category brought, it tests
 * the point against each area and calls that category's enter or exit methods.
 */
#include "NVXBackGroundView.h"

#include "NVXAlbumNameButton.h"
#include "NVXCategoryPictureButton.h"

#include <QMouseEvent>

NVXBackGroundView::NVXBackGroundView(QWidget *parent) : QWidget(parent)
{
    setMouseTracking(true);
}

NVXBackGroundView::~NVXBackGroundView() = default;

void NVXBackGroundView::addCategory(QWidget *hoverArea, NVXCategoryPictureButton *pictureButton,
                                    NVXAlbumNameButton *nameButton)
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

void NVXBackGroundView::relayPointer(const QPoint &point)
{
    for (const Category &c : categories_) {
        // The point is mapped into the area's own coordinates. A deleted area counts as outside,
        // and deleted buttons are skipped.
        const bool inside = c.area && c.area->rect().contains(c.area->mapFrom(this, point));
        if (c.picture)
            inside ? c.picture->excuteWhenMouseEntered() : c.picture->excuteWhenMouseExisted();
        if (c.name)
            inside ? c.name->enteredBtn() : c.name->exitBtn();
    }
}

bool NVXBackGroundView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseMove) {
        auto *move = static_cast<QMouseEvent *>(event);
        // Moves over a watched widget arrive in that widget's coordinates, so the global position
        // is mapped back to this view first.
        relayPointer(mapFromGlobal(move->globalPosition().toPoint()));
    }
    // Passing on the base result lets the move still reach the widget it was meant for.
    return QWidget::eventFilter(watched, event);
}

void NVXBackGroundView::mouseMoveEvent(QMouseEvent *event)
{
    relayPointer(event->position().toPoint());
    QWidget::mouseMoveEvent(event);
}

void NVXBackGroundView::leaveEvent(QEvent *event)
{
    // A point above and left of the view puts every area inside the view outside, so each of those
    // categories is left.
    relayPointer(QPoint(-1, -1));
    QWidget::leaveEvent(event);
}
