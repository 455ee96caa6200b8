/*
 * Runs the two kinds of update check. A background result passes through UpdateGate, which shows
 * it now, defers it or ignores it. A deferred result is retried by the 500 ms idle timer and by
 * setBusy() through showDeferred(). checkNow() opens a waiting window and hands it the checker's
 * answer. showWindow() closes any earlier window first.
 */
#include "UpdateCheckFlow.h"

#include "UpdateWindow.h"
#include "LogManager.h"
#include "ProductInfo.h"

#include <QApplication>
#include <QWidget>

UpdateCheckFlow::UpdateCheckFlow(QWidget *window, bool backgroundCheckEnabled)
    : QObject(window), window_(window), gate_(backgroundCheckEnabled),
      currentVersion_(ProductInfo::singleton().version()),
      busyProbe_([] { return QApplication::activeModalWidget() != nullptr; })
{
    // Every 500 ms, the timer stops once the gate holds nothing deferred; otherwise it tries
    // showDeferred().
    idleCheck_.setInterval(500);
    connect(&idleCheck_, &QTimer::timeout, this, [this] {
        if (!gate_.hasDeferred())
            idleCheck_.stop();
        else
            showDeferred();
    });
}

bool UpdateCheckFlow::isBusy() const
{
    // A null probe counts as not busy, so then only setBusy() decides.
    return busy_ || (busyProbe_ && busyProbe_());
}

UpdateChecker *UpdateCheckFlow::makeChecker(bool manual)
{
    auto *checker = new UpdateChecker(currentVersion_, manual, options_, this);
    checker->setDeleteWhenDone(true);
    return checker;
}

bool UpdateCheckFlow::startBackgroundCheck()
{
    // backgroundStarted_ is set only after the gate allows a check, so a refused call may be
    // repeated later.
    if (backgroundStarted_ || !gate_.shouldStartBackgroundCheck())
        return false;
    backgroundStarted_ = true;
    UpdateChecker *checker = makeChecker(false);
    background_ = checker;
    checker->setListener(this, [this](int status, UpdateInfoPtr info, bool) {
        backgroundResult(status, std::move(info));
    });
    checker->checkUpdate();
    return true;
}

void UpdateCheckFlow::backgroundResult(int status, UpdateInfoPtr info)
{
    LogManager::singleton().writeInfoLog(QStringLiteral("Background update check: status %1").arg(status));
    if (updateWindow_) {
        // A user-started check's window is open: it shows an answer at
        // least as fresh.
        emit backgroundCheckDone(status);
        return;
    }
    // The gate learns the current busy state before it decides on the result.
    gate_.setTransferRunning(isBusy());
    switch (gate_.backgroundResult(status, info)) {
    case UpdateGate::Decision::ShowNow:
        showWindow(new UpdateWindow(info, window_));
        break;
    case UpdateGate::Decision::DeferredUntilIdle:
        LogManager::singleton().writeInfoLog(QStringLiteral("Background update check: shown when idle."));
        idleCheck_.start();
        break;
    case UpdateGate::Decision::Ignore:
        break;
    }
    emit backgroundCheckDone(status);
}

void UpdateCheckFlow::checkNow()
{
    if (manual_)
        return; // the window of the running check is open
    gate_.setManualCheckRunning(true);
    auto *window = new UpdateWindow(window_);
    showWindow(window);
    UpdateChecker *checker = makeChecker(true);
    manual_ = checker;
    // Held through a QPointer, so an answer that arrives after the window was closed and deleted
    // is dropped.
    const QPointer<UpdateWindow> target = window;
    checker->setListener(this, [this, target](int status, UpdateInfoPtr info, bool) {
        gate_.setManualCheckRunning(false);
        // The person has just seen a fresh answer: a background result that
        // waited meanwhile would only repeat or contradict it.
        (void)gate_.takeDeferredIfIdle();
        if (target)
            target->UpdaterStatus(status, std::move(info));
    });
    checker->checkUpdate();
}

void UpdateCheckFlow::setBusy(bool busy)
{
    busy_ = busy;
    // Both directions refresh the gate; becoming idle is what lets a waiting result through.
    showDeferred();
}

void UpdateCheckFlow::showDeferred()
{
    gate_.setTransferRunning(isBusy());
    if (updateWindow_)
        return; // the open window shows a result at least as fresh
    if (UpdateInfoPtr info = gate_.takeDeferredIfIdle()) {
        idleCheck_.stop();
        showWindow(new UpdateWindow(info, window_));
    }
}

void UpdateCheckFlow::showWindow(UpdateWindow *window)
{
    // Only one update window is open at a time; with WA_DeleteOnClose, a closed window deletes
    // itself.
    if (updateWindow_)
        updateWindow_->close();
    window->setAttribute(Qt::WA_DeleteOnClose);
    updateWindow_ = window;
    // open() shows the window modally but returns at once, so the flow continues.
    window->open();
    emit updateWindowOpened(window);
}
