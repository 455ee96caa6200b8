#pragma once

#include "DeviceBoundWindow.h"
#include "FeedbackOperation.h"
#include "OperationEvents.h"

#include <QDialog>
#include <QPointer>
#include <functional>
#include <type_traits>

// The common ground of the progress, wait and result windows.
//
// A feedback window runs once and every way out ends it with a defined
// code (Code). It listens to its operation's announcements, which arrive on
// the operation's worker thread, and applies every one of them on the UI
// thread as a queued call that is dropped if the window is gone or closing.
// It starts
// its operation when first shown. "Closing after a pause" uses a timer, so
// the UI thread never blocks; a window is never deleted by its own code
// (its owner deletes it after the run, with deleteLater when in doubt).
class FeedbackWindow : public QDialog, public DeviceBoundWindow {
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

    // The device left: deviceLeft() runs later on the UI thread, unless the
    // window has ended by then.
    void deviceHasLeft() override;

protected:
    // Listens to `signal` of `events` (nothing when null); `handler` runs on
    // the UI thread while the window is not closing.
    template <typename... Args>
    void listen(const OperationEvents *events, void (OperationEvents::*signal)(Args...),
                std::function<void(std::decay_t<Args>...)> handler)
    {
        if (!events)
            return;
        listened_ = events;
        connect(events, signal, this, [this, handler](std::decay_t<Args>... args) {
            if (!isClosing())
                handler(args...);
        });
    }
    // Stops listening to the operation; the departure still arrives.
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

    // A text an operation announced, looked up in the localization table
    // when it is a message id there.
    static QString textOf(const QString &text);

private:
    bool started_ = false;
    bool closing_ = false;
    bool ended_ = false;
    bool allowDone_ = false;
    QString failureText_;
    QPointer<const OperationEvents> listened_;
};
