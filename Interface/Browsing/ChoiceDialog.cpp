/*
 * Provides the shared base of the browsing choice dialogs: each is window-modal, deleted on close,
 * titled with the product name and centred on its first show. makeButtons() builds the OK/Cancel
 * row, routing OK to the subclass's confirm() and Cancel to reject(). showNotice() opens an
 * information box without blocking and reports the message key through noticeShown().
 */
#include "ChoiceDialog.h"

#include "AccessibleNames.h"
#include "Localization.h"
#include "ProductInfo.h"

#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

ChoiceDialog::ChoiceDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(ProductInfo::singleton().getProductTitle());
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
}

QMessageBox *ChoiceDialog::notice() const
{
    // Only a direct child box is found, so a notice opened over the parent is not returned here.
    return findChild<QMessageBox *>(QString(), Qt::FindDirectChildrenOnly);
}

QDialogButtonBox *ChoiceDialog::makeButtons()
{
    auto *buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(Localization::text("MSG_COM_Confirm_OK"), QDialogButtonBox::AcceptRole);
    cancel_ = buttons->addButton(Localization::text("MSG_COM_Confirm_Cancel"), QDialogButtonBox::RejectRole);
    ok_->setDefault(true);
    AccessibleNames::nameButtons(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { confirm(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    return buttons;
}

void ChoiceDialog::showNotice(const char *titleKey, const char *messageKey, bool overParent)
{
    // Parenting to the parent lets the notice outlive this dialog, which deletes itself on close.
    QWidget *parent = overParent ? parentWidget() : this;
    auto *box = new QMessageBox(QMessageBox::Information, Localization::text(titleKey),
                                Localization::text(messageKey), QMessageBox::NoButton, parent);
    box->addButton(Localization::text("MSG_COM_Confirm_OK"), QMessageBox::AcceptRole);
    AccessibleNames::nameButtons(box);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    emit noticeShown(QString::fromLatin1(messageKey));
}

void ChoiceDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // centred_ limits the move to the first show; later shows keep wherever the dialog was moved.
    if (centred_)
        return;
    centred_ = true;
    const QWidget *anchor = parentWidget() ? parentWidget()->window() : nullptr;
    // Uses the parent window's frame, else the screen's free area; with neither, the rectangle is
    // invalid and the dialog stays put.
    const QRect area = anchor ? anchor->frameGeometry() : (screen() ? screen()->availableGeometry() : QRect());
    if (area.isValid())
        move(area.center() - rect().center());
}
