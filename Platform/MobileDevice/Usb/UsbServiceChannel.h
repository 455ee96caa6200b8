#pragma once

#include "ServiceChannel.h"

#include <libimobiledevice/libimobiledevice.h>
#include <libimobiledevice/service.h>

#include <atomic>
#include <memory>

// The byte stream of a started message service of a real device. A
// receive waits in short slices, so a device that takes its time is waited
// for (the slices loop) while one that leaves ends the wait.
class UsbServiceChannel : public ServiceChannel {
public:
    // Takes ownership of both handles.
    UsbServiceChannel(idevice_t device, service_client_t client, std::shared_ptr<std::atomic<bool>> gone);
    ~UsbServiceChannel() override;
    UsbServiceChannel(const UsbServiceChannel &) = delete;
    UsbServiceChannel &operator=(const UsbServiceChannel &) = delete;

    qint64 send(const char *data, qint64 length) override;
    qint64 receive(char *buffer, qint64 length) override;
    // A plain message service hands out no file system.
    std::uint32_t openFileService(std::shared_ptr<AfcConnection> *connection) override;

private:
    idevice_t device_;
    service_client_t client_;
    std::shared_ptr<std::atomic<bool>> gone_;
};
