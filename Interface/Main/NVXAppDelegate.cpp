/*
 * Shows a frameless start window while it waits for a device, and hands over to the main window
 * once that is decided. Device notifications are queued onto this object and fed into `phase_`,
 * whose decisions mean one of four things: wait, arm a grace timer, open the no-device view, or
 * load the taken device through the main window's `takeDevice`. The main window's loaded, failed
 * and left signals then complete the handover. Once `handedOver_` is set, every later decision and
 * signal is ignored and the main window takes devices itself.
 */
#include "NVXAppDelegate.h"

#include "AccessibleNames.h"
#include "DeviceSession.h"
#include "Localization.h"
#include "NVXBaseInfo.h"
#include "NVXIpodPool.h"
#include "NVXLogManager.h"
#include "NVXMainWindowController.h"
#include "NVXStartViewController.h"
#include "NotificationCenter.h"

#include <QGuiApplication>
#include <QAbstractButton>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QWidget>

NVXAppDelegate::NVXAppDelegate(int graceMs, QObject *parent)
    : QObject(parent), graceMs_(graceMs), mainWindow_(std::make_unique<NVXMainWindowController>())
{
    // Counts only before the handover; after it the main window reacts to its own loads.
    connect(mainWindow_.get(), &NVXMainWindowController::deviceLoaded, this, [this] {
        if (!handedOver_)
            enterConnectView();
    });
    connect(mainWindow_.get(), &NVXMainWindowController::deviceLoadFailed, this, [this] {
        if (!handedOver_) {
            NVXLogManager::singleton().writeInfoLog(
                QStringLiteral("The connection device database is corrupted. (AppDelegate)"));
            enterNoConnectView();
        }
    });
    // Only acts once `phase_` reports finished; before that a leaving device is handled by
    // `deviceDisconnected` alone.
    connect(mainWindow_.get(), &NVXMainWindowController::deviceLeft, this, [this] {
        // The device being loaded left: nothing to wait for any more.
        if (!handedOver_ && phase_.isFinished()) {
            iPod_ = nullptr;
            enterNoConnectView();
        }
    });
}

// Observers are removed before deletion so no notification callback reaches this object
// afterwards; the start view has no parent, so it is deleted here.
NVXAppDelegate::~NVXAppDelegate()
{
    stopObserving();
    delete startView_;
}

void NVXAppDelegate::start()
{
    NVXLogManager::singleton().writeInfoLog(QStringLiteral("Product start!"));
    NotificationCenter &nc = NotificationCenter::defaultCenter();
    // Each observer copies what it needs from the notification and queues the work onto this
    // object, so device state is only touched from this object's thread.
    nc.addObserver(this, QStringLiteral("Device_Connected"), nullptr, [this](const Notification &n) {
        const QString key = n.userInfo.value(QStringLiteral("DeviceInfo")).value<NVXBaseInfo>().uniqueKey();
        QMetaObject::invokeMethod(this, [this, key] { deviceConnected(key); }, Qt::QueuedConnection);
    });
    nc.addObserver(this, QStringLiteral("Device_DisConnected"), nullptr, [this](const Notification &n) {
        const QString key = n.value.toString();
        QMetaObject::invokeMethod(this, [this, key] { deviceDisconnected(key); }, Qt::QueuedConnection);
    });
    nc.addObserver(this, QStringLiteral("Device_Need_Passcode"), nullptr, [this](const Notification &n) {
        const QString message = n.value.toString();
        QMetaObject::invokeMethod(
            this,
            [this, message] {
                // The person has to act on the device: say what to do.
                if (!startView_)
                    return;
                // Kept so `enterNoConnectView` can repeat the message on the main window after the
                // start window closes.
                personMessage_ = message;
                // At most one alert: the previous one is closed, and since alerts delete on close,
                // the `QPointer` then reads null.
                if (alert_)
                    alert_->close();
                auto *box = new QMessageBox(QMessageBox::Information, mainWindow_->windowTitle(), message,
                                            QMessageBox::Ok, startView_);
                box->button(QMessageBox::Ok)->setText(Localization::text("MSG_COM_Confirm_OK"));
                AccessibleNames::nameButtons(box);
                box->setAttribute(Qt::WA_DeleteOnClose);
                alert_ = box;
                box->open();
            },
            Qt::QueuedConnection);
    });
    nc.addObserver(this, QStringLiteral("Device_Arrivals_Settled"), nullptr, [this](const Notification &) {
        QMetaObject::invokeMethod(this, [this] { decide(phase_.arrivalsSettled()); }, Qt::QueuedConnection);
    });
    observing_ = true;

    auto *view = new NVXStartViewController;
    view->setWindowFlags(Qt::FramelessWindowHint | Qt::Window);
    view->setAttribute(Qt::WA_TranslucentBackground);
    view->setWindowTitle(mainWindow_->windowTitle());
    startView_ = view;
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        view->move(screen->availableGeometry().center() - view->rect().center());
    view->show();

    // Listening starts only after the observers are registered, so no arrival announced from here
    // on is missed.
    NVXIpodPool::singleton().startListen();
    view->setStatus(Localization::text("MSG_Product_Start_Load_Connected_Device"));
    // A device the registry already holds was announced before this
    // controller listened: it is taken as if it had just arrived; so is a
    // report of the devices present that came before.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Queued so this replay runs after `start` returns, like the notifications themselves.
            if (NVXIPodPtr present = NVXIpodPool::singleton().getNextConnectedIpod())
                deviceConnected(present->uniqueKey());
            if (NVXIpodPool::singleton().areArrivalsSettled())
                decide(phase_.arrivalsSettled());
        },
        Qt::QueuedConnection);
}

void NVXAppDelegate::stopObserving()
{
    if (observing_)
        NotificationCenter::defaultCenter().removeObserver(this);
    observing_ = false;
}

void NVXAppDelegate::deviceConnected(const QString &key)
{
    // Once a device is held, or after the handover, arrivals are ignored here.
    if (iPod_ || handedOver_)
        return; // only the first device is taken here
    iPod_ = NVXIpodPool::singleton().getIPodByKey(key);
    // Only a device with a handle is reported to the phase as taken.
    if (iPod_ && iPod_->deviceHandle())
        decide(phase_.deviceTaken());
}

void NVXAppDelegate::deviceDisconnected(const QString &key)
{
    // The count is logged on every disconnect, but the held device is forgotten only when its key
    // matches.
    NVXLogManager::singleton().writeInfoLog(QStringLiteral("Connect device counts: %1 (AppDelegate)")
                                                .arg(NVXIpodPool::singleton().getConnectedDeviceCount()));
    if (!iPod_ || iPod_->uniqueKey() != key)
        return;
    NVXLogManager::singleton().writeInfoLog(QStringLiteral("Disconnect the device, uniqueKey:%1 (AppDelegate)").arg(key));
    iPod_ = nullptr;
}

void NVXAppDelegate::decide(StartPhase::Decision decision)
{
    if (handedOver_)
        return;
    switch (decision) {
    case StartPhase::Decision::Wait:
        return;
    case StartPhase::Decision::StartGrace:
        // The timer is owned by this object, so it cannot fire after destruction; when it fires,
        // the phase is asked again with the current settled state.
        QTimer::singleShot(graceMs_, this, [this] {
            decide(phase_.graceOver(NVXIpodPool::singleton().areArrivalsSettled()));
        });
        return;
    case StartPhase::Decision::NoDevice:
        enterNoConnectView();
        return;
    case StartPhase::Decision::Load:
        // An existing session means a load is already under way, so a repeated Load decision does
        // nothing.
        if (mainWindow_->session())
            return; // being loaded already
        if (startView_)
            startView_->setStatus(Localization::text("MSG_Product_Start_Get_Photo_Data"));
        // With no device held, or when the window refuses it, the no-device view opens at once.
        if (!iPod_ || !mainWindow_->takeDevice(iPod_))
            enterNoConnectView();
        return;
    }
}

void NVXAppDelegate::bringToFront()
{
    // The start window is preferred while it exists.
    QWidget *window = startView_ ? static_cast<QWidget *>(startView_.data()) : mainWindow_.get();
    if (!window->isVisible())
        return; // the start window is about to give way to the main window
    // Clears only the minimized bit and keeps the other state bits, such as maximized.
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
}

void NVXAppDelegate::enterConnectView()
{
    // Set first, so queued decisions and signals that arrive later are ignored.
    handedOver_ = true;
    mainWindow_->show();
    closeStartWindow();
    // The window takes the next device when this one leaves.
    mainWindow_->startTakingDevices();
    stopObserving();
    emit mainWindowShown();
}

void NVXAppDelegate::enterNoConnectView()
{
    // Guards against a second entry, for example a load failure arriving after a grace timeout.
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

void NVXAppDelegate::closeStartWindow()
{
    if (alert_)
        alert_->close();
    if (startView_) {
        startView_->close();
        // Deleted later rather than at once; the pointer is cleared immediately so
        // `isStartWindowOpen` and `bringToFront` see the start window as gone.
        startView_->deleteLater();
        startView_ = nullptr;
    }
}
