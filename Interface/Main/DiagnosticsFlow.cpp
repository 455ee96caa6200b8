/*
 * Runs the diagnostics flow through windows opened one after another. start() opens the dialog
 * with the options that options_ gives. The dialog's packRequested hands the chosen options to
 * pack(), which opens a wait window through openFeedback_. That window's finished signal reaches
 * packed(), which reveals the archive and shows a closing message. dialog_ and waitWindow_ are
 * guarded pointers, so isRunning() turns false once both windows are gone or handed on. message_
 * keeps the last closing message so that the next start can close it.
 */
#include "DiagnosticsFlow.h"

#include "AccessibleNames.h"
#include "FeedbackWindow.h"
#include "Localization.h"
#include "DeviceDetails.h"
#include "FileReveal.h"
#include "DeviceRegistry.h"
#include "LogManager.h"
#include "DiagnosticsDialog.h"
#include "DiagnosticsWaitWindow.h"
#include "DeviceWorkFolder.h"
#include "ProductInfo.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QWidget>

// The flow is a child of the main window and is deleted with it. options_ starts as defaultOptions
// and reveal_ as FileReveal::reveal; the setters can replace both before start().
DiagnosticsFlow::DiagnosticsFlow(QWidget *window, std::function<void(FeedbackWindow *)> openFeedback)
    : QObject(window), window_(window), openFeedback_(std::move(openFeedback)), options_(&defaultOptions),
      reveal_([](const QString &path) { FileReveal::reveal(path); })
{
}

DiagnosticsPackage::Options DiagnosticsFlow::defaultOptions()
{
    // What the report says of each device is copied here, on the UI thread:
    // the worker never reads a device record, and a device that leaves
    // while the package is made takes nothing away from it.
    DiagnosticsPackage::Options options;
    // A null record, or one without device details, is skipped, so the options list only devices
    // whose details can be read.
    for (const DeviceRecordPtr &record : DeviceRegistry::singleton().allConnectedRecords()) {
        const DeviceDetails *d = record ? record->deviceInfo() : nullptr;
        if (!d)
            continue;
        DiagnosticsPackage::Device device;
        device.deviceName = d->deviceName();
        device.serialNumber = d->serialNumber();
        device.serialNumberForHashing = d->serialNumberForHashing();
        device.family = d->familyName();
        device.iosVersion = d->productVersion();
        device.airSync = d->airSync();
        device.jailbroken = d->isJailbreak();
        // Only a device this process has taken owns its folder's contents.
        if (DeviceWorkFolder *folder = record->workFolder(); folder && folder->isTaken())
            device.workFolder = folder->sessionFolderPath();
        options.devices.append(device);
    }
    return options;
}

void DiagnosticsFlow::start()
{
    // A start while the dialog or the wait window is still open is ignored, so this flow runs at
    // most one packing at a time.
    if (isRunning())
        return;
    if (message_)
        message_->close();
    // The options are read again at each start, so the dialog lists the devices connected at that
    // moment, not those of an earlier run.
    auto *dialog = new DiagnosticsDialog(options_(), window_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &DiagnosticsDialog::packRequested, this,
            [this](const DiagnosticsPackage::Options &options) { pack(options); });
    dialog_ = dialog;
    dialog->open();
}

void DiagnosticsFlow::pack(const DiagnosticsPackage::Options &options)
{
    // The dialog hands over here, so from now on isRunning() rests on waitWindow_ alone.
    dialog_ = nullptr;
    auto *wait = new DiagnosticsWaitWindow(options, window_);
    waitWindow_ = wait;
    connect(wait, &QDialog::finished, this, [this](int code) { packed(code); });
    openFeedback_(wait);
}

void DiagnosticsFlow::packed(int code)
{
    // Taking waitWindow_ and clearing it first makes a second finished call return at once. A wait
    // window already deleted, whose QPointer is null, also ends here with no message and no
    // signal.
    DiagnosticsWaitWindow *wait = waitWindow_;
    waitWindow_ = nullptr;
    if (!wait)
        return;
    const DiagnosticsPackage::Result result = wait->result();
    // Success needs both the Finished code and result.ok; any other code, or a result that failed,
    // takes the failure branch.
    if (code == FeedbackWindow::Finished && result.ok) {
        LogManager::singleton().writeInfoLog(QStringLiteral("Send Log-File: the archive is %1").arg(result.archivePath));
        reveal_(result.archivePath);
        showMessage(true, Localization::text("SendLog_Done").arg(result.archivePath),
                    result.problems.join(QLatin1Char('\n')));
        emit finished(true, result.archivePath);
    } else {
        // The result's own error comes first; when the worker set none, for example because the
        // window ended before a result came, the window's failure text gives the reason.
        const QString why = result.error.isEmpty() ? wait->failureText() : result.error;
        showMessage(false, Localization::text("SendLog_Failed"), why);
        emit finished(false, why);
    }
}

void DiagnosticsFlow::showMessage(bool ok, const QString &text, const QString &details)
{
    auto *box = new QMessageBox(ok ? QMessageBox::Information : QMessageBox::Warning,
                                ProductInfo::singleton().getProductTitle(), text, QMessageBox::Ok, window_);
    box->button(QMessageBox::Ok)->setText(Localization::text("MSG_COM_Confirm_OK"));
    // Paths and reasons may hold any character: everything is plain text.
    box->setTextFormat(Qt::PlainText);
    // On success the problems go into the collapsible detailed text. On failure the reason goes
    // straight under the message, where it is seen without a click.
    if (!details.isEmpty()) {
        if (ok)
            box->setDetailedText(details);
        else
            box->setText(text + QStringLiteral("\n\n") + details);
    }
    AccessibleNames::nameButtons(box);
    box->setAttribute(Qt::WA_DeleteOnClose);
    message_ = box;
    box->open();
}
