#pragma once

#include "AfcConnection.h"

#include <libimobiledevice/afc.h>
#include <libimobiledevice/libimobiledevice.h>

#include <atomic>
#include <memory>

// One file-service connection of a real device, over libimobiledevice's AFC
// client. It owns its device handle, so it outlives the lockdownd session
// that started it. Once the device has left every call fails as a closed
// connection without touching the link. Unless made writable, every call
// that would change the device (writing opens, writes, sizes, folders,
// removals, renames, links, times) is refused as not permitted before it
// reaches the device: this program writes nothing to a real device.
class UsbAfcConnection : public AfcConnection {
public:
    // Takes ownership of both handles (the device handle may be null when
    // the client does not need one of its own). `keepAlive` holds whatever
    // owns the link underneath (a service that handed its connection over)
    // until the client is freed.
    UsbAfcConnection(idevice_t device, afc_client_t client, std::shared_ptr<std::atomic<bool>> gone,
                     bool writable, std::shared_ptr<void> keepAlive = {});
    ~UsbAfcConnection() override;
    UsbAfcConnection(const UsbAfcConnection &) = delete;
    UsbAfcConnection &operator=(const UsbAfcConnection &) = delete;

    std::uint32_t fileInfo(const QString &path, QMap<QString, QString> *info) override;
    std::uint32_t deviceInfo(QMap<QString, QString> *info) override;
    // The device's own listing: "." and ".." included, as ours are.
    std::uint32_t readDirectory(const QString &path, QStringList *names) override;
    std::uint32_t makeDirectory(const QString &path) override;
    std::uint32_t removePath(const QString &path) override;
    std::uint32_t renamePath(const QString &from, const QString &to) override;
    std::uint32_t linkPath(std::uint64_t type, const QString &target, const QString &link) override;
    std::uint32_t fileOpen(const QString &path, std::uint64_t mode, std::uint64_t *ref) override;
    std::uint32_t fileRead(std::uint64_t ref, char *buffer, std::uint32_t *length) override;
    std::uint32_t fileWrite(std::uint64_t ref, const char *buffer, std::uint32_t length) override;
    std::uint32_t fileClose(std::uint64_t ref) override;
    std::uint32_t fileSeek(std::uint64_t ref, qint64 offset, int whence) override;
    std::uint32_t fileTell(std::uint64_t ref, std::uint64_t *position) override;
    std::uint32_t fileSetSize(std::uint64_t ref, std::uint64_t size) override;
    std::uint32_t fileLock(std::uint64_t ref, std::uint64_t operation) override;
    std::uint32_t setModTime(const QString &path, std::uint64_t nanoseconds) override;

private:
    bool gone() const { return gone_ && gone_->load(); }

    idevice_t device_;
    afc_client_t client_;
    std::shared_ptr<std::atomic<bool>> gone_;
    bool writable_;
    std::shared_ptr<void> keepAlive_;
};
