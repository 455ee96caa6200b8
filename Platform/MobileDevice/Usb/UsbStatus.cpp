/*
 * Maps the library's lockdown results, lockdown Error strings and file-service wire values onto
 * device-level statuses, and open modes and lock operations onto wire values. Each is a fixed
 * table: unknown inputs fall to a transport error, a closed-connection status or 0.
 */
#include "UsbStatus.h"

#include "AfcConnection.h"
#include "MobileDeviceStatus.h"

#include <QHash>

using namespace MobileDeviceStatus;

std::uint32_t UsbStatus::fromLockdown(lockdownd_error_t error, bool deviceGone)
{
    switch (error) {
    case LOCKDOWN_E_SUCCESS:
        return kSuccess;
    case LOCKDOWN_E_PASSWORD_PROTECTED:
        return kPasscodeLocked;
    case LOCKDOWN_E_PAIRING_DIALOG_RESPONSE_PENDING:
        return kTrustPending;
    case LOCKDOWN_E_USER_DENIED_PAIRING:
        return kTrustRefused;
    case LOCKDOWN_E_INVALID_HOST_ID:
    case LOCKDOWN_E_MISSING_HOST_ID:
    case LOCKDOWN_E_MISSING_PAIR_RECORD:
    case LOCKDOWN_E_INVALID_PAIR_RECORD:
    case LOCKDOWN_E_INVALID_CONF:
    case LOCKDOWN_E_PAIRING_FAILED:
        return kNotPaired;
    case LOCKDOWN_E_INVALID_SERVICE:
    case LOCKDOWN_E_MISSING_SERVICE:
    case LOCKDOWN_E_SERVICE_PROHIBITED:
        return kServiceNotFound;
    case LOCKDOWN_E_NO_RUNNING_SESSION:
    case LOCKDOWN_E_SESSION_INACTIVE:
        return kNotConnected;
    default:
        // Any result not listed is a broken link, told apart only by whether the device has left.
        return deviceGone ? kDeviceGone : kTransportError;
    }
}

std::uint32_t UsbStatus::fromLockdownError(const QString &error)
{
    if (error.isEmpty())
        return kSuccess;
    static const QHash<QString, std::uint32_t> statuses{
        {QStringLiteral("PasswordProtected"), kPasscodeLocked},
        {QStringLiteral("PairingDialogResponsePending"), kTrustPending},
        {QStringLiteral("UserDeniedPairing"), kTrustRefused},
        {QStringLiteral("InvalidHostID"), kNotPaired},
        {QStringLiteral("InvalidPairRecord"), kNotPaired},
        {QStringLiteral("InvalidService"), kServiceNotFound},
        {QStringLiteral("MissingService"), kServiceNotFound},
        {QStringLiteral("ServiceProhibited"), kServiceNotFound},
        {QStringLiteral("NoRunningSession"), kNotConnected},
        {QStringLiteral("SessionInactive"), kNotConnected},
    };
    // An Error string not in the table is a transport error.
    return statuses.value(error, kTransportError);
}

std::uint32_t UsbStatus::fromAfcWire(quint64 code)
{
    // 12 is the service's own time-out; 23 its internal error, the last of
    // the wire's numbers.
    if (code <= 23 && code != 12)
        return std::uint32_t(code);
    if (code == 33) // a folder that is not empty
        return kAfcPermissionDenied;
    return kAfcNotConnected;
}

std::uint64_t UsbStatus::afcOpenModeOnWire(std::uint64_t mode)
{
    switch (mode) {
    case AfcConnection::ReadOnly:
        return 1; // r
    case AfcConnection::WriteOnly: // create and truncate
        return 3; // w
    case AfcConnection::ReadWrite: // create, keep the content
        return 2; // r+
    default:
        // Any other mode gives 0, a mode without a wire value.
        return 0;
    }
}

std::uint64_t UsbStatus::afcLockOnWire(std::uint64_t operation)
{
    switch (operation) {
    case 2:
    case 6: // shared or exclusive, never waiting on the wire
        // 2 gives 1|4 = 5 and 6 gives 2|4 = 6; 8 and 12, unlock without and with the no-wait bit,
        // both give 8|4 = 12, so every known operation carries 4 on the wire.
        return operation == 2 ? 1 | 4 : 2 | 4;
    case 8:
    case 12:
        return 8 | 4;
    // Anything else, e.g. 4 alone or 10, gives 0.
    default:
        return 0;
    }
}
