#include "UsbStatus.h"

#include "AfcConnection.h"
#include "MobileDeviceStatus.h"
#include "PropertyList.h"

#include <cstdlib>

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
        return deviceGone ? kDeviceGone : kTransportError;
    }
}

std::uint32_t UsbStatus::fromAfc(afc_error_t error)
{
    if (error >= AFC_E_SUCCESS && error <= AFC_E_INTERNAL_ERROR && error != AFC_E_OP_TIMEOUT)
        return std::uint32_t(error); // the wire's numbering is ours
    if (error == AFC_E_DIR_NOT_EMPTY)
        return kAfcPermissionDenied;
    return kAfcNotConnected; // link errors, time-outs, short or malformed answers
}

std::uint64_t UsbStatus::afcOpenModeOnWire(std::uint64_t mode)
{
    switch (mode) {
    case AfcConnection::ReadOnly:
        return AFC_FOPEN_RDONLY;
    case AfcConnection::WriteOnly: // create and truncate
        return AFC_FOPEN_WRONLY;
    case AfcConnection::ReadWrite: // create, keep the content
        return AFC_FOPEN_RW;
    default:
        return 0;
    }
}

std::uint64_t UsbStatus::afcLockOnWire(std::uint64_t operation)
{
    switch (operation) {
    case 2:
        return AFC_LOCK_SH;
    case 6:
        return AFC_LOCK_EX;
    case 8:
    case 12:
        return AFC_LOCK_UN;
    default:
        return 0;
    }
}

QVariant UsbStatus::toVariant(plist_t node)
{
    if (!node)
        return {};
    switch (plist_get_node_type(node)) {
    case PLIST_STRING: {
        char *s = nullptr;
        plist_get_string_val(node, &s);
        const QString text = QString::fromUtf8(s);
        std::free(s);
        return text;
    }
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return bool(b);
    }
    case PLIST_UINT: {
        uint64_t v = 0;
        plist_get_uint_val(node, &v);
        return qint64(v);
    }
    case PLIST_REAL: {
        double v = 0;
        plist_get_real_val(node, &v);
        return v;
    }
    default: {
        // Containers and data go through the reader that bounds size,
        // count and depth.
        char *bin = nullptr;
        uint32_t length = 0;
        plist_to_bin(node, &bin, &length);
        if (!bin)
            return {};
        const QVariant value = PropertyList::fromBinary(QByteArray(bin, qsizetype(length)));
        std::free(bin);
        return value;
    }
    }
}
