#pragma once

#include "DeviceEvents.h"
#include "DeviceRegistry.h"

#include <QObject>

#include <memory>

// One simulated device folder attached and registered as the application
// does it: the hub attaches it, the registry hears of it and makes the
// record. Detaches and stops listening when destroyed.
class SimulatedDeviceSession {
public:
    explicit SimulatedDeviceSession(const QString &folder)
    {
        MobileDevice::setBackend(&SimulatedDeviceHub::instance());
        QObject::connect(&DeviceRegistry::singleton(), &DeviceRegistry::deviceArrived, &receiver_,
                         [this](const QString &arrivedKey) {
                             key = arrivedKey;
                             arrived = true;
                         });
        QObject::connect(&DeviceRegistry::singleton(), &DeviceRegistry::deviceLeft, &receiver_,
                         [this] { departed = true; });
        DeviceRegistry::singleton().startListen();
        device = SimulatedDeviceHub::instance().attach(folder);
        if (device && spinUntil([this] { return arrived; }))
            record = DeviceRegistry::singleton().recordForKey(key);
    }
    ~SimulatedDeviceSession()
    {
        detachAllSimulatedDevices();
        DeviceRegistry::singleton().disconnect(&receiver_);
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

private:
    QObject receiver_; // the context of the connections to the registry
};
