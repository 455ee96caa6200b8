#include "NVXUpdateChecks.h"

#include "NVXCheckUpdatesWindowController.h"
#include "NVXLogManager.h"
#include "NVXSoftWareInfo.h"

#include <QWidget>

NVXUpdateChecks::NVXUpdateChecks(QWidget *window, bool backgroundCheckEnabled)
    : QObject(window), window_(window), gate_(backgroundCheckEnabled),
      currentVersion_(NVXSoftWareInfo::singleton().version())
{
}

NVXCheckUpdater *NVXUpdateChecks::makeChecker(bool manual)
{
    auto *checker = new NVXCheckUpdater(currentVersion_, manual, options_, this);
    checker->setDeleteWhenDone(true);
    return checker;
}

bool NVXUpdateChecks::startBackgroundCheck()
{
    if (backgroundStarted_ || !gate_.shouldStartBackgroundCheck())
        return false;
    backgroundStarted_ = true;
    NVXCheckUpdater *checker = makeChecker(false);
    background_ = checker;
    checker->setListener(this, [this](int status, NVXUpdateInfoPtr info, bool) {
        NVXLogManager::singleton().writeInfoLog(QStringLiteral("Background update check: status %1").arg(status));
        switch (gate_.backgroundResult(status, info)) {
        case NVXUpdateGate::Decision::ShowNow:
            showWindow(new NVXCheckUpdatesWindowController(info, window_));
            break;
        case NVXUpdateGate::Decision::DeferredUntilIdle:
            NVXLogManager::singleton().writeInfoLog(QStringLiteral("Background update check: shown when idle."));
            break;
        case NVXUpdateGate::Decision::Ignore:
            break;
        }
        emit backgroundCheckDone(status);
    });
    checker->checkUpdate();
    return true;
}

void NVXUpdateChecks::checkNow()
{
    if (manual_)
        return; // the window of the running check is open
    gate_.setManualCheckRunning(true);
    auto *window = new NVXCheckUpdatesWindowController(window_);
    showWindow(window);
    NVXCheckUpdater *checker = makeChecker(true);
    manual_ = checker;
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
    gate_.setTransferRunning(busy);
    if (!busy)
        showDeferred();
}

void NVXUpdateChecks::showDeferred()
{
    if (updateWindow_)
        return; // the open window shows a result at least as fresh
    if (NVXUpdateInfoPtr info = gate_.takeDeferredIfIdle())
        showWindow(new NVXCheckUpdatesWindowController(info, window_));
}

void NVXUpdateChecks::showWindow(NVXCheckUpdatesWindowController *window)
{
    if (updateWindow_)
        updateWindow_->close();
    window->setAttribute(Qt::WA_DeleteOnClose);
    updateWindow_ = window;
    window->open();
    emit updateWindowOpened(window);
}
