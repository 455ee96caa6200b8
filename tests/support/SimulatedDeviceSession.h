#pragma once

#include "DeviceEvents.h"
#include "DeviceArrival.h"
#include "DeviceRegistry.h"
#include "NotificationCenter.h"

#include <memory>

// One simulated device folder attached and registered as the application
// does it: the hub attaches it, the registry hears of it and makes the
// record. Detaches and stops listening when destroyed.
class SimulatedDeviceSession {
public:
    explicit SimulatedDeviceSession(const QString &folder)
    {
        MobileDevice::setBackend(&SimulatedDeviceHub::instance());
        NotificationCenter::defaultCenter().addObserver(this, "Device_Connected", nullptr, [this](const Notification &n) {
            key = n.userInfo.value("DeviceInfo").value<DeviceArrival>().uniqueKey();
            arrived = true;
        });
        NotificationCenter::defaultCenter().addObserver(this, "Device_DisConnected", nullptr,
                                                        [this](const Notification &) { departed = true; });
        DeviceRegistry::singleton().startListen();
        device = SimulatedDeviceHub::instance().attach(folder);
        if (device && spinUntil([this] { return arrived; }))
            record = DeviceRegistry::singleton().recordForKey(key);
    }
    ~SimulatedDeviceSession()
    {
        detachAllSimulatedDevices();
        NotificationCenter::defaultCenter().removeObserver(this);
        DeviceRegistry::singleton().applicationWillTerminate();
        MobileDevice::setBackend(nullptr);
    }
    SimulatedDeviceSession(const SimulatedDeviceSession &) = delete;
    SimulatedDeviceSession &operator=(const SimulatedDeviceSession &) = delete;

    std::shared_ptr<SimulatedDevice> device;
    DeviceRecordPtr record;
    QString key;
    bool arrived = false;
    bool departed = false;
};
