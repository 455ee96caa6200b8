#pragma once

#include <QString>

#include <cstdint>

// Texts a person can act on for the device-level statuses of
// MobileDeviceStatus (what to do on the device or the computer), for the
// no-device view's status line, the passcode notice and the command line.
class DeviceStatusText {
public:
    DeviceStatusText() = delete;
    // An empty text for success; a generic text with the status in hex for
    // a status without its own text.
    static QString describe(std::uint32_t status);
};
