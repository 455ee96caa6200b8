/*
 * Turns a device-level status into a sentence telling a person what to do. Each named status of
 * MobileDeviceStatus that needs action on the device or the computer has its own text. Success
 * gives no text at all, and any other value gets a generic sentence that carries the raw number.
 */
#include "DeviceStatusText.h"

#include "MobileDeviceStatus.h"

using namespace MobileDeviceStatus;

QString DeviceStatusText::describe(std::uint32_t status)
{
    switch (status) {
    case kSuccess:
        return {};
    case kPasscodeLocked:
        return QStringLiteral("The device is locked with a passcode. Unlock it; it is read as soon as it is.");
    case kTrustPending:
        return QStringLiteral("The device asks whether to trust this computer. Unlock it and tap \"Trust\".");
    case kTrustRefused:
        return QStringLiteral("The device does not trust this computer. Unplug it, plug it in again and tap "
                              "\"Trust\" this time.");
    case kNotPaired:
        return QStringLiteral("This computer is not paired with the device (no pair record, or the device "
                              "forgot it). Unlock the device, unplug it, plug it in again and tap \"Trust\".");
    case kTransportError:
        return QStringLiteral("The connection to the device failed. Check the cable and plug the device in again.");
    case kDeviceNotAnswering:
        return QStringLiteral("The device does not answer. Unplug it and plug it in again.");
    case kDeviceBadAnswer:
        return QStringLiteral("The device sent an answer that cannot be used. Unplug it and plug it in again.");
    case kDeviceGone:
        return QStringLiteral("The device is no longer attached.");
    case kServiceNotFound:
        return QStringLiteral("The device does not offer the service that was asked for.");
    case kNotConnected:
        return QStringLiteral("No connection to the device is open.");
    default:
        // File-service statuses such as kAfcNotConnected have no case here, so they land in this
        // branch. The number is written as eight lower-case hex digits, zero-padded. For example,
        // status 11 gives "The device answered with error 0000000b."
        return QStringLiteral("The device answered with error %1.").arg(status, 8, 16, QLatin1Char('0'));
    }
}
