#pragma once

#include "ICDevice.h"
#include "MobileDevice.h"

#include <QString>

#include <functional>
#include <memory>

// The cameras device backends offer. A backend that can list and delete a
// device's camera files adds a factory once; the browser asks the factories
// for each attached device, and a device no factory serves (a real device
// on USB: deleting its pictures needs a service this program cannot reach)
// is reported as a device without a camera, with the reason.
namespace ImageCapture {
// A camera for the device, or nullptr when the device is not of the
// factory's backend.
using CameraFactory = std::function<std::shared_ptr<ICDevice>(const AMDeviceRef &device)>;
int addCameraFactory(CameraFactory factory);
void removeCameraFactory(int id);
// The camera of a device, or a device without one (never nullptr for a device).
std::shared_ptr<ICDevice> deviceFor(const AMDeviceRef &device);
// The reason given for a device no factory serves.
QString unsupportedDeviceReason();
} // namespace ImageCapture
