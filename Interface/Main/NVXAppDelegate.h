#pragma once

#include "NVXIPod.h"
#include "NVXStartViewController.h"
#include "StartPhase.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>

#include <memory>

class NVXMainWindowController;
class QTimer;

// The program's controller. It shows the start window while it waits for a
// device, takes the first device that arrives, and once a second runs the
// start phase's decision (StartPhase): a device taken by the second tick is
// loaded (through the main window's device session) and the main window
// opens on it; otherwise the main window opens on the no-device view after
// the fifth tick, or at once when the taken device cannot be loaded.
// From then on the main window takes devices itself. A device taken here
// that leaves during the start phase is forgotten; the countdown goes on.
class NVXAppDelegate : public QObject {
    Q_OBJECT
public:
    // With `tickMs` 0 the timer never starts by itself: tests call tick().
    explicit NVXAppDelegate(int tickMs = 1000, QObject *parent = nullptr);
    ~NVXAppDelegate() override;

    // Shows the start window and starts listening for devices.
    void start();
    void tick();

    NVXMainWindowController *mainWindow() const { return mainWindow_.get(); }
    NVXStartViewController *startView() const { return startView_; }
    bool isStartWindowOpen() const { return startView_ != nullptr; }
    NVXIPodPtr takenDevice() const { return iPod_; }
    // The alert for a locked device shown over the start window; nullptr
    // when none is open.
    QMessageBox *alert() const { return alert_; }

    // The pause between the last tick and the no-device view.
    void setNoDevicePause(int ms) { noDevicePause_ = ms; }

signals:
    // The start phase is over and the main window is shown.
    void mainWindowShown();

private:
    void deviceConnected(const QString &key);
    void deviceDisconnected(const QString &key);
    void enterConnectView();
    void enterNoConnectView();
    void closeStartWindow();
    void stopObserving();

    StartPhase phase_;
    QTimer *timer_ = nullptr;
    int tickMs_;
    int noDevicePause_ = 1500;
    std::unique_ptr<NVXMainWindowController> mainWindow_;
    QPointer<NVXStartViewController> startView_;
    QPointer<QMessageBox> alert_;
    NVXIPodPtr iPod_;
    bool observing_ = false;
    bool handedOver_ = false;
};
