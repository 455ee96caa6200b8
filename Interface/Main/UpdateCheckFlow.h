#pragma once

#include "UpdateChecker.h"
#include "UpdateWindow.h"
#include "UpdateGate.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class QWidget;

// The main window's update checks. The background check runs once (when
// the setting allows it); its result goes through UpdateGate and opens
// the update window only when it announces a newer version and nothing
// runs: while a transfer or feedback window runs, any other modal window is
// open (a question, a progress window of a browsing view), or a
// user-started check runs, it waits and is shown once all of that has ended.
// A user-started check opens the update window at once with the waiting
// text and hands it the checker's answer. No result forces an update or
// quits the program.
class UpdateCheckFlow : public QObject {
    Q_OBJECT
public:
    UpdateCheckFlow(QWidget *window, bool backgroundCheckEnabled);

    // Where the checks ask (the localized address by default); tests point
    // this at a local server.
    void setCheckerOptions(UpdateChecker::Options options) { options_ = std::move(options); }
    // The version compared with (the program's own by default).
    void setCurrentVersion(const QString &version) { currentVersion_ = version; }

    // Starts the background check, once; false when the setting forbids it
    // or it ran already.
    bool startBackgroundCheck();
    // A user-started check: opens the update window now.
    void checkNow();
    // Whether a transfer or feedback window runs. Becoming idle shows a
    // background result that waited.
    void setBusy(bool busy);
    // What else keeps the program busy (by default: a modal window is
    // open). A result that waits is shown once this answers false.
    void setBusyProbe(std::function<bool()> probe) { busyProbe_ = std::move(probe); }
    bool isBusy() const;

    // The update window open now (nullptr when none).
    UpdateWindow *window() const { return updateWindow_; }
    const UpdateGate &gate() const { return gate_; }
    bool isBackgroundCheckRunning() const { return background_ != nullptr; }

signals:
    void updateWindowOpened(UpdateWindow *window);
    void backgroundCheckDone(int status);

private:
    UpdateChecker *makeChecker(bool manual);
    void showWindow(UpdateWindow *window);
    void backgroundResult(int status, UpdateInfoPtr info);
    void showDeferred();

    QWidget *window_;
    UpdateGate gate_;
    UpdateChecker::Options options_;
    QString currentVersion_;
    bool backgroundStarted_ = false;
    bool busy_ = false;
    std::function<bool()> busyProbe_;
    // Looks again, while a result waits, whether the program became idle.
    QTimer idleCheck_;
    QPointer<UpdateChecker> background_;
    QPointer<UpdateChecker> manual_;
    QPointer<UpdateWindow> updateWindow_;
};
