#pragma once

#include "AfcConnection.h"
#include "UsbLink.h"

#include <QByteArray>

#include <memory>
#include <mutex>

// One file-service connection of a real device. The protocol (a 40-byte
// header, the operation's arguments and data) is spoken here over a
// UsbLink: every answer is waited for at most the answer time-out, and one
// that announces more than UsbLimits::kMaxFileAnswer (for a file read: more
// than was asked for) is refused unread, as the device's fault. After a
// failure of the link every call fails as a closed connection without
// touching it; so does every call once the device has left.
//
// Unless made writable, every call that would change the device (writing
// opens, writes, sizes, folders, removals, renames, links, times) is
// refused as not permitted before it reaches the device: this program
// writes nothing to a real device. Calls are serialised per connection.
class UsbAfcConnection : public AfcConnection {
public:
    // `keepAlive` holds whatever else the connection needs while it lives
    // (a container service that handed its link over).
    UsbAfcConnection(std::shared_ptr<UsbLink> link, bool writable, std::shared_ptr<void> keepAlive = {});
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
    // Asks for at most UsbLimits::kMaxFileReadRequest bytes at a time.
    std::uint32_t fileRead(std::uint64_t ref, char *buffer, std::uint32_t *length) override;
    std::uint32_t fileWrite(std::uint64_t ref, const char *buffer, std::uint32_t length) override;
    std::uint32_t fileClose(std::uint64_t ref) override;
    std::uint32_t fileSeek(std::uint64_t ref, qint64 offset, int whence) override;
    std::uint32_t fileTell(std::uint64_t ref, std::uint64_t *position) override;
    std::uint32_t fileSetSize(std::uint64_t ref, std::uint64_t size) override;
    std::uint32_t fileLock(std::uint64_t ref, std::uint64_t operation) override;
    std::uint32_t setModTime(const QString &path, std::uint64_t nanoseconds) override;

    // Operations of the protocol.
    enum Operation : quint64 {
        OpStatus = 0x01,
        OpData = 0x02,
        OpReadDir = 0x03,
        OpRemovePath = 0x08,
        OpMakeDir = 0x09,
        OpGetFileInfo = 0x0a,
        OpGetDevInfo = 0x0b,
        OpFileOpen = 0x0d,
        OpFileOpenResult = 0x0e,
        OpFileRead = 0x0f,
        OpFileWrite = 0x10,
        OpFileSeek = 0x11,
        OpFileTell = 0x12,
        OpFileTellResult = 0x13,
        OpFileClose = 0x14,
        OpFileSetSize = 0x15,
        OpRenamePath = 0x18,
        OpFileLock = 0x1b,
        OpMakeLink = 0x1c,
        OpSetFileModTime = 0x1e,
    };

private:
    struct Answer {
        quint64 operation = 0;
        QByteArray arguments; // the answer's header data
        QByteArray payload;
    };
    // One request and its answer: the status of a status answer, or
    // success with the answer. `maxPayload` bounds what may come.
    std::uint32_t call(quint64 operation, const QByteArray &arguments, const QByteArray &payload, Answer *answer,
                       quint64 maxPayload);
    std::uint32_t call(quint64 operation, const QByteArray &arguments, Answer *answer = nullptr);

    std::mutex mutex_;
    std::shared_ptr<UsbLink> link_;
    quint64 packetNumber_ = 0;
    const bool writable_;
    std::shared_ptr<void> keepAlive_;
};
