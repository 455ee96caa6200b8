/*
 * Runs the send-diagnostics flow from the main window. start() opens the options dialog, seeded
 * through options_ with a snapshot of the connected devices. The dialog's packRequested hands the
 * chosen options to pack(), which creates the wait window and passes it to the feedback opener.
 * The wait window's finished signal lands in packed(), which reveals the archive or reports the
 * failure in a message box, then emits finished. start() does nothing while isRunning() is true,
 * and it closes any message box left from the last run.
 */
#include "NVXSendDiagnostics.h"

#include "AccessibleNames.h"
#include "FeedbackWindow.h"
#include "Localization.h"
#include "NVXDeviceBaseInfo.h"
#include "NVXFileReveal.h"
#include "NVXIpodPool.h"
#include "NVXLogManager.h"
#include "NVXSendDiagnosticsDialog.h"
#include "NVXSendDiagnosticsWaitWindowController.h"
#include "NVXSession.h"
#include "NVXSoftWareInfo.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QWidget>

// options_ is a callable giving the options the dialog starts from (defaultOptions here), and
// reveal_ shows a finished archive through NVXFileReveal; packed() calls both through these
// members only.
NVXSendDiagnostics::NVXSendDiagnostics(QWidget *window, std::function<void(FeedbackWindow *)> openFeedback)
    : QObject(window), window_(window), openFeedback_(std::move(openFeedback)), options_(&defaultOptions),
      reveal_([](const QString &path) { NVXFileReveal::reveal(path); })
{
}

NVXSendLogFile::Options NVXSendDiagnostics::defaultOptions()
{
    // What the report says of each device is copied here, on the UI thread:
    // the worker never reads a device record, and a device that leaves
    // while the package is made takes nothing away from it.
    NVXSendLogFile::Options options;
    // Records that are null or carry no device info are skipped, so the list can be shorter than
    // the pool's connected records.
    for (const NVXIPodPtr &record : NVXIpodPool::singleton().getAllConnectedIPod()) {
        const NVXDeviceBaseInfo *d = record ? record->deviceInfo() : nullptr;
        if (!d)
            continue;
        NVXSendLogFile::Device device;
        device.deviceName = d->deviceName();
        device.serialNumber = d->serialNumber();
        device.serialNumberForHashing = d->serialNumberForHashing();
        device.family = d->getIPodFamilyString();
        device.iosVersion = d->productVersion();
        device.airSync = d->airSync();
        device.jailbroken = d->isJailbreak();
        // Only a device this process has taken owns its folder's contents.
        if (NVXSession *session = record->session(); session && session->isTaken())
            device.workFolder = session->sessionFolderPath();
        options.devices.append(device);
    }
    return options;
}

void NVXSendDiagnostics::start()
{
    if (isRunning())
        return;
    if (message_)
        message_->close();
    // The dialog is parented to the window and deletes itself on close; its packRequested signal
    // carries the edited options on to pack().
    auto *dialog = new NVXSendDiagnosticsDialog(options_(), window_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &NVXSendDiagnosticsDialog::packRequested, this,
            [this](const NVXSendLogFile::Options &options) { pack(options); });
    dialog_ = dialog;
    dialog->open();
}

void NVXSendDiagnostics::pack(const NVXSendLogFile::Options &options)
{
    // From here the wait window, not the dialog, carries the run.
    dialog_ = nullptr;
    auto *wait = new NVXSendDiagnosticsWaitWindowController(options, window_);
    waitWindow_ = wait;
    // The dialog's result code is passed on unchanged, and packed() compares it with
    // FeedbackWindow::Finished.
    connect(wait, &QDialog::finished, this, [this](int code) { packed(code); });
    openFeedback_(wait);
}

void NVXSendDiagnostics::packed(int code)
{
    // Taking waitWindow_ and clearing it first means a repeated finished signal, or one after the
    // wait window is gone, returns at once.
    NVXSendDiagnosticsWaitWindowController *wait = waitWindow_;
    waitWindow_ = nullptr;
    if (!wait)
        return;
    const NVXSendLogFile::Result result = wait->result();
    // Success needs both the Finished code and result.ok; any other code, such as a window closed
    // early, takes the failure branch.
    if (code == FeedbackWindow::Finished && result.ok) {
        NVXLogManager::singleton().writeInfoLog(QStringLiteral("Send Log-File: the archive is %1").arg(result.archivePath));
        reveal_(result.archivePath);
        // The result's problems, one per line, become the box's details.
        showMessage(true, Localization::text("SendLog_Done").arg(result.archivePath),
                    result.problems.join(QLatin1Char('\n')));
        emit finished(true, result.archivePath);
    } else {
        // The result's own error wins; an empty one falls back to the wait window's failure text.
        const QString why = result.error.isEmpty() ? wait->failureText() : result.error;
        showMessage(false, Localization::text("SendLog_Failed"), why);
        emit finished(false, why);
    }
}

void NVXSendDiagnostics::showMessage(bool ok, const QString &text, const QString &details)
{
    // The box is opened non-modally, deletes itself on close and is kept in message_, so the next
    // start() can close it.
    auto *box = new QMessageBox(ok ? QMessageBox::Information : QMessageBox::Warning,
                                NVXSoftWareInfo::singleton().getProductTitle(), text, QMessageBox::Ok, window_);
    box->button(QMessageBox::Ok)->setText(Localization::text("MSG_COM_Confirm_OK"));
    // Paths and reasons may hold any character: everything is plain text.
    box->setTextFormat(Qt::PlainText);
    if (!details.isEmpty()) {
        // On success the details go into the expandable area; on failure they are appended under
        // the text after a blank line, so the reason shows without expanding.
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
