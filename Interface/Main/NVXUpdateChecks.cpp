/*
 * Coordinates the main window's background and user-started update checks. Checkers come from
 * makeChecker and delete themselves when done. Their listeners route results through gate_, which
 * decides whether a background result shows now, waits until idle, or is ignored. A waiting result
 * is shown by showDeferred, reached from setBusy and from a 500 ms timer. showWindow keeps at most
 * one update window open.
 */
#include "NVXUpdateChecks.h"

#include "NVXCheckUpdatesWindowController.h"
#include "NVXLogManager.h"
#include "NVXSoftWareInfo.h"

#include <QApplication>
#include <QWidget>

NVXUpdateChecks::NVXUpdateChecks(QWidget *window, bool backgroundCheckEnabled)
    : QObject(window), window_(window), gate_(backgroundCheckEnabled),
      currentVersion_(NVXSoftWareInfo::singleton().version()),
      busyProbe_([] { return QApplication::activeModalWidget() != nullptr; })
{
    // The timer polls because an open modal widget counts as busy but sends no signal when it
    // closes; the timer stops itself once the gate holds nothing deferred.
    idleCheck_.setInterval(500);
    connect(&idleCheck_, &QTimer::timeout, this, [this] {
        if (!gate_.hasDeferred())
            idleCheck_.stop();
        else
            showDeferred();
    });
}

bool NVXUpdateChecks::isBusy() const
{
    // Busy means either setBusy(true) or any active application-modal widget.
    return busy_ || (busyProbe_ && busyProbe_());
}

NVXCheckUpdater *NVXUpdateChecks::makeChecker(bool manual)
{
    auto *checker = new NVXCheckUpdater(currentVersion_, manual, options_, this);
    checker->setDeleteWhenDone(true);
    return checker;
}

bool NVXUpdateChecks::startBackgroundCheck()
{
    // backgroundStarted_ never resets, so later calls return false even after the first check has
    // ended.
    if (backgroundStarted_ || !gate_.shouldStartBackgroundCheck())
        return false;
    backgroundStarted_ = true;
    NVXCheckUpdater *checker = makeChecker(false);
    background_ = checker;
    checker->setListener(this, [this](int status, NVXUpdateInfoPtr info, bool) {
        backgroundResult(status, std::move(info));
    });
    checker->checkUpdate();
    return true;
}

void NVXUpdateChecks::backgroundResult(int status, NVXUpdateInfoPtr info)
{
    NVXLogManager::singleton().writeInfoLog(QStringLiteral("Background update check: status %1").arg(status));
    if (updateWindow_) {
        // A user-started check's window is open: it shows an answer at
        // least as fresh.
        emit backgroundCheckDone(status);
        return;
    }
    // The busy state is refreshed just before the gate decides, since a modal widget may have
    // opened or closed since the last setBusy.
    gate_.setTransferRunning(isBusy());
    switch (gate_.backgroundResult(status, info)) {
    case NVXUpdateGate::Decision::ShowNow:
        showWindow(new NVXCheckUpdatesWindowController(info, window_));
        break;
    case NVXUpdateGate::Decision::DeferredUntilIdle:
        NVXLogManager::singleton().writeInfoLog(QStringLiteral("Background update check: shown when idle."));
        idleCheck_.start();
        break;
    case NVXUpdateGate::Decision::Ignore:
        break;
    }
    emit backgroundCheckDone(status);
}

void NVXUpdateChecks::checkNow()
{
    // manual_ follows a checker that deletes itself when done, so once its answer arrives a new
    // manual check is allowed.
    if (manual_)
        return; // the window of the running check is open
    // The gate learns of the manual check before the window opens, so a background result arriving
    // meanwhile is held back.
    gate_.setManualCheckRunning(true);
    auto *window = new NVXCheckUpdatesWindowController(window_);
    showWindow(window);
    NVXCheckUpdater *checker = makeChecker(true);
    manual_ = checker;
    // If the window is closed before the answer arrives, target becomes null and the answer is
    // dropped.
    const QPointer<NVXCheckUpdatesWindowController> target = window;
    checker->setListener(this, [this, target](int status, NVXUpdateInfoPtr info, bool) {
        gate_.setManualCheckRunning(false);
        // The person has just seen a fresh answer: a background result that
        // waited meanwhile would only repeat or contradict it.
        (void)gate_.takeDeferredIfIdle();
        if (target)
            target->UpdaterStatus(status, std::move(info));
    });
    checker->checkUpdate();
}

void NVXUpdateChecks::setBusy(bool busy)
{
    busy_ = busy;
    showDeferred();
}

void NVXUpdateChecks::showDeferred()
{
    gate_.setTransferRunning(isBusy());
    if (updateWindow_)
        return; // the open window shows a result at least as fresh
    if (NVXUpdateInfoPtr info = gate_.takeDeferredIfIdle()) {
        // Once the deferred result is shown, polling has nothing left to wait for.
        idleCheck_.stop();
        showWindow(new NVXCheckUpdatesWindowController(info, window_));
    }
}

void NVXUpdateChecks::showWindow(NVXCheckUpdatesWindowController *window)
{
    // A window already open is closed first, and updateWindow_ then tracks only the new one.
    if (updateWindow_)
        updateWindow_->close();
    window->setAttribute(Qt::WA_DeleteOnClose);
    updateWindow_ = window;
    window->open();
    emit updateWindowOpened(window);
}
