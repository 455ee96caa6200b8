/*
 * Puts the link's delays in front of a file-service connection: each call first waits one request
 * latency and, when the device left during it, answers kAfcNotConnected without touching the inner
 * connection. Reads and writes also wait for their bytes to cross the shared pipe, reads after the
 * inner call and writes before it. over() leaves the connection unwrapped when the link is off, so
 * a device with no Link pays no extra layer.
 */
#include "SimulatedLinkConnection.h"

#include "MobileDeviceStatus.h"

using namespace MobileDeviceStatus;

std::shared_ptr<AfcConnection> SimulatedLinkConnection::over(const std::shared_ptr<SimulatedLink> &link,
                                                             std::shared_ptr<AfcConnection> files)
{
    // With no link, a link that is off, or no connection, the connection comes back as it is (null
    // stays null).
    if (!link || link->isOff() || !files)
        return files;
    return std::make_shared<SimulatedLinkConnection>(link, std::move(files));
}

SimulatedLinkConnection::SimulatedLinkConnection(std::shared_ptr<SimulatedLink> link,
                                                 std::shared_ptr<AfcConnection> files)
    : link_(std::move(link)), files_(std::move(files))
{
}

std::uint32_t SimulatedLinkConnection::fileInfo(const QString &path, QMap<QString, QString> *info)
{
    // Latency first, and the inner call only when the device is still there; the other path calls
    // below follow the same pattern.
    return link_->request() ? files_->fileInfo(path, info) : kAfcNotConnected;
}

std::uint32_t SimulatedLinkConnection::deviceInfo(QMap<QString, QString> *info)
{
    return link_->request() ? files_->deviceInfo(info) : kAfcNotConnected;
}

std::uint32_t SimulatedLinkConnection::readDirectory(const QString &path, QStringList *names)
{
    return link_->request() ? files_->readDirectory(path, names) : kAfcNotConnected;
}

std::uint32_t SimulatedLinkConnection::makeDirectory(const QString &path)
{
    return link_->request() ? files_->makeDirectory(path) : kAfcNotConnected;
}

std::uint32_t SimulatedLinkConnection::removePath(const QString &path)
{
    return link_->request() ? files_->removePath(path) : kAfcNotConnected;
}

std::uint32_t SimulatedLinkConnection::renamePath(const QString &from, const QString &to)
{
    return link_->request() ? files_->renamePath(from, to) : kAfcNotConnected;
}

std::uint32_t SimulatedLinkConnection::linkPath(std::uint64_t type, const QString &target, const QString &link)
{
    return link_->request() ? files_->linkPath(type, target, link) : kAfcNotConnected;
}

std::uint32_t SimulatedLinkConnection::fileOpen(const QString &path, std::uint64_t mode, std::uint64_t *ref)
{
    *ref = 0;
    // ref was zeroed first so the caller sees no handle when the wait fails and the inner
    // connection is never asked.
    return link_->request() ? files_->fileOpen(path, mode, ref) : kAfcNotConnected;
}

std::uint32_t SimulatedLinkConnection::fileRead(std::uint64_t ref, char *buffer, std::uint32_t *length)
{
    // A failed wait reports zero bytes, so the caller does not read the buffer.
    if (!link_->request()) {
        *length = 0;
        return kAfcNotConnected;
    }
    // On success only the count actually read is timed on the pipe: a read asking 65,536 bytes
    // that gets 100 waits for 100.
    const std::uint32_t status = files_->fileRead(ref, buffer, length);
    // The answer carries the bytes read; a device that leaves before they
    // arrive delivers none.
    if (status == kSuccess && !link_->transfer(*length)) {
        *length = 0;
        // The inner read has already happened; only its bytes are withheld from the caller.
        return kAfcNotConnected;
    }
    return status;
}

std::uint32_t SimulatedLinkConnection::fileWrite(std::uint64_t ref, const char *buffer, std::uint32_t length)
{
    // The bytes cross before the device can answer, even when it then
    // refuses them.
    if (!link_->request() || !link_->transfer(length))
        return kAfcNotConnected;
    // The full requested length has been timed even when the inner write then fails or takes fewer
    // bytes.
    return files_->fileWrite(ref, buffer, length);
}

std::uint32_t SimulatedLinkConnection::fileClose(std::uint64_t ref)
{
    // The handle is released even when the device left during the wait.
    link_->request();
    // The inner close runs whatever the wait answered, so a departure does not keep a handle open;
    // the inner status is what the caller gets.
    return files_->fileClose(ref);
}

std::uint32_t SimulatedLinkConnection::fileSeek(std::uint64_t ref, qint64 offset, int whence)
{
    // Seeks, tells, size changes and locks carry no file data, so only the request latency is
    // charged.
    return link_->request() ? files_->fileSeek(ref, offset, whence) : kAfcNotConnected;
}

std::uint32_t SimulatedLinkConnection::fileTell(std::uint64_t ref, std::uint64_t *position)
{
    return link_->request() ? files_->fileTell(ref, position) : kAfcNotConnected;
}

std::uint32_t SimulatedLinkConnection::fileSetSize(std::uint64_t ref, std::uint64_t size)
{
    return link_->request() ? files_->fileSetSize(ref, size) : kAfcNotConnected;
}

std::uint32_t SimulatedLinkConnection::fileLock(std::uint64_t ref, std::uint64_t operation)
{
    return link_->request() ? files_->fileLock(ref, operation) : kAfcNotConnected;
}

std::uint32_t SimulatedLinkConnection::setModTime(const QString &path, std::uint64_t nanoseconds)
{
    // A time change carries no bytes either: one latency, then the inner call.
    return link_->request() ? files_->setModTime(path, nanoseconds) : kAfcNotConnected;
}
