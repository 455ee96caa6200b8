#pragma once

#include "FeedbackOperation.h"
#include "NotificationCenter.h"

#include <QDialog>
#include <functional>

// The common ground of the progress, wait and result windows.
//
// A feedback window runs once and every way out ends it with a defined
// code (Code). It listens to its operation's notifications, which arrive on
// the operation's worker thread, and applies every one of them on the UI
// thread as a queued call that is dropped if the window is gone. It starts
// its operation when first shown. "Closing after a pause" uses a timer, so
// the UI thread never blocks; a window is never deleted by its own code
// (its owner deletes it after the run, with deleteLater when in doubt).
class FeedbackWindow : public QDialog {
    Q_OBJECT
public:
    enum Code {
        Finished = 1000,  // the operation ended (the progress window's documented code)
        Cancelled = 1001, // the user confirmed the cancel a second time
        DeviceLeft = 1002,
        Failed = 1003,    // the operation reported an error; failureText() says which
        TimedOut = 1004,  // the operation did not end in the time allowed
    };
    Q_ENUM(Code)

    explicit FeedbackWindow(QWidget *parent = nullptr);
    ~FeedbackWindow() override;

    // The pause between the end of an operation and the window closing
    // (1 s; tests shorten it). Applies to windows made afterwards.
    static void setClosePause(int milliseconds);
    static int closePause();

    bool hasEnded() const { return ended_; }
    QString failureText() const { return failureText_; }

protected:
    // Listens to `name` (any sender); `handler` runs on the UI thread.
    void listen(const QString &name, std::function<void(const Notification &)> handler);
    // Stops listening to everything but the departure.
    void stopListening();
    // Runs fn on the UI thread, later, unless the window is gone by then.
    void onUiThread(std::function<void()> fn);
    // Ends the run now / after the close pause (once; later calls do nothing).
    void finish(int code);
    void finishAfterPause(int code);
    bool isClosing() const { return closing_ || ended_; }
    void setFailureText(const QString &text) { failureText_ = text; }

    // The device left: each window says what it does (default: end).
    virtual void deviceLeft() { finish(DeviceLeft); }
    // Called once, the first time the window is shown.
    virtual void started() {}
    // Escape and the window's close button (default: ignored).
    virtual void closeRequested() {}

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
    void done(int code) override;

    // A text carried by a notification: its value, looked up in the
    // localization table when it is a key there.
    static QString textOf(const Notification &note);

private:
    bool started_ = false;
    bool closing_ = false;
    bool ended_ = false;
    bool allowDone_ = false;
    QString failureText_;
    NotificationCenter::Token departureToken_ = 0;
};
