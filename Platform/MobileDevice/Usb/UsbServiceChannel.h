#pragma once

#include "ServiceChannel.h"
#include "UsbLink.h"

#include <memory>

// The byte stream of a started message service of a real device. A receive
// waits for the device at most the answer time-out (a device that takes its
// time within it is waited for); one that stays silent longer has not
// answered, and one that leaves ends the wait at once.
class UsbServiceChannel : public ServiceChannel {
public:
    explicit UsbServiceChannel(std::shared_ptr<UsbLink> link);
    ~UsbServiceChannel() override;
    UsbServiceChannel(const UsbServiceChannel &) = delete;
    UsbServiceChannel &operator=(const UsbServiceChannel &) = delete;

    qint64 send(const char *data, qint64 length) override;
    qint64 receive(char *buffer, qint64 length) override;
    // A plain message service hands out no file system.
    std::uint32_t openFileService(std::shared_ptr<AfcConnection> *connection) override;

private:
    std::shared_ptr<UsbLink> link_;
};
