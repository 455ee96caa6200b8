#pragma once

#include "AfcConnection.h"
#include "SimulatedLink.h"

#include <memory>

// A file-service connection of a simulated device as seen through its link
// (see SimulatedLink): every call first waits the request latency, a read
// then waits for the bytes it answers and a write for the bytes it sends,
// and the call is passed on to the connection that serves the files. A
// device that leaves during a wait fails the call as a departed device
// does; closing a file still releases it.
class SimulatedLinkConnection : public AfcConnection {
public:
    // `files` itself when the link is off, else `files` behind the link.
    static std::shared_ptr<AfcConnection> over(const std::shared_ptr<SimulatedLink> &link,
                                               std::shared_ptr<AfcConnection> files);

    SimulatedLinkConnection(std::shared_ptr<SimulatedLink> link, std::shared_ptr<AfcConnection> files);

    std::uint32_t fileInfo(const QString &path, QMap<QString, QString> *info) override;
    std::uint32_t deviceInfo(QMap<QString, QString> *info) override;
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
    std::shared_ptr<SimulatedLink> link_;
    std::shared_ptr<AfcConnection> files_;
};
