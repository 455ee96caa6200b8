/*
 * Runs the start phase and then hands the program over to the main window. The constructor wires
 * the main window's load results, start() shows a frameless start window, subscribes to the device
 * registry through queued connections and starts listening, and decide() turns each StartPhase
 * decision into waiting, a grace timer, a device load or the no-device view. enterConnectView and
 * enterNoConnectView both set handedOver_, show the main window, close the start window and let
 * the main window take devices. From then on every handler returns early, and stopObserving cuts
 * the registry connections so later arrivals reach only the main window.
 */
#include "ProgramController.h"

#include "AccessibleNames.h"
#include "DeviceSession.h"
#include "Localization.h"
#include "DeviceRegistry.h"
#include "LogManager.h"
#include "MainWindow.h"
#include "StartView.h"

#include <QGuiApplication>
#include <QAbstractButton>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QWidget>

// The main window exists from construction so its signals can be wired here, but it stays hidden
// until one of the two views is entered.
ProgramController::ProgramController(int graceMs, QObject *parent)
    : QObject(parent), graceMs_(graceMs), mainWindow_(std::make_unique<MainWindow>())
{
    // handedOver_ keeps a late load signal from entering a view a second time.
    connect(mainWindow_.get(), &MainWindow::deviceLoaded, this, [this] {
        if (!handedOver_)
            enterConnectView();
    });
    connect(mainWindow_.get(), &MainWindow::deviceLoadFailed, this, [this] {
        if (!handedOver_) {
            LogManager::singleton().writeInfoLog(
                QStringLiteral("The connection device database is corrupted."));
            enterNoConnectView();
        }
    });
    connect(mainWindow_.get(), &MainWindow::deviceLeft, this, [this] {
        // The device being loaded left: nothing to wait for any more.
        if (!handedOver_ && phase_.isFinished()) {
            // Clearing the record keeps takenDevice() from naming a device that has left.
            deviceRecord_ = nullptr;
            enterNoConnectView();
        }
    });
}

ProgramController::~ProgramController()
{
    // stopObserving disconnects only if start() connected; startView_ is a QPointer, so a view
    // already deleted gives a null delete that does nothing.
    stopObserving();
    delete startView_;
}

void ProgramController::start()
{
    LogManager::singleton().writeInfoLog(QStringLiteral("Product start!"));
    // Device events are handled on the UI thread, after the announcement.
    DeviceRegistry *registry = &DeviceRegistry::singleton();
    // Arrivals are announced off this thread; queued connections run the handlers on the
    // controller's thread after the emit returns.
    connect(registry, &DeviceRegistry::deviceArrived, this,
            [this](const QString &arrivedKey) { deviceConnected(arrivedKey); }, Qt::QueuedConnection);
    connect(registry, &DeviceRegistry::deviceLeft, this,
            [this](const QString &serial) { deviceDisconnected(serial); }, Qt::QueuedConnection);
    connect(registry, &DeviceRegistry::deviceNeedsAction, this,
            [this](const QString &message) {
                // The person has to act on the device: say what to do.
                if (!startView_)
                    return;
                // Kept so the no-device view can repeat it once the start window, and its alert,
                // are gone.
                personMessage_ = message;
                // Only one alert at a time: the older box closes and, with WA_DeleteOnClose,
                // deletes itself.
                if (alert_)
                    alert_->close();
                auto *box = new QMessageBox(QMessageBox::Information, mainWindow_->windowTitle(), message,
                                            QMessageBox::Ok, startView_);
                box->button(QMessageBox::Ok)->setText(Localization::text("MSG_COM_Confirm_OK"));
                AccessibleNames::nameButtons(box);
                box->setAttribute(Qt::WA_DeleteOnClose);
                alert_ = box;
                // open() is window-modal and returns at once, so the event loop keeps handling
                // arrivals while the box is up.
                box->open();
            },
            Qt::QueuedConnection);
    connect(registry, &DeviceRegistry::arrivalsHaveSettled, this,
            [this] { decide(phase_.arrivalsSettled()); }, Qt::QueuedConnection);
    // Marks that there are registry connections for stopObserving to cut.
    observing_ = true;

    auto *view = new StartView;
    view->setWindowFlags(Qt::FramelessWindowHint | Qt::Window);
    view->setAttribute(Qt::WA_TranslucentBackground);
    view->setWindowTitle(mainWindow_->windowTitle());
    startView_ = view;
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        view->move(screen->availableGeometry().center() - view->rect().center());
    view->show();

    // Listening starts only after the connections above, so no announcement goes unheard.
    DeviceRegistry::singleton().startListen();
    view->setStatus(Localization::text("MSG_Product_Start_Load_Connected_Device"));
    // A device the registry already holds was announced before this
    // controller listened: it is taken as if it had just arrived; so is a
    // report of the devices present that came before.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (DeviceRecordPtr present = DeviceRegistry::singleton().nextConnectedRecord())
                deviceConnected(present->uniqueKey());
            if (DeviceRegistry::singleton().areArrivalsSettled())
                decide(phase_.arrivalsSettled());
        },
        Qt::QueuedConnection);
}

void ProgramController::stopObserving()
{
    if (observing_)
        DeviceRegistry::singleton().disconnect(this);
    observing_ = false;
}

void ProgramController::deviceConnected(const QString &key)
{
    if (deviceRecord_ || handedOver_)
        return; // only the first device is taken here
    // The key may name no record, which leaves deviceRecord_ null so a later arrival can still be
    // taken; only a record with a device handle moves the phase on.
    deviceRecord_ = DeviceRegistry::singleton().recordForKey(key);
    if (deviceRecord_ && deviceRecord_->deviceHandle())
        decide(phase_.deviceTaken());
}

void ProgramController::deviceDisconnected(const QString &key)
{
    // Logged for every departure, including devices that were never taken.
    LogManager::singleton().writeInfoLog(QStringLiteral("Connect device counts: %1")
                                                .arg(DeviceRegistry::singleton().getConnectedDeviceCount()));
    if (!deviceRecord_ || deviceRecord_->uniqueKey() != key)
        return;
    LogManager::singleton().writeInfoLog(QStringLiteral("Disconnect the device, uniqueKey:%1").arg(key));
    // With the record cleared, a later arrival can be taken while the start phase runs.
    deviceRecord_ = nullptr;
}

void ProgramController::decide(StartPhase::Decision decision)
{
    // Once handed over, decisions from grace timers or queued events still in flight do nothing.
    if (handedOver_)
        return;
    switch (decision) {
    case StartPhase::Decision::Wait:
        return;
    case StartPhase::Decision::StartGrace:
        // The timer is parented to this controller, so it cannot fire after it is destroyed; at
        // expiry the phase is asked again with whether arrivals have settled by then.
        QTimer::singleShot(graceMs_, this, [this] {
            decide(phase_.graceOver(DeviceRegistry::singleton().areArrivalsSettled()));
        });
        return;
    case StartPhase::Decision::NoDevice:
        enterNoConnectView();
        return;
    case StartPhase::Decision::Load:
        if (mainWindow_->session())
            return; // being loaded already
        if (startView_)
            startView_->setStatus(Localization::text("MSG_Product_Start_Get_Photo_Data"));
        // A refusal at once falls back to the no-device view; an accepted device finishes later
        // through deviceLoaded or deviceLoadFailed.
        if (!deviceRecord_ || !mainWindow_->takeDevice(deviceRecord_))
            enterNoConnectView();
        return;
    }
}

void ProgramController::bringToFront()
{
    QWidget *window = startView_ ? static_cast<QWidget *>(startView_.data()) : mainWindow_.get();
    if (!window->isVisible())
        return; // the start window is about to give way to the main window
    // Clears only the minimized bit, keeping maximized or full-screen state.
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
}

void ProgramController::enterConnectView()
{
    handedOver_ = true;
    // The main window is shown before the start window closes, so a top-level window stays visible
    // throughout.
    mainWindow_->show();
    closeStartWindow();
    // The window takes the next device when this one leaves.
    mainWindow_->startTakingDevices();
    stopObserving();
    emit mainWindowShown();
}

void ProgramController::enterNoConnectView()
{
    if (handedOver_)
        return;
    handedOver_ = true;
    stopObserving();
    mainWindow_->show();
    closeStartWindow();
    mainWindow_->startTakingDevices();
    // The start window's alert went with it: the main window says it again.
    if (!personMessage_.isEmpty())
        mainWindow_->showAlert(personMessage_, QString());
    emit mainWindowShown();
}

void ProgramController::closeStartWindow()
{
    if (alert_)
        alert_->close();
    if (startView_) {
        startView_->close();
        // Deletion waits for the event loop, while the pointer is cleared now so
        // isStartWindowOpen() reports false at once.
        startView_->deleteLater();
        startView_ = nullptr;
    }
}
