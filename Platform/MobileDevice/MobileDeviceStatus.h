#pragma once

#include <cstdint>

// Statuses of the device call set: 0 is success everywhere.
namespace MobileDeviceStatus {

// Device-level calls (connect, session, service start).
constexpr std::uint32_t kSuccess = 0;
constexpr std::uint32_t kPasscodeLocked = 0xe8000025; // the device asks for its passcode
constexpr std::uint32_t kDeviceGone = 0xe8000084;      // the device is no longer attached
constexpr std::uint32_t kServiceNotFound = 0xe8000022; // the device offers no such service
constexpr std::uint32_t kNotConnected = 0xe800000a;    // no connection or session open
// Pairing states of a real device: the person must act on the device first.
constexpr std::uint32_t kTrustPending = 0xe800008a;   // "Trust this computer?" not answered yet
constexpr std::uint32_t kTrustRefused = 0xe8000096;   // the person answered "Don't Trust"
constexpr std::uint32_t kNotPaired = 0xe8000007;      // no pair record, or the device no longer knows this host
constexpr std::uint32_t kTransportError = 0xe8000065; // the USB device service or the link failed
// A device that breaks its protocol: it did not answer in time (or stopped
// in the middle of an answer), or it sent an answer too large or unreadable.
// The device's own text says which (BackendDevice::problem()).
constexpr std::uint32_t kDeviceNotAnswering = 0xe80000b0;
constexpr std::uint32_t kDeviceBadAnswer = 0xe80000b1;

// Whether the status is a device breaking its protocol.
constexpr bool isDeviceFault(std::uint32_t status)
{
    return status == kDeviceNotAnswering || status == kDeviceBadAnswer;
}

// Whether the status asks the person to do something on the device (unlock
// it, answer or change the trust question) before it can be used.
constexpr bool needsPersonOnDevice(std::uint32_t status)
{
    return status == kPasscodeLocked || status == kTrustPending || status == kTrustRefused || status == kNotPaired;
}

// File-service calls.
constexpr std::uint32_t kAfcUnknown = 1;
constexpr std::uint32_t kAfcNotDirectory = 4;      // a listing of something that is no folder
constexpr std::uint32_t kAfcInvalidArgument = 7;
constexpr std::uint32_t kAfcObjectNotFound = 8;
constexpr std::uint32_t kAfcObjectIsDirectory = 9;
constexpr std::uint32_t kAfcPermissionDenied = 10;
constexpr std::uint32_t kAfcNotConnected = 11;    // the connection is closed or the device left
constexpr std::uint32_t kAfcOpNotSupported = 15;
constexpr std::uint32_t kAfcObjectExists = 16;
constexpr std::uint32_t kAfcNoSpace = 18;
constexpr std::uint32_t kAfcIoError = 20;

} // namespace MobileDeviceStatus
