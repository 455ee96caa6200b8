/*
 * Turns the container service into a byte channel. send() gathers bytes until whole frames are
 * present and passes each to forward(), which parses it, may rewrite its command, re-encodes it as
 * XML, sends it and waits for one reply, then re-frames that reply into output_ for receive() to
 * drain. One mutex covers the buffers and flags. Once a reply reports Complete, openFileService()
 * may hand the same link, exactly once, to a file-service connection, after which send() refuses.
 */
#include "UsbContainerChannel.h"

#include "MobileDeviceStatus.h"
#include "PropertyList.h"
#include "UsbAfcConnection.h"
#include "UsbLimits.h"
#include "UsbLockdown.h"

#include <QVersionNumber>
#include <QtEndian>

#include <cstring>

using namespace MobileDeviceStatus;

UsbContainerChannel::UsbContainerChannel(std::shared_ptr<UsbLink> link, const QString &productVersion, bool writable)
    : link_(std::move(link)), documentsOnly_(vendsDocumentsOnly(productVersion)), writable_(writable)
{
}

UsbContainerChannel::~UsbContainerChannel() = default;

bool UsbContainerChannel::vendsDocumentsOnly(const QString &productVersion)
{
    const QVersionNumber v = QVersionNumber::fromString(productVersion);
    // An empty or unparseable version yields false. For example "8.2.1" is false, while "8.3" and
    // "10.0" are true.
    return !v.isNull() && v >= QVersionNumber(8, 3);
}

qint64 UsbContainerChannel::send(const char *data, qint64 length)
{
    std::lock_guard lock(mutex_);
    if (!link_ || link_->failed() || length < 0 || handedOver_)
        return -1;
    input_.append(data, length);
    // Example: a prefix of 16 followed by 10 bytes waits for more; once all 16 are there they go
    // as one request and only later bytes stay buffered. The call reports all bytes taken even
    // when no frame was complete.
    while (input_.size() >= 4) {
        const quint32 size = qFromBigEndian<quint32>(input_.constData());
        // The prefix stays in input_, so an oversized announcement fails this send and every later
        // one.
        if (size > UsbLimits::kMaxContainerAnswer)
            return -1;
        if (input_.size() < qsizetype(4 + size))
            break;
        const QByteArray request = input_.mid(4, size);
        input_.remove(0, 4 + size);
        if (!forward(request))
            return -1;
    }
    return length;
}

bool UsbContainerChannel::forward(const QByteArray &request)
{
    QVariantMap r = PropertyList::fromData(request).toMap();
    // Anything that does not parse to a non-empty dictionary fails the send.
    if (r.isEmpty())
        return false;
    if (documentsOnly_ && r.value(QStringLiteral("Command")).toString() == QLatin1String("VendContainer")) {
        qInfo("The device vends only Documents folders from iOS 8.3 on: asking for the Documents of %s",
              qUtf8Printable(r.value(QStringLiteral("Identifier")).toString()));
        r.insert(QStringLiteral("Command"), QStringLiteral("VendDocuments"));
    }
    const QByteArray xml = PropertyList::toXml(r);
    QByteArray frame(4, '\0');
    qToBigEndian<quint32>(quint32(xml.size()), frame.data());
    frame += xml;
    QByteArray reply;
    if (!link_->send(frame) ||
        !link_->receiveFrame(&reply, UsbLimits::kMaxContainerAnswer, UsbLimits::answerDeadline()))
        return false;
    const QVariantMap answer = UsbLockdown::parseAnswer(reply);
    if (answer.isEmpty()) {
        link_->fault()->record(UsbFault::Kind::Unreadable);
        return false;
    }
    // Only this status allows openFileService(), and it stays set once seen.
    if (answer.value(QStringLiteral("Status")).toString() == QLatin1String("Complete"))
        vended_ = true;
    const QByteArray out = PropertyList::toXml(answer);
    char size[4];
    qToBigEndian<quint32>(quint32(out.size()), size);
    output_.append(size, 4);
    output_.append(out);
    return true;
}

qint64 UsbContainerChannel::receive(char *buffer, qint64 length)
{
    std::lock_guard lock(mutex_);
    // Replies already queued are still delivered after the link fails; 0 means nothing is queued
    // yet.
    if (!link_ || length < 0 || (link_->failed() && output_.isEmpty()))
        return -1;
    const qint64 n = std::min<qint64>(length, output_.size());
    std::memcpy(buffer, output_.constData(), size_t(n));
    output_.remove(0, n);
    return n;
}

std::uint32_t UsbContainerChannel::openFileService(std::shared_ptr<AfcConnection> *connection)
{
    connection->reset();
    std::lock_guard lock(mutex_);
    if (!link_ || link_->failed() || !vended_ || handedOver_)
        return kAfcNotConnected;
    handedOver_ = true;
    // The file service reads on over the same connection.
    *connection = std::make_shared<UsbAfcConnection>(link_, writable_);
    return kSuccess;
}
