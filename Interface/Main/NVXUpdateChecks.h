#pragma once

#include "NVXCheckUpdater.h"
#include "NVXCheckUpdatesWindowController.h"
#include "NVXUpdateGate.h"

#include <QObject>
#include <QPointer>

class QWidget;

// The main window's update checks. The background check runs once (when
// the setting allows it); its result goes through NVXUpdateGate and opens
// the update window only when it announces a newer version and nothing
// runs: while a transfer or feedback window runs, or a user-started check,
// it waits until setBusy(false). A user-started check opens the update
// window at once with the waiting text and hands it the checker's answer.
// No result forces an update or quits the program.
class NVXUpdateChecks : public QObject {
    Q_OBJECT
public:
    NVXUpdateChecks(QWidget *window, bool backgroundCheckEnabled);

    // Where the checks ask (the localized address by default); tests point
    // this at a local server.
    void setCheckerOptions(NVXCheckUpdater::Options options) { options_ = std::move(options); }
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

    // The update window open now (nullptr when none).
    NVXCheckUpdatesWindowController *window() const { return updateWindow_; }
    const NVXUpdateGate &gate() const { return gate_; }
    bool isBackgroundCheckRunning() const { return background_ != nullptr; }

signals:
    void updateWindowOpened(NVXCheckUpdatesWindowController *window);
    void backgroundCheckDone(int status);

private:
    NVXCheckUpdater *makeChecker(bool manual);
    void showWindow(NVXCheckUpdatesWindowController *window);
    void showDeferred();

    QWidget *window_;
    NVXUpdateGate gate_;
    NVXCheckUpdater::Options options_;
    QString currentVersion_;
    bool backgroundStarted_ = false;
    QPointer<NVXCheckUpdater> background_;
    QPointer<NVXCheckUpdater> manual_;
    QPointer<NVXCheckUpdatesWindowController> updateWindow_;
};
