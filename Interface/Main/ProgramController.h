#pragma once

#include "DeviceRecord.h"
#include "StartView.h"
#include "StartPhase.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>

#include <memory>

class MainWindow;

// The program's controller. It shows the start window while the devices
// attached at the start arrive (each arrival, with its handshake, runs off
// this thread), and decides with the start phase (StartPhase): the first
// device taken is loaded at once (through the main window's device session)
// and the main window opens on it; once every device reported at the start
// has been handled without a usable one, the main window opens on the
// no-device view after a short grace, or at once when the taken device
// cannot be loaded. From then on the main window takes devices itself. A
// device that asked the person to act during the start (locked, not
// trusted, unusable) is told about in the main window too.
class ProgramController : public QObject {
    Q_OBJECT
public:
    // `graceMs`: the start phase's grace after the devices present were
    // reported (tests give 0).
    explicit ProgramController(int graceMs = StartPhase::kGraceMs, QObject *parent = nullptr);
    ~ProgramController() override;

    // Shows the start window and starts listening for devices.
    void start();

    MainWindow *mainWindow() const { return mainWindow_.get(); }
    StartView *startView() const { return startView_; }
    bool isStartWindowOpen() const { return startView_ != nullptr; }
    DeviceRecordPtr takenDevice() const { return deviceRecord_; }
    // The alert for a device that needs the person, shown over the start
    // window; nullptr when none is open.
    QMessageBox *alert() const { return alert_; }
    // Raises the window the person sees now (the start window while it is
    // up, else the main window) and gives it the focus.
    void bringToFront();

signals:
    // The start phase is over and the main window is shown.
    void mainWindowShown();

private:
    void deviceConnected(const QString &key);
    void deviceDisconnected(const QString &key);
    void decide(StartPhase::Decision decision);
    void enterConnectView();
    void enterNoConnectView();
    void closeStartWindow();
    void stopObserving();

    StartPhase phase_;
    int graceMs_;
    std::unique_ptr<MainWindow> mainWindow_;
    QPointer<StartView> startView_;
    QPointer<QMessageBox> alert_;
    // What the last device that needed the person said during the start.
    QString personMessage_;
    DeviceRecordPtr deviceRecord_;
    bool observing_ = false;
    bool handedOver_ = false;
};
