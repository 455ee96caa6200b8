#include "UsbServiceChannel.h"

#include "MobileDeviceStatus.h"

#include <algorithm>

UsbServiceChannel::UsbServiceChannel(idevice_t device, service_client_t client,
                                     std::shared_ptr<std::atomic<bool>> gone)
    : device_(device), client_(client), gone_(std::move(gone))
{
}

UsbServiceChannel::~UsbServiceChannel()
{
    if (client_)
        service_client_free(client_);
    if (device_)
        idevice_free(device_);
}

qint64 UsbServiceChannel::send(const char *data, qint64 length)
{
    if (gone_->load() || !client_ || length < 0)
        return -1;
    qint64 done = 0;
    while (done < length) {
        uint32_t sent = 0;
        const uint32_t part = uint32_t(std::min<qint64>(length - done, 1 << 20));
        if (service_send(client_, data + done, part, &sent) != SERVICE_E_SUCCESS || sent == 0)
            return done > 0 ? done : -1;
        done += sent;
    }
    return done;
}

qint64 UsbServiceChannel::receive(char *buffer, qint64 length)
{
    if (!client_ || length < 0)
        return -1;
    const uint32_t want = uint32_t(std::min<qint64>(length, 1 << 20));
    for (;;) {
        if (gone_->load())
            return -1;
        uint32_t got = 0;
        const service_error_t e = service_receive_with_timeout(client_, buffer, want, &got, 500);
        if (got > 0)
            return got;
        if (e == SERVICE_E_TIMEOUT)
            continue; // nothing yet: the device may still answer
        return e == SERVICE_E_SUCCESS ? 0 : -1;
    }
}

std::uint32_t UsbServiceChannel::openFileService(std::shared_ptr<AfcConnection> *connection)
{
    connection->reset();
    return MobileDeviceStatus::kAfcOpNotSupported;
}
