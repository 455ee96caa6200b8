#pragma once

#include "DeviceBoundWindow.h"

#include <QDialog>

class QDialogButtonBox;
class QMessageBox;
class QPushButton;

// What the small choice dialogs of the browsing views share: the product
// title, deletion on close, centring on the parent when shown, Escape and
// Cancel closing without an answer, closing the same way when the device
// leaves, and notices shown window-modally with open() (never exec()).
class ChoiceDialog : public QDialog, public DeviceBoundWindow {
    Q_OBJECT
public:
    explicit ChoiceDialog(QWidget *parent = nullptr);

    // The device left: closes without an answer.
    void deviceHasLeft() override { reject(); }

    QPushButton *okButton() const { return ok_; }
    QPushButton *cancelButton() const { return cancel_; }
    // The notice on screen, if any.
    QMessageBox *notice() const;

signals:
    // A notice with the text of `messageKey` was shown.
    void noticeShown(const QString &messageKey);

protected:
    // The OK / Cancel row; OK calls confirm(), Cancel rejects.
    QDialogButtonBox *makeButtons();
    // OK was pressed: check the choice, answer and accept(), or show why not.
    virtual void confirm() = 0;
    // A notice titled with `titleKey`, over this dialog or, for a dialog
    // that closes right after, over its parent (or on its own).
    void showNotice(const char *titleKey, const char *messageKey, bool overParent = false);
    void showEvent(QShowEvent *event) override;

private:
    QPushButton *ok_ = nullptr;
    QPushButton *cancel_ = nullptr;
    bool centred_ = false;
};
