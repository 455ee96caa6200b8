#pragma once

#include <QString>

#include <libimobiledevice/lockdown.h>

#include <cstdint>

// Translations between the device's protocols (and libimobiledevice's
// results) and the statuses and values of the device call set.
class UsbStatus {
public:
    UsbStatus() = delete;

    // A result of the library's lockdown client (its pairing handshake) as
    // a device-level status. The pairing states become the statuses the
    // person must act on; a broken link is a transport error, or "gone" when
    // the device has left.
    static std::uint32_t fromLockdown(lockdownd_error_t error, bool deviceGone);
    // The "Error" of a lockdown answer as a device-level status (0 for
    // none); an error without a status of its own is a transport error.
    static std::uint32_t fromLockdownError(const QString &error);
    // A file-service status on the wire as the file-service status of the
    // same meaning (the wire's numbering is ours; the few others read as a
    // closed connection or a refusal).
    static std::uint32_t fromAfcWire(quint64 code);
    // Our open modes on the wire: read/write and write-with-truncate are
    // swapped there. 0 for a mode we do not have.
    static std::uint64_t afcOpenModeOnWire(std::uint64_t mode);
    // Our lock operations (2 shared, 6 exclusive, 8 unlock; 4 added: do not
    // wait) on the wire, which never waits. 0 for an unknown operation.
    static std::uint64_t afcLockOnWire(std::uint64_t operation);
};
