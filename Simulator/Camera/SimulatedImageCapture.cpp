/*
 * Hooks simulated devices into the image-capture browser. install() registers, once, a camera
 * factory that gives each SimulatedDevice a SimulatedCamera and declines any other device.
 * faults() hands every camera of one device the same SimulatedCameraFaults, kept in a
 * mutex-guarded registry keyed by device address.
 */
#include "SimulatedImageCapture.h"

#include "ImageCapture.h"
#include "SimulatedCamera.h"
#include "SimulatedDevice.h"

#include <QHash>

#include <mutex>

namespace {

struct Registry {
    std::mutex mutex;
    QHash<const SimulatedDevice *, std::pair<std::weak_ptr<SimulatedDevice>, std::shared_ptr<SimulatedCameraFaults>>>
        byDevice;
};

Registry &registry()
{
    static Registry r;
    return r;
}

} // namespace

void SimulatedImageCapture::install()
{
    static std::once_flag once;
    std::call_once(once, [] {
        ImageCapture::addCameraFactory([](const AMDeviceRef &device) -> std::shared_ptr<ICDevice> {
            auto simulated = std::dynamic_pointer_cast<SimulatedDevice>(device);
            if (!simulated)
                return nullptr;
            return std::make_shared<SimulatedCamera>(simulated, faults(simulated));
        });
    });
}

std::shared_ptr<SimulatedCameraFaults> SimulatedImageCapture::faults(const std::shared_ptr<SimulatedDevice> &device)
{
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    // Entries whose device has died are dropped first, so a new device at a reused address gets
    // fresh switches rather than stale ones.
    for (auto it = r.byDevice.begin(); it != r.byDevice.end();)
        it = it->first.expired() ? r.byDevice.erase(it) : std::next(it);
    auto &entry = r.byDevice[device.get()];
    // operator[] inserts an empty pair for an unseen device, and the null faults pointer marks it
    // for filling.
    if (!entry.second)
        entry = {device, std::make_shared<SimulatedCameraFaults>()};
    return entry.second;
}
