#include "DeviceArrivals.h"

#include "MobileDevice.h"
#include "NVXBaseInfo.h"
#include "NVXIpodPool.h"
#include "NotificationCenter.h"
#include "SimulatedDeviceHub.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

DeviceArrivals::DeviceArrivals()
{
    MobileDevice::setBackend(&SimulatedDeviceHub::instance());
    NotificationCenter &nc = NotificationCenter::defaultCenter();
    nc.addObserver(this, QStringLiteral("Device_Connected"), nullptr, [this](const Notification &n) {
        ++reports_;
        const auto info = n.userInfo.value(QStringLiteral("DeviceInfo")).value<NVXBaseInfo>();
        if (const NVXIPodPtr record = NVXIpodPool::singleton().getIPodByKey(info.uniqueKey()))
            records_.append(record);
    });
    nc.addObserver(this, QStringLiteral("Device_Need_Passcode"), nullptr, [this](const Notification &n) {
        ++reports_;
        ++locked_;
        lockedMessage_ = n.value.toString();
    });
    nc.addObserver(this, QStringLiteral("Device_DisConnected"), nullptr,
                   [this](const Notification &n) { departed_.append(n.value.toString()); });
}

DeviceArrivals::~DeviceArrivals()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    NVXIpodPool::singleton().stopListen();
}

bool DeviceArrivals::attach(const QStringList &folders, QString *error)
{
    for (const QString &folder : folders) {
        auto device = SimulatedDeviceHub::instance().attach(folder, error);
        if (!device)
            return false;
        simulated_.append(device);
    }
    return true;
}

bool DeviceArrivals::waitForArrivals(int timeoutMs)
{
    NVXIpodPool::singleton().startListen();
    const QDeadlineTimer deadline(timeoutMs);
    while (reports_ < simulated_.size() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return reports_ >= simulated_.size();
}
