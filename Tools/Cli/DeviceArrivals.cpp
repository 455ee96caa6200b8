#include "DeviceArrivals.h"

#include "MobileDevice.h"
#include "NVXBaseInfo.h"
#include "NVXIpodPool.h"
#include "NotificationCenter.h"
#include "CompositeDeviceBackend.h"
#include "SimulatedDeviceHub.h"
#include "UsbDeviceBackend.h"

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
        lockedMessages_.append(n.value.toString());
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

QString DeviceArrivals::includeRealDevices()
{
    static CompositeDeviceBackend both({&UsbDeviceBackend::instance(), &SimulatedDeviceHub::instance()});
    MobileDevice::setBackend(&both);
    real_ = true;
    return UsbDeviceBackend::serviceProblem();
}

NVXIPodPtr DeviceArrivals::realRecord(const QString &udid) const
{
    for (const NVXIPodPtr &record : records_) {
        const auto &device = record->deviceHandle();
        if (!device || !device->isRealDevice())
            continue;
        if (udid.isEmpty() || device->udid().compare(udid, Qt::CaseInsensitive) == 0)
            return record;
    }
    return nullptr;
}

bool DeviceArrivals::waitForArrivals(int timeoutMs)
{
    NVXIpodPool::singleton().startListen();
    // Subscribing listed the real devices present; those over Wi-Fi are
    // not taken up by the listener, so they are not waited for.
    qsizetype expected = simulated_.size();
    if (real_)
        for (const auto &d : UsbDeviceBackend::instance().attachedDevices())
            expected += d->interfaceType() != 2 ? 1 : 0;
    const QDeadlineTimer deadline(timeoutMs);
    while (reports_ < expected && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return reports_ >= expected;
}
