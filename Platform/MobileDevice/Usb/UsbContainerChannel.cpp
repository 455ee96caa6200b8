#include "UsbContainerChannel.h"

#include "MobileDeviceStatus.h"
#include "PropertyList.h"
#include "UsbAfcConnection.h"
#include "UsbStatus.h"

#include <QVersionNumber>
#include <QtEndian>

#include <plist/plist.h>

#include <cstdlib>
#include <cstring>

using namespace MobileDeviceStatus;

namespace {
// A request or reply of this service is a few hundred bytes.
constexpr quint32 kMaxMessage = 1024 * 1024;
} // namespace

UsbContainerChannel::UsbContainerChannel(idevice_t device, house_arrest_client_t client,
                                         std::shared_ptr<std::atomic<bool>> gone, const QString &productVersion,
                                         bool writable)
    : link_(std::make_shared<Link>()), client_(client), gone_(std::move(gone)),
      documentsOnly_(vendsDocumentsOnly(productVersion)), writable_(writable)
{
    link_->device = device;
    link_->client = client;
}

UsbContainerChannel::~UsbContainerChannel() = default;

UsbContainerChannel::Link::~Link()
{
    if (client)
        house_arrest_client_free(client);
    if (device)
        idevice_free(device);
}

bool UsbContainerChannel::vendsDocumentsOnly(const QString &productVersion)
{
    const QVersionNumber v = QVersionNumber::fromString(productVersion);
    return !v.isNull() && v >= QVersionNumber(8, 3);
}

qint64 UsbContainerChannel::send(const char *data, qint64 length)
{
    if (gone_->load() || !client_ || length < 0 || handedOver_)
        return -1;
    std::lock_guard lock(mutex_);
    input_.append(data, length);
    while (input_.size() >= 4) {
        const quint32 size = qFromBigEndian<quint32>(input_.constData());
        if (size > kMaxMessage)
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
    if (r.isEmpty())
        return false;
    if (documentsOnly_ && r.value(QStringLiteral("Command")).toString() == QLatin1String("VendContainer")) {
        qInfo("The device vends only Documents folders from iOS 8.3 on: asking for the Documents of %s",
              qUtf8Printable(r.value(QStringLiteral("Identifier")).toString()));
        r.insert(QStringLiteral("Command"), QStringLiteral("VendDocuments"));
    }
    const QByteArray xml = PropertyList::toXml(r);
    plist_t dict = nullptr;
    plist_from_xml(xml.constData(), uint32_t(xml.size()), &dict);
    if (!dict)
        return false;
    const house_arrest_error_t sent = house_arrest_send_request(client_, dict);
    plist_free(dict);
    if (sent != HOUSE_ARREST_E_SUCCESS)
        return false;
    // The reply waits in a blocking call; the library gives up on a device
    // that never answers, and a device that leaves ends it.
    plist_t reply = nullptr;
    if (house_arrest_get_result(client_, &reply) != HOUSE_ARREST_E_SUCCESS || !reply) {
        if (reply)
            plist_free(reply);
        return false;
    }
    const QVariant answer = UsbStatus::toVariant(reply);
    plist_free(reply);
    const QVariantMap map = answer.toMap();
    if (map.value(QStringLiteral("Status")).toString() == QLatin1String("Complete"))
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
    if (gone_->load() || length < 0)
        return -1;
    std::lock_guard lock(mutex_);
    const qint64 n = std::min<qint64>(length, output_.size());
    std::memcpy(buffer, output_.constData(), size_t(n));
    output_.remove(0, n);
    return n;
}

std::uint32_t UsbContainerChannel::openFileService(std::shared_ptr<AfcConnection> *connection)
{
    connection->reset();
    std::lock_guard lock(mutex_);
    if (gone_->load() || !vended_ || handedOver_)
        return kAfcNotConnected;
    afc_client_t afc = nullptr;
    const afc_error_t e = afc_client_new_from_house_arrest_client(client_, &afc);
    if (e != AFC_E_SUCCESS || !afc)
        return UsbStatus::fromAfc(e == AFC_E_SUCCESS ? AFC_E_MUX_ERROR : e);
    handedOver_ = true;
    // The file service keeps the link (and the device handle) alive with it.
    *connection = std::make_shared<UsbAfcConnection>(nullptr, afc, gone_, writable_, link_);
    return kSuccess;
}
