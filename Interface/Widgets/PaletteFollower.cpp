/*
 * Keeps chosen palette roles of a widget computed from the palette it inherits. follow finds or
 * makes the single follower of a widget, stored as a direct child, records or replaces the
 * derivation for a role, and applies it at once. The follower's event filter then reapplies on
 * palette, application-palette and parent changes. apply builds a palette holding only the derived
 * roles and sets it only when something is out of date.
 */
#include "PaletteFollower.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <algorithm>

PaletteFollower::PaletteFollower(QWidget *widget) : QObject(widget), widget_(widget)
{
    widget->installEventFilter(this);
}

void PaletteFollower::follow(QWidget *widget, QPalette::ColorRole role, Derivation derive)
{
    // The search covers direct children only, so a follower belonging to a child widget is not
    // mistaken for this widget's own.
    auto *follower = widget->findChild<PaletteFollower *>(QString(), Qt::FindDirectChildrenOnly);
    if (!follower)
        follower = new PaletteFollower(widget);
    auto known = std::find_if(follower->roles_.begin(), follower->roles_.end(),
                              [role](const auto &entry) { return entry.first == role; });
    if (known != follower->roles_.end())
        known->second = std::move(derive);
    else
        follower->roles_.emplace_back(role, std::move(derive));
    follower->apply();
}

void PaletteFollower::follow(QWidget *widget, QPalette::ColorRole role, QPalette::ColorRole from)
{
    follow(widget, role, [from](const QPalette &p) { return p.color(from); });
}

QPalette PaletteFollower::inheritedPalette(const QWidget *widget)
{
    // Windows and widgets without a parent inherit the application's palette for their class.
    if (!widget->isWindow() && widget->parentWidget())
        return widget->parentWidget()->palette();
    return QApplication::palette(widget);
}

bool PaletteFollower::eventFilter(QObject *watched, QEvent *event)
{
    // applying_ skips the PaletteChange sent by apply's own setPalette, which would otherwise
    // start another apply.
    if (watched == widget_ && !applying_ &&
        (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange ||
         event->type() == QEvent::ParentChange))
        apply();
    return QObject::eventFilter(watched, event);
}

// Sets the derived roles (in every colour group) when one differs from
// what the widget has; only those roles are set on the widget.
void PaletteFollower::apply()
{
    const QPalette inherited = inheritedPalette(widget_);
    const QPalette current = widget_->palette();
    QPalette wanted;
    // The resolve mask starts empty and each setColor marks only its own role, so the widget goes
    // on inheriting every other role.
    wanted.setResolveMask(0);
    bool differs = false;
    for (const auto &[role, derive] : roles_) {
        for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            // Each colour group is derived separately, so a derivation that reads Highlight sees
            // the active, inactive and disabled highlights in turn.
            QPalette groupPalette = inherited;
            groupPalette.setCurrentColorGroup(group);
            const QColor colour = derive(groupPalette);
            wanted.setColor(group, role, colour);
            if (current.color(group, role) != colour)
                differs = true;
        }
    }
    // Nothing is set only when every colour already matches and every derived role is already the
    // widget's own. A colour that matches only through inheritance is still set, which fixes it on
    // the widget.
    if (!differs && (current.resolveMask() & wanted.resolveMask()) == wanted.resolveMask())
        return;
    applying_ = true;
    widget_->setPalette(wanted);
    applying_ = false;
}
