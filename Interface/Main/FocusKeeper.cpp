#include "FocusKeeper.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

FocusKeeper::FocusKeeper(QWidget *window) : QObject(window), window_(window)
{
    window->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { focusChanged(now); });
}

void FocusKeeper::focusChanged(QWidget *now)
{
    // Only widgets of this window count; dialogs are windows of their own.
    if (!now || !window_ || now->window() != window_ || now == remembered_)
        return;
    if (remembered_)
        remembered_->removeEventFilter(this);
    remembered_ = now;
    remembered_->installEventFilter(this);
}

bool FocusKeeper::usable(const QWidget *widget) const
{
    return widget && widget->window() == window_ && widget->isVisible() && widget->isEnabled() &&
           widget->focusPolicy() != Qt::NoFocus;
}

void FocusKeeper::restore()
{
    if (!window_)
        return;
    if (const QWidget *focus = window_->focusWidget(); focus && focus->isVisible() && focus->isEnabled())
        return; // the focus is where the person or the program put it
    QWidget *target = usable(remembered_) ? remembered_.data() : nullptr;
    if (!target && fallback_) {
        QWidget *fallback = fallback_();
        target = usable(fallback) ? fallback : nullptr;
    }
    if (target)
        target->setFocus(Qt::OtherFocusReason);
}

bool FocusKeeper::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window_ && event->type() == QEvent::WindowActivate) {
        restore();
    } else if (watched == remembered_ && event->type() == QEvent::EnabledChange && remembered_->isEnabled()) {
        // After the whole part is enabled again (the change reaches each
        // child in turn).
        QTimer::singleShot(0, this, [this] { restore(); });
    }
    return QObject::eventFilter(watched, event);
}
