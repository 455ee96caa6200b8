#pragma once

#include <QVariant>

#include <libimobiledevice/afc.h>
#include <libimobiledevice/lockdown.h>
#include <plist/plist.h>

#include <cstdint>

// Translations between libimobiledevice's results and the statuses and types
// of the device call set.
class UsbStatus {
public:
    UsbStatus() = delete;

    // A lockdownd result as a device-level status. The pairing states become
    // the statuses the person must act on; a broken link is a transport
    // error, or "gone" when the device has left.
    static std::uint32_t fromLockdown(lockdownd_error_t error, bool deviceGone);
    // A file-service result as the file-service status of the same meaning.
    // The library's own failures (link lost, short answers) read as a closed
    // connection.
    static std::uint32_t fromAfc(afc_error_t error);
    // Our open modes on the wire: read/write and write-with-truncate are
    // swapped there. 0 for a mode we do not have.
    static std::uint64_t afcOpenModeOnWire(std::uint64_t mode);
    // Our lock operations (2 shared, 6 exclusive, 8 unlock; 4 added: do not
    // wait) on the wire, which never waits. 0 for an unknown operation.
    static std::uint64_t afcLockOnWire(std::uint64_t operation);
    // A value the device sent, through the bounded property-list reader.
    static QVariant toVariant(plist_t node);
};
