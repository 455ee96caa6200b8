/*
 * Speaks lockdown's request and answer protocol over a UsbLink: each request is an XML property
 * list carrying the label, prefixed with its 4-byte big-endian length, and each answer is one
 * frame read under kMaxLockdownAnswer and the answer deadline. open() checks the service type
 * first; startSession keeps the session ID for stopSession and may switch the link to encryption
 * before the next request. Statuses come from the link's failure, an unreadable answer recorded as
 * a fault, or the answer's Error string.
 */
#include "UsbLockdown.h"

#include "MobileDeviceStatus.h"
#include "PropertyList.h"
#include "UsbLimits.h"
#include "UsbStatus.h"

#include <QtEndian>

using namespace MobileDeviceStatus;

namespace {
const QString kLabel = QStringLiteral("snapvale");
}

std::unique_ptr<UsbLockdown> UsbLockdown::open(std::shared_ptr<UsbLink> link, std::uint32_t *status)
{
    std::unique_ptr<UsbLockdown> lockdown(new UsbLockdown(std::move(link)));
    QVariantMap answer;
    *status = lockdown->request({{QStringLiteral("Request"), QStringLiteral("QueryType")}}, &answer);
    if (*status != kSuccess)
        return nullptr;
    // Any other service type on the port is a transport error, and the lockdown object is dropped.
    if (answer.value(QStringLiteral("Type")).toString() != QLatin1String("com.apple.mobile.lockdown")) {
        *status = kTransportError;
        return nullptr;
    }
    return lockdown;
}

QVariantMap UsbLockdown::parseAnswer(const QByteArray &frame)
{
    // Binary lists are told by their header; anything else is read as XML.
    if (frame.startsWith("bplist00"))
        return PropertyList::fromBinary(frame).toMap();
    QByteArray xml = frame;
    // Control characters other than tab, newline and carriage return become spaces so the XML
    // parser accepts the text; where char is signed, bytes above 0x7F are negative and stay as
    // they are.
    for (char &c : xml)
        if (c >= 0 && c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            c = ' ';
    return PropertyList::fromXml(xml).toMap();
}

std::uint32_t UsbLockdown::request(QVariantMap message, QVariantMap *answer)
{
    answer->clear();
    // message is taken by value, so adding the label leaves the caller's map untouched.
    message.insert(QStringLiteral("Label"), kLabel);
    const QByteArray body = PropertyList::toXml(message);
    QByteArray frame(4, '\0');
    qToBigEndian<quint32>(quint32(body.size()), frame.data());
    frame += body;
    QByteArray reply;
    // A send or frame failure answers the link's failure status, e.g. the fault's status after a
    // time-out.
    if (!link_->send(frame) || !link_->receiveFrame(&reply, UsbLimits::kMaxLockdownAnswer, UsbLimits::answerDeadline()))
        return link_->failureStatus();
    *answer = parseAnswer(reply);
    // An empty map (no property list, or an empty dictionary) is recorded as Unreadable, which
    // fails the device from then on.
    if (answer->isEmpty()) {
        link_->fault()->record(UsbFault::Kind::Unreadable);
        return link_->failureStatus();
    }
    return UsbStatus::fromLockdownError(answer->value(QStringLiteral("Error")).toString());
}

std::uint32_t UsbLockdown::getValue(const QString &domain, const QString &key, QVariant *value)
{
    *value = QVariant();
    QVariantMap message{{QStringLiteral("Request"), QStringLiteral("GetValue")}};
    if (!domain.isEmpty())
        message.insert(QStringLiteral("Domain"), domain);
    if (!key.isEmpty())
        message.insert(QStringLiteral("Key"), key);
    QVariantMap answer;
    const std::uint32_t status = request(message, &answer);
    // Only a failed link passes its status on; an Error in a live answer is not reported here.
    if (link_->failed())
        return status;
    // A value the device does not have, or does not tell outside a
    // session, is no value.
    *value = answer.value(QStringLiteral("Value"));
    return kSuccess;
}

std::uint32_t UsbLockdown::validatePair(const QVariantMap &pairRecord)
{
    QVariantMap record;
    // Only these five keys are sent; keys missing from the record are left out rather than sent
    // empty.
    for (const char *key : {"DeviceCertificate", "HostCertificate", "HostID", "RootCertificate", "SystemBUID"}) {
        const QVariant v = pairRecord.value(QString::fromLatin1(key));
        if (v.isValid())
            record.insert(QString::fromLatin1(key), v);
    }
    QVariantMap answer;
    return request({{QStringLiteral("Request"), QStringLiteral("ValidatePair")},
                    {QStringLiteral("PairRecord"), record},
                    {QStringLiteral("ProtocolVersion"), QStringLiteral("2")}},
                   &answer);
}

std::uint32_t UsbLockdown::startSession(const QVariantMap &pairRecord, const QString &systemBuid)
{
    QVariantMap message{{QStringLiteral("Request"), QStringLiteral("StartSession")},
                        {QStringLiteral("HostID"), pairRecord.value(QStringLiteral("HostID")).toString()}};
    if (!systemBuid.isEmpty())
        message.insert(QStringLiteral("SystemBUID"), systemBuid);
    QVariantMap answer;
    const std::uint32_t status = request(message, &answer);
    if (status != kSuccess)
        return status;
    // An answer without a SessionID leaves it empty, and stopSession then answers kNotConnected
    // without a request.
    sessionId_ = answer.value(QStringLiteral("SessionID")).toString();
    // The link switches to encryption before the next request is sent.
    if (answer.value(QStringLiteral("EnableSessionSSL")).toBool() && !link_->enableSsl(UsbLimits::answerDeadline()))
        return link_->failureStatus();
    return kSuccess;
}

std::uint32_t UsbLockdown::stopSession()
{
    if (sessionId_.isEmpty())
        return kNotConnected;
    QVariantMap answer;
    const std::uint32_t status =
        request({{QStringLiteral("Request"), QStringLiteral("StopSession")}, {QStringLiteral("SessionID"), sessionId_}},
                &answer);
    // Cleared whatever the answer, so a second stopSession sends nothing.
    sessionId_.clear();
    return status;
}

std::uint32_t UsbLockdown::startService(const QString &name, quint16 *port, bool *ssl)
{
    *port = 0;
    *ssl = false;
    QVariantMap answer;
    const std::uint32_t status =
        request({{QStringLiteral("Request"), QStringLiteral("StartService")}, {QStringLiteral("Service"), name}},
                &answer);
    if (status != kSuccess)
        return status;
    const qint64 p = answer.value(QStringLiteral("Port")).toLongLong();
    // A missing Port (toLongLong gives 0) or one outside 1..65535 is a transport error.
    if (p <= 0 || p > 65535)
        return kTransportError;
    *port = quint16(p);
    *ssl = answer.value(QStringLiteral("EnableServiceSSL")).toBool();
    return kSuccess;
}
