#include "NVXAppDelegate.h"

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

NVXAppDelegate::NVXAppDelegate(int tickMs, QObject *parent)
    : QObject(parent), tickMs_(tickMs), mainWindow_(std::make_unique<NVXMainWindowController>())
{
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
    connect(mainWindow_.get(), &NVXMainWindowController::deviceLeft, this, [this] {
        // The device being loaded left: nothing to wait for any more.
        if (!handedOver_ && phase_.isFinished()) {
            iPod_ = nullptr;
            enterNoConnectView();
        }
    });
}

NVXAppDelegate::~NVXAppDelegate()
{
    stopObserving();
    delete startView_;
}

void NVXAppDelegate::start()
{
    NVXLogManager::singleton().writeInfoLog(QStringLiteral("Product start!"));
    NotificationCenter &nc = NotificationCenter::defaultCenter();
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
                if (alert_)
                    alert_->close();
                auto *box = new QMessageBox(QMessageBox::Information, mainWindow_->windowTitle(), message,
                                            QMessageBox::Ok, startView_);
                box->button(QMessageBox::Ok)->setText(Localization::text("MSG_COM_Confirm_OK"));
                box->setAttribute(Qt::WA_DeleteOnClose);
                alert_ = box;
                box->open();
            },
            Qt::QueuedConnection);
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

    if (tickMs_ > 0) {
        timer_ = new QTimer(this);
        timer_->setInterval(tickMs_);
        connect(timer_, &QTimer::timeout, this, &NVXAppDelegate::tick);
        timer_->start();
    }
    NVXIpodPool::singleton().startListen();
    // A device the registry already holds was announced before this
    // controller listened: it is taken as if it had just arrived.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (NVXIPodPtr present = NVXIpodPool::singleton().getNextConnectedIpod())
                deviceConnected(present->uniqueKey());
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
    if (iPod_ || handedOver_)
        return; // only the first device is taken here
    iPod_ = NVXIpodPool::singleton().getIPodByKey(key);
}

void NVXAppDelegate::deviceDisconnected(const QString &key)
{
    NVXLogManager::singleton().writeInfoLog(QStringLiteral("Connect device counts: %1 (AppDelegate)")
                                                .arg(NVXIpodPool::singleton().getConnectedDeviceCount()));
    if (!iPod_ || iPod_->uniqueKey() != key)
        return;
    NVXLogManager::singleton().writeInfoLog(QStringLiteral("Disconnect the device, uniqueKey:%1 (AppDelegate)").arg(key));
    iPod_ = nullptr;
}

void NVXAppDelegate::tick()
{
    if (handedOver_)
        return;
    if (startView_)
        startView_->setStatus(Localization::text("MSG_Product_Start_Load_Connected_Device"));
    const bool taken = iPod_ && iPod_->deviceHandle();
    switch (phase_.tick(taken)) {
    case StartPhase::Decision::Wait: return;
    case StartPhase::Decision::NoDevice:
        if (timer_)
            timer_->stop();
        QTimer::singleShot(noDevicePause_, this, [this] {
            if (!handedOver_)
                enterNoConnectView();
        });
        return;
    case StartPhase::Decision::Load:
        if (timer_)
            timer_->stop();
        if (startView_)
            startView_->setStatus(Localization::text("MSG_Product_Start_Get_Photo_Data"));
        if (!mainWindow_->takeDevice(iPod_))
            enterNoConnectView();
        return;
    }
}

void NVXAppDelegate::enterConnectView()
{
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
    if (handedOver_)
        return;
    handedOver_ = true;
    if (timer_)
        timer_->stop();
    stopObserving();
    mainWindow_->show();
    closeStartWindow();
    mainWindow_->startTakingDevices();
    emit mainWindowShown();
}

void NVXAppDelegate::closeStartWindow()
{
    if (alert_)
        alert_->close();
    if (startView_) {
        startView_->close();
        startView_->deleteLater();
        startView_ = nullptr;
    }
}
