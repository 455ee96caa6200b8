/*
 * Fills in the names and descriptions a screen reader reads for widgets and dialog buttons. The
 * two set overloads write both texts directly. The nameButtons overloads walk a button box or a
 * message box, turn each button's role into a kind with kindOf, and hand it to nameButton.
 * nameButton fills only what is still empty, so texts set earlier by hand survive. A message box
 * with exactly one button treats that button as closing the box, whatever its role.
 */
#include "AccessibleNames.h"

#include "Localization.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QWidget>

namespace {

enum class Kind { Confirms, Closes, Cancels, Other };

void nameButton(QAbstractButton *button, Kind kind)
{
    // The name is the visible title with every '&' mnemonic mark removed, so "&Save" is read as
    // "Save".
    if (button->accessibleName().isEmpty())
        button->setAccessibleName(button->text().remove(QLatin1Char('&')));
    // An existing description is kept. A button of kind Other also leaves an empty description
    // empty.
    if (!button->accessibleDescription().isEmpty())
        return;
    switch (kind) {
    case Kind::Confirms: button->setAccessibleDescription(Localization::text("Access_Button_Confirm")); break;
    case Kind::Closes: button->setAccessibleDescription(Localization::text("Access_Button_Close")); break;
    case Kind::Cancels: button->setAccessibleDescription(Localization::text("Access_Button_Cancel")); break;
    case Kind::Other: break;
    }
}

Kind kindOf(QDialogButtonBox::ButtonRole role, bool isClose)
{
    switch (role) {
    case QDialogButtonBox::AcceptRole:
    case QDialogButtonBox::YesRole:
    case QDialogButtonBox::ApplyRole: return Kind::Confirms;
    case QDialogButtonBox::RejectRole:
    // Reject and No roles read as closing only when the box's standard button is Close; otherwise
    // they read as cancelling.
    case QDialogButtonBox::NoRole: return isClose ? Kind::Closes : Kind::Cancels;
    default: return Kind::Other;
    }
}

} // namespace

void AccessibleNames::set(QWidget *widget, const char *nameId, const char *descriptionId)
{
    set(widget, Localization::text(nameId), Localization::text(descriptionId));
}

void AccessibleNames::set(QWidget *widget, const QString &name, const QString &description)
{
    widget->setAccessibleName(name);
    widget->setAccessibleDescription(description);
}

void AccessibleNames::nameButtons(QDialogButtonBox *box)
{
    for (QAbstractButton *button : box->buttons())
        nameButton(button, kindOf(box->buttonRole(button), box->standardButton(button) == QDialogButtonBox::Close));
}

void AccessibleNames::nameButtons(QMessageBox *box)
{
    // A message box with a single button only tells something: the button
    // closes it.
    const QList<QAbstractButton *> buttons = box->buttons();
    for (QAbstractButton *button : buttons) {
        // The message box's role is cast by value to the button box's role enum, so the same
        // kindOf serves both kinds of box.
        const auto role = QDialogButtonBox::ButtonRole(box->buttonRole(button));
        nameButton(button, buttons.size() == 1 ? Kind::Closes : kindOf(role, false));
    }
}
