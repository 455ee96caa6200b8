#pragma once

#include "ServiceChannel.h"
#include "UsbLink.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <mutex>

// The application-container service of a real device as a message channel:
// requests are the framed property lists the callers send (a 4-byte
// big-endian length, then the list), replies come back framed the same way,
// and after a successful request the same connection becomes the file
// service of the container. Each reply is waited for at most the answer
// time-out and refused beyond UsbLimits::kMaxContainerAnswer.
//
// From iOS 8.3 on, devices no longer vend a whole application container;
// only the Documents folder of an application that shares its files. On
// those releases a "VendContainer" request is sent as "VendDocuments", so an
// application that shares its files is still reachable and the others fail
// with the device's own error.
class UsbContainerChannel : public ServiceChannel {
public:
    UsbContainerChannel(std::shared_ptr<UsbLink> link, const QString &productVersion, bool writable);
    ~UsbContainerChannel() override;
    UsbContainerChannel(const UsbContainerChannel &) = delete;
    UsbContainerChannel &operator=(const UsbContainerChannel &) = delete;

    qint64 send(const char *data, qint64 length) override;
    qint64 receive(char *buffer, qint64 length) override;
    std::uint32_t openFileService(std::shared_ptr<AfcConnection> *connection) override;

    // Whether the release only vends Documents folders (8.3 and later).
    static bool vendsDocumentsOnly(const QString &productVersion);

private:
    bool forward(const QByteArray &request);

    std::shared_ptr<UsbLink> link_;
    bool documentsOnly_;
    bool writable_;
    std::mutex mutex_;
    QByteArray input_, output_;
    bool vended_ = false;
    bool handedOver_ = false;
};
