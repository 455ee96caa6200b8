#pragma once

#include "ServiceChannel.h"

#include <QByteArray>
#include <QString>

#include <libimobiledevice/house_arrest.h>
#include <libimobiledevice/libimobiledevice.h>

#include <atomic>
#include <memory>
#include <mutex>

// The application-container service of a real device as a message channel:
// requests are the framed property lists the callers send (a 4-byte
// big-endian length, then the list), replies come back framed the same way,
// and after a successful request the same connection becomes the file
// service of the container.
//
// From iOS 8.3 on, devices no longer vend a whole application container;
// only the Documents folder of an application that shares its files. On
// those releases a "VendContainer" request is sent as "VendDocuments", so an
// application that shares its files is still reachable and the others fail
// with the device's own error.
class UsbContainerChannel : public ServiceChannel {
public:
    // Takes ownership of both handles.
    UsbContainerChannel(idevice_t device, house_arrest_client_t client, std::shared_ptr<std::atomic<bool>> gone,
                        const QString &productVersion, bool writable);
    ~UsbContainerChannel() override;
    UsbContainerChannel(const UsbContainerChannel &) = delete;
    UsbContainerChannel &operator=(const UsbContainerChannel &) = delete;

    qint64 send(const char *data, qint64 length) override;
    qint64 receive(char *buffer, qint64 length) override;
    std::uint32_t openFileService(std::shared_ptr<AfcConnection> *connection) override;

    // Whether the release only vends Documents folders (8.3 and later).
    static bool vendsDocumentsOnly(const QString &productVersion);

private:
    // The device handle and the service client: the file service handed
    // out later reads over this client's link, so it shares ownership.
    struct Link {
        idevice_t device = nullptr;
        house_arrest_client_t client = nullptr;
        ~Link();
    };
    bool forward(const QByteArray &request);

    std::shared_ptr<Link> link_;
    house_arrest_client_t client_;
    std::shared_ptr<std::atomic<bool>> gone_;
    bool documentsOnly_;
    bool writable_;
    std::mutex mutex_;
    QByteArray input_, output_;
    bool vended_ = false;
    bool handedOver_ = false;
};
