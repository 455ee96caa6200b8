#pragma once

#include "FeedbackWindow.h"

class QLabel;
class QMessageBox;
class QProgressBar;
class QPushButton;

// The progress window of a transfer (export, import): where the pictures go
// from and to, a bar, a status line and a percentage line, fed by the
// operation's announcements.
//
// Ways out: the operation's end closes after the pause with Finished
// (1000); a failure shows itself and closes after the pause with Failed;
// the device leaving stops the operation and ends with DeviceLeft. Cancel,
// Escape and the close button ask for confirmation: the first confirmed
// cancel asks the operation to stop (the window still closes at the
// operation's end), the second ends the sync and the window at
// once with Cancelled. When the program quits (its quit path: the window
// system, Ctrl+C or a termination request) the window asks the operation to
// stop, as a confirmed cancel does, and ends with Cancelled at once, so it
// never holds the quit back.
class TransferProgressWindow : public FeedbackWindow {
    Q_OBJECT
public:
    // Kinds of the end points: 1 iPod, 2 and 3 iPhone, 4 iPad, 5 the
    // computer, 6 a music library; other values show no picture.
    TransferProgressWindow(FeedbackOperation operation, int sourceKind, int destinationKind,
                                QWidget *parent = nullptr);

    static QString pictureNameOfKind(int kind);

    int progressValue() const;
    QString statusText() const;
    QString percentText() const;
    int cancelClickCount() const { return cancelClickCnt_; }
    // The cancel confirmation while it is open (tests answer it).
    QMessageBox *cancelConfirmation() const { return confirmation_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void started() override;
    void deviceLeft() override;
    void closeRequested() override;

private:
    void confirmationAnswered(bool confirmed);
    void applicationQuitting();

    FeedbackOperation operation_;
    QProgressBar *bar_;
    QLabel *status_;
    QLabel *percent_;
    QPushButton *cancel_;
    QMessageBox *confirmation_ = nullptr;
    int cancelClickCnt_ = 0;
};
