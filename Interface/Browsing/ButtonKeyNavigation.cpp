/*
 * Filters the events of each button added to it. Arrow keys move the focus along the list to the
 * next usable button, and Enter and Return click the focused one. With oneTabStop, the focus
 * policies are rewritten so that only the stop takes Tab. The stop follows FocusIn and is chosen
 * again when a button's enabled state changes. Buttons are held by QPointer, so deleted ones drop
 * out of buttons() without being removed.
 */
#include "ButtonKeyNavigation.h"

#include <QAbstractButton>
#include <QKeyEvent>

ButtonKeyNavigation::ButtonKeyNavigation(Qt::Orientation orientation, bool oneTabStop, QObject *parent)
    : QObject(parent), orientation_(orientation), oneTabStop_(oneTabStop)
{
}

void ButtonKeyNavigation::addButton(QAbstractButton *button)
{
    if (!button)
        return;
    buttons_.append(button);
    button->installEventFilter(this);
    // Without oneTabStop, every button is its own Tab stop. With it, the first button added
    // becomes the stop unless one is already set, and applyTabStop then sets the policy of every
    // button.
    if (!oneTabStop_)
        button->setFocusPolicy(Qt::TabFocus);
    else if (!stop_)
        stop_ = button;
    applyTabStop();
}

QList<QAbstractButton *> ButtonKeyNavigation::buttons() const
{
    // Deleted buttons are skipped here, so the indexes used by the arrow walk refer to live
    // buttons only.
    QList<QAbstractButton *> out;
    for (const QPointer<QAbstractButton> &b : buttons_)
        if (b)
            out.append(b);
    return out;
}

void ButtonKeyNavigation::setTabStop(QAbstractButton *button)
{
    stop_ = button;
    applyTabStop();
}

bool ButtonKeyNavigation::usable(const QAbstractButton *button) const
{
    return button && button->isEnabled() && !button->isHidden();
}

void ButtonKeyNavigation::applyTabStop()
{
    if (!oneTabStop_)
        return;
    // A stop that is deleted, disabled or hidden passes to the first usable button in the order
    // added. When none is usable, the old stop stays.
    if (!usable(stop_)) {
        for (QAbstractButton *b : buttons())
            if (usable(b)) {
                stop_ = b;
                break;
            }
    }
    for (QAbstractButton *b : buttons())
        b->setFocusPolicy(b == stop_ ? Qt::TabFocus : Qt::NoFocus);
}

bool ButtonKeyNavigation::eventFilter(QObject *watched, QEvent *event)
{
    auto *button = qobject_cast<QAbstractButton *>(watched);
    if (!button)
        return false;
    // Focus that arrives by any means makes that button the stop, so a later Tab lands on the last
    // focused button.
    if (event->type() == QEvent::FocusIn && oneTabStop_ && stop_ != button) {
        stop_ = button;
        applyTabStop();
    } else if (event->type() == QEvent::EnabledChange && oneTabStop_) {
        applyTabStop();
    } else if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Keypad Enter and the keypad arrows carry KeypadModifier. Masking it lets them act like
        // the main keys, while Ctrl or Shift with a key passes through untouched.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (mods != Qt::NoModifier)
            return false;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            button->click();
            return true;
        }
        const bool row = orientation_ == Qt::Horizontal;
        int step = 0;
        if (key->key() == (row ? Qt::Key_Left : Qt::Key_Up))
            step = -1;
        else if (key->key() == (row ? Qt::Key_Right : Qt::Key_Down))
            step = 1;
        if (step == 0)
            return false;
        const QList<QAbstractButton *> all = buttons();
        // Walks from the focused button in the step direction, skipping disabled or hidden
        // buttons. For example, with A, B (disabled) and C and the focus on A, Right lands on C.
        for (int i = int(all.indexOf(button)) + step; i >= 0 && i < all.size(); i += step) {
            if (usable(all.at(i))) {
                // The stop moves before setFocus, so the FocusIn that follows finds stop_ already
                // equal and does not apply the policies again.
                if (oneTabStop_)
                    setTabStop(all.at(i));
                all.at(i)->setFocus(Qt::OtherFocusReason);
                break;
            }
        }
        return true; // at the ends the focus stays
    }
    return false;
}
