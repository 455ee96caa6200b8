/*
 * Serves the container request of a simulated device over a byte channel: send() gathers incoming
 * bytes, cuts whole length-prefixed requests out of them and has answer() queue a framed reply,
 * which receive() hands back piece by piece. A VendContainer that succeeds remembers the resolved
 * container path, and openFileService() then opens a file connection on it, behind the device's
 * link; before any success it fails. One mutex guards both buffers and the container, so the three
 * calls may come from different threads.
 */
#include "SimulatedHouseArrest.h"

#include "MobileDeviceStatus.h"
#include "ConfinedFolder.h"
#include "PropertyList.h"
#include "SimulatedAfcConnection.h"
#include "SimulatedLinkConnection.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>

#include <cstring>
#include <sys/stat.h>

SimulatedHouseArrest::SimulatedHouseArrest(const QString &deviceFolder, std::shared_ptr<SimulatedFaults> faults,
                                           std::shared_ptr<SimulatedLink> link, std::function<bool()> present)
    : deviceFolder_(deviceFolder), faults_(std::move(faults)), link_(std::move(link)), present_(std::move(present))
{
}

qint64 SimulatedHouseArrest::send(const char *data, qint64 length)
{
    // Once the device has left, sends fail with -1 and nothing is buffered.
    if (faults_->detached.load())
        return -1;
    std::lock_guard lock(mutex_);
    input_.append(data, length);
    // Each pass takes one whole frame, a 4-byte length and then that many bytes; a partial frame
    // stays in input_ until later sends complete it, e.g. 14 bytes buffered with a length of 12
    // wait for 2 more.
    while (input_.size() >= 4) {
        const quint32 size = qFromBigEndian<quint32>(input_.constData());
        if (input_.size() < qsizetype(4 + size))
            break;
        const QByteArray request = input_.mid(4, size);
        input_.remove(0, 4 + size);
        // Replies are queued in request order, so several requests in one send get their answers
        // back to back.
        answer(request);
    }
    return length;
}

void SimulatedHouseArrest::answer(const QByteArray &request)
{
    // A request that is no dictionary reads as an empty map, and so is answered InvalidCommand.
    const QVariantMap r = PropertyList::fromData(request).toMap();
    QVariantMap reply;
    const QString id = r.value(QStringLiteral("Identifier")).toString();
    // The identifier names one folder: nothing that could walk elsewhere.
    const bool plainName = !id.isEmpty() && !id.contains(QLatin1Char('/')) && id != QLatin1String("..") &&
                           id != QLatin1String(".");
    // The container is looked up inside the device folder: one that is a
    // link leading out of it is no container of this device.
    const ConfinedFolder device(deviceFolder_);
    const QString container = QStringLiteral("Applications/") + id;
    struct stat st {};
    // An identifier that is not a plain name is refused before any lookup is made.
    const auto local = plainName ? device.resolve(container) : std::nullopt;
    // The command is checked first, so a wrong command with a good identifier is still
    // InvalidCommand.
    if (r.value(QStringLiteral("Command")).toString() != QLatin1String("VendContainer"))
        reply.insert(QStringLiteral("Error"), QStringLiteral("InvalidCommand"));
    else if (!local || device.status(container, ConfinedFolder::Last::Follow, &st) != 0 || !S_ISDIR(st.st_mode))
        reply.insert(QStringLiteral("Error"), QStringLiteral("ApplicationLookupFailed"));
    else {
        container_ = *local; // every link in it resolved
        reply.insert(QStringLiteral("Status"), QStringLiteral("Complete"));
    }
    // The reply is framed like the request: its length as 4 big-endian bytes, then the XML.
    const QByteArray xml = PropertyList::toXml(reply);
    char size[4];
    qToBigEndian<quint32>(quint32(xml.size()), size);
    output_.append(size, 4);
    output_.append(xml);
}

qint64 SimulatedHouseArrest::receive(char *buffer, qint64 length)
{
    if (faults_->detached.load())
        return -1;
    std::lock_guard lock(mutex_);
    // Hands back at most what is queued, 0 when no reply waits; the rest stays for the next call.
    const qint64 n = std::min<qint64>(length, output_.size());
    std::memcpy(buffer, output_.constData(), size_t(n));
    output_.remove(0, n);
    return n;
}

std::uint32_t SimulatedHouseArrest::openFileService(std::shared_ptr<AfcConnection> *connection)
{
    std::lock_guard lock(mutex_);
    // A later failed request leaves an earlier vended container in place; only a device that never
    // vended one gets this.
    if (container_.isEmpty())
        return MobileDeviceStatus::kAfcNotConnected;
    *connection = SimulatedLinkConnection::over(link_, std::make_shared<SimulatedAfcConnection>(container_, faults_, present_));
    return MobileDeviceStatus::kSuccess;
}
