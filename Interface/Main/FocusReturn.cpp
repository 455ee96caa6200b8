#include "FocusReturn.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

namespace {

bool canTakeFocus(const QWidget *w)
{
    return w && w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus;
}

} // namespace

FocusReturn::FocusReturn(QWidget *opened, QWidget *returnTo, QWidget *fallback)
    // Lives no longer than the window the focus goes back to.
    : QObject(returnTo ? returnTo->window() : fallback ? fallback->window() : nullptr), returnTo_(returnTo),
      fallback_(fallback)
{
    follow(opened);
}

void FocusReturn::follow(QWidget *opened)
{
    opened_ = opened;
    pending_ = false;
    opened->installEventFilter(this);
    connect(opened, &QObject::destroyed, this, &FocusReturn::closed);
}

FocusReturn *FocusReturn::watch(QWidget *opened, QWidget *fallback)
{
    return watch(opened, QApplication::focusWidget(), fallback);
}

FocusReturn *FocusReturn::watch(QWidget *opened, QWidget *returnTo, QWidget *fallback)
{
    if (!opened)
        return nullptr;
    // A widget inside the opened window is no place to return to.
    if (returnTo && (returnTo == opened || opened->isAncestorOf(returnTo)))
        returnTo = nullptr;
    return new FocusReturn(opened, returnTo, fallback);
}

bool FocusReturn::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == opened_ && event->type() == QEvent::Hide)
        closed();
    return QObject::eventFilter(watched, event);
}

void FocusReturn::closed()
{
    if (pending_)
        return;
    pending_ = true;
    if (opened_) {
        opened_->removeEventFilter(this);
        disconnect(opened_, nullptr, this, nullptr);
    }
    // After the closing (and whatever the closing starts) has run.
    QTimer::singleShot(0, this, &FocusReturn::giveBack);
}

void FocusReturn::giveBack()
{
    QWidget *target = canTakeFocus(returnTo_) ? returnTo_.data() : canTakeFocus(fallback_) ? fallback_.data() : nullptr;
    // Another modal window came up meanwhile: return when that one closes.
    QWidget *modal = QApplication::activeModalWidget();
    if (target && modal && modal->isVisible() && modal != opened_ && modal != target->window() &&
        !modal->isAncestorOf(target)) {
        follow(modal);
        return;
    }
    if (target) {
        if (QWidget *w = target->window(); w && !w->isActiveWindow())
            w->activateWindow();
        target->setFocus(Qt::OtherFocusReason);
    }
    emit returned(target);
    deleteLater();
}
