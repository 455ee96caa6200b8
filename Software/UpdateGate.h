#pragma once

#include "UpdateInfo.h"

// Decides what the main window does with update-check results, so that a
// background check never interrupts the person:
//
// - the background check runs only when the setting allows it;
// - a background result opens the update window only when it announces a
//   newer version, and never while a transfer or a user-started check runs:
//   then it waits ("deferred until idle") and is shown when the program
//   becomes idle, unless a user-started check has shown a fresher result in
//   the meantime;
// - a user-started check always shows its result (its window is open).
//
// Nothing here depends on "mustupdate": no result ever forces an update,
// blocks the program or makes it quit. Used on the UI thread only.
class UpdateGate {
public:
    enum class Decision { Ignore, ShowNow, DeferredUntilIdle };

    explicit UpdateGate(bool backgroundCheckEnabled) : backgroundCheckEnabled_(backgroundCheckEnabled) {}

    // Whether the background check should be started at all.
    bool shouldStartBackgroundCheck() const { return backgroundCheckEnabled_; }

    // The main window reports what runs.
    void setTransferRunning(bool running) { transferRunning_ = running; }
    void setManualCheckRunning(bool running);
    bool isIdle() const { return !transferRunning_ && !manualCheckRunning_; }

    // A background check's result. ShowNow: open the update window with
    // `info` now; DeferredUntilIdle: kept until takeDeferredIfIdle().
    Decision backgroundResult(int status, UpdateInfoPtr info);

    // The deferred result to show now, when one waits and nothing runs;
    // null otherwise. It is handed out once.
    UpdateInfoPtr takeDeferredIfIdle();
    bool hasDeferred() const { return deferred_ != nullptr; }

private:
    bool backgroundCheckEnabled_;
    bool transferRunning_ = false;
    bool manualCheckRunning_ = false;
    UpdateInfoPtr deferred_;
};
