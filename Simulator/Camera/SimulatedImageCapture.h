#pragma once

#include "SimulatedCameraFaults.h"

#include <memory>

class SimulatedDevice;

// Makes simulated devices offer their camera to the image-capture browser.
class SimulatedImageCapture {
public:
    SimulatedImageCapture() = delete;
    // Safe to call more than once.
    static void install();
    // The camera switches of a device (made on first use, kept while it lives).
    static std::shared_ptr<SimulatedCameraFaults> faults(const std::shared_ptr<SimulatedDevice> &device);
};
