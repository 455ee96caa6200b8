/*
 * Adapts a UsbLink to the ServiceChannel byte stream: a send moves all bytes or fails, and a
 * receive returns what came within one answer deadline.
 */
#include "UsbServiceChannel.h"

#include "MobileDeviceStatus.h"
#include "UsbLimits.h"

#include <algorithm>

UsbServiceChannel::UsbServiceChannel(std::shared_ptr<UsbLink> link) : link_(std::move(link)) {}

UsbServiceChannel::~UsbServiceChannel() = default;

qint64 UsbServiceChannel::send(const char *data, qint64 length)
{
    if (!link_ || length < 0)
        return -1;
    return link_->send(data, length) ? length : -1;
}

qint64 UsbServiceChannel::receive(char *buffer, qint64 length)
{
    if (!link_ || length < 0)
        return -1;
    const qint64 n = link_->receiveSome(buffer, quint32(std::min<qint64>(length, 1 << 20)), UsbLimits::answerDeadline());
    // Silence until the deadline becomes a NoAnswer fault here, unlike in receiveSome, so every
    // later call to the device fails.
    if (n == 0 && length > 0) {
        link_->fault()->record(UsbFault::Kind::NoAnswer, 0, 0, UsbLimits::answerTimeout());
        return -1;
    }
    return n;
}

std::uint32_t UsbServiceChannel::openFileService(std::shared_ptr<AfcConnection> *connection)
{
    connection->reset();
    return MobileDeviceStatus::kAfcOpNotSupported;
}
