#pragma once

#include <QString>

class QDialogButtonBox;
class QMessageBox;
class QWidget;

// The names and descriptions an assistive tool (a screen reader) reads for
// the controls of the interface, from the localization table.
class AccessibleNames {
public:
    AccessibleNames() = delete;

    // Sets the accessible name and description of `widget` to the texts of
    // the two localization ids.
    static void set(QWidget *widget, const char *nameId, const char *descriptionId);
    // The same with texts already made.
    static void set(QWidget *widget, const QString &name, const QString &description);

    // Names every button of the box that has no name of its own by its
    // title (without the mnemonic mark) and describes it by its role: one
    // that confirms, one that closes the window, one that cancels. A button
    // of another role keeps what was set on it.
    static void nameButtons(QDialogButtonBox *box);
    static void nameButtons(QMessageBox *box);
};
