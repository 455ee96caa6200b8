#pragma once

#include "DiagnosticsDialog.h"
#include "DiagnosticsWaitWindow.h"
#include "DiagnosticsPackage.h"

#include <QObject>
#include <QPointer>

#include <functional>

class FeedbackWindow;
class QMessageBox;
class QWidget;

// The "Send Diagnostics" flow of the main window: the dialog that says what
// will be packed, the packing on a worker behind its wait window, then the
// archive shown in the file manager with a message that says where it is,
// or a message that says why nothing was handed over. Every window is opened
// with open(); the flow reacts to their signals and holds no device.
class DiagnosticsFlow : public QObject {
    Q_OBJECT
public:
    // `openFeedback` opens the wait window the way the main window opens its
    // feedback windows (so it knows one runs).
    DiagnosticsFlow(QWidget *window, std::function<void(FeedbackWindow *)> openFeedback);

    // Opens the dialog; does nothing while the flow runs.
    void start();
    bool isRunning() const { return dialog_ || waitWindow_; }

    // What the package is made from (the connected devices, the default
    // folders); tests give their own folders.
    void setOptionsSource(std::function<DiagnosticsPackage::Options()> source) { options_ = std::move(source); }
    // How the archive is shown (the file manager by default).
    void setRevealer(std::function<void(const QString &)> reveal) { reveal_ = std::move(reveal); }

    // The connected devices as the package describes them.
    static DiagnosticsPackage::Options defaultOptions();

    DiagnosticsDialog *dialog() const { return dialog_; }
    DiagnosticsWaitWindow *waitWindow() const { return waitWindow_; }
    // The closing message (success or failure) open now.
    QMessageBox *message() const { return message_; }

signals:
    // The flow ended: with the archive handed over (ok) or not.
    void finished(bool ok, const QString &archivePathOrError);

private:
    void pack(const DiagnosticsPackage::Options &options);
    void packed(int code);
    void showMessage(bool ok, const QString &text, const QString &details);

    QWidget *window_;
    std::function<void(FeedbackWindow *)> openFeedback_;
    std::function<DiagnosticsPackage::Options()> options_;
    std::function<void(const QString &)> reveal_;
    QPointer<DiagnosticsDialog> dialog_;
    QPointer<DiagnosticsWaitWindow> waitWindow_;
    QPointer<QMessageBox> message_;
};
