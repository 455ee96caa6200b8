/*
 * Draws a highlight ring as a sibling widget laid over a target widget. attach makes at most one
 * ring per target, found again later through a dynamic property on the target. The ring filters
 * the target's events and calls follow to reposition and show itself, or hides, as focus,
 * visibility and geometry change. The ring is deleted once its target is destroyed.
 */
#include "FocusRing.h"

#include <QEvent>
#include <QPainter>

namespace {
const char kRingProperty[] = "snapvaleFocusRing";
}

FocusRing::FocusRing(QWidget *target, int outset, qreal radius)
    : QWidget(target->parentWidget()), target_(target), outset_(outset), radius_(radius)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
    target->installEventFilter(this);
    // The property lets of() find the ring; it is stored as a QObject pointer so that qobject_cast
    // can check it.
    target->setProperty(kRingProperty, QVariant::fromValue(static_cast<QObject *>(this)));
    // The ring goes with its widget.
    connect(target, &QObject::destroyed, this, &QObject::deleteLater);
    // A target that already has focus gets its ring at once, since no FocusIn event will come for
    // it.
    if (target->hasFocus() && target->isVisible())
        follow();
}

FocusRing *FocusRing::attach(QWidget *target, int outset, qreal radius)
{
    if (!target)
        return nullptr;
    if (FocusRing *ring = of(target))
        return ring;
    return new FocusRing(target, outset, radius);
}

FocusRing *FocusRing::of(const QWidget *target)
{
    return target ? qobject_cast<FocusRing *>(target->property(kRingProperty).value<QObject *>()) : nullptr;
}

QColor FocusRing::colour() const
{
    return (target_ ? target_->palette() : palette()).color(QPalette::Active, QPalette::Highlight);
}

void FocusRing::follow()
{
    if (!target_ || !target_->hasFocus() || !target_->isVisible()) {
        hide();
        return;
    }
    // A reparented target takes its ring along, so the ring stays a sibling.
    if (parentWidget() != target_->parentWidget())
        setParent(target_->parentWidget());
    // With outset 3, a target at (10, 10) sized 40 by 20 gets a ring at (7, 7) sized 46 by 26.
    setGeometry(target_->geometry().adjusted(-outset_, -outset_, outset_, outset_));
    show();
    // raise keeps the ring above the target and any sibling raised since.
    raise();
    update();
}

bool FocusRing::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == target_) {
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::ParentChange:
        case QEvent::EnabledChange:
            follow();
            break;
        case QEvent::FocusOut:
        case QEvent::Hide:
            hide();
            break;
        default:
            break;
        }
    }
    // No event is consumed; the target still receives all of them.
    return QWidget::eventFilter(watched, event);
}

void FocusRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour(), kWidth));
    painter.setBrush(Qt::NoBrush);
    // The pen is centred on the path, so insetting by half the width keeps the whole 2-pixel line
    // inside the widget.
    const qreal half = kWidth / 2;
    painter.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), radius_, radius_);
}
