#pragma once

#include <cstdint>

// Statuses of the sync-connection calls: 0 is success everywhere.
namespace AirTrafficHostStatus {

constexpr std::uint32_t kSuccess = 0;
constexpr std::uint32_t kInvalidConnection = 1; // no connection, or one invalidated or released
constexpr std::uint32_t kDeviceGone = 2;        // the device left
constexpr std::uint32_t kRefused = 3;           // the device did not take the message

} // namespace AirTrafficHostStatus
