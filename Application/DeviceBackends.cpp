#include "DeviceBackends.h"

#include "CompositeDeviceBackend.h"
#include "MobileDevice.h"
#include "ProductInfo.h"
#include "SimulatedDeviceHub.h"
#include "SimulatedImageCapture.h"
#include "SimulatedSyncAgent.h"
#include "SyncSession.h"
#include "UsbDeviceBackend.h"

namespace {

// Real devices and simulated ones together. Made on first use, after the
// two parts (so it goes before them at the end of the process), and kept
// to the end: a subscription made through it may outlive any one setup.
DeviceBackend *realAndSimulated()
{
    static CompositeDeviceBackend both({&UsbDeviceBackend::instance(), &SimulatedDeviceHub::instance()});
    return &both;
}

} // namespace

DeviceBackends::DeviceBackends(Options options)
{
    // The hub is made here at the latest, so it outlives a setup that lives
    // to the end of the process too.
    MobileDevice::setBackend(&SimulatedDeviceHub::instance());
    if (options.testFlag(RealDevices))
        includeRealDevices();
    if (options.testFlag(SimulatedCamera))
        SimulatedImageCapture::install();
    if (options.testFlag(SimulatedSyncAgent))
        SimulatedSyncAgent::install();
    // The library identifier a sync names, from the program's settings.
    SyncSession::setLibraryIdentifier(ProductInfo::singleton().iTunesVersion());
}

DeviceBackends::~DeviceBackends()
{
    for (const auto &device : std::as_const(attached_))
        SimulatedDeviceHub::instance().detach(device);
    MobileDevice::setBackend(nullptr);
}

void DeviceBackends::includeRealDevices()
{
    if (real_)
        return;
    MobileDevice::setBackend(realAndSimulated());
    real_ = true;
}

QString DeviceBackends::serviceProblem() const { return real_ ? UsbDeviceBackend::serviceProblem() : QString(); }

std::shared_ptr<SimulatedDevice> DeviceBackends::attach(const QString &folder, QString *error)
{
    auto device = SimulatedDeviceHub::instance().attach(folder, error);
    if (device)
        attached_.append(device);
    return device;
}

void DeviceBackends::detach(const std::shared_ptr<SimulatedDevice> &device)
{
    attached_.removeOne(device);
    SimulatedDeviceHub::instance().detach(device);
}
