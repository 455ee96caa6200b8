#pragma once

#include "UsbLink.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <cstdint>
#include <memory>

// A lockdown connection of a device. The protocol (framed property lists)
// is spoken here over a UsbLink, so every answer is bounded in time and
// size like the file service's; the library still makes the connection and
// its encryption. Answers are refused beyond UsbLimits::kMaxLockdownAnswer.
// Every call answers a device-level status (MobileDeviceStatus): the
// device's refusal named in the answer, or the connection's failure.
class UsbLockdown {
public:
    static constexpr quint16 kPort = 62078;

    // Asks the type of the service on a connection to kPort (lockdown
    // answers it before anything else); null with a status when it fails.
    static std::unique_ptr<UsbLockdown> open(std::shared_ptr<UsbLink> link, std::uint32_t *status);

    // One request (the label is added) and its answer.
    std::uint32_t request(QVariantMap message, QVariantMap *answer);
    // A value of a domain (empty: none) by key (empty: the whole domain);
    // an invalid value with success when the device has none.
    std::uint32_t getValue(const QString &domain, const QString &key, QVariant *value);
    // Proves this computer's pairing (releases before 7 want it before a
    // session). `pairRecord` is the USB device service's record.
    std::uint32_t validatePair(const QVariantMap &pairRecord);
    // Starts a session as the host of the pair record; encrypts the
    // connection when the device asks for it.
    std::uint32_t startSession(const QVariantMap &pairRecord, const QString &systemBuid);
    std::uint32_t stopSession();
    // Starts a service in the session: its port, and whether its
    // connection is to be encrypted.
    std::uint32_t startService(const QString &name, quint16 *port, bool *ssl);

    UsbLink &link() { return *link_; }

    // A lockdown answer as a map (XML with the control characters some
    // releases put into values made blanks, or binary); empty when it is
    // no property list.
    static QVariantMap parseAnswer(const QByteArray &frame);

private:
    explicit UsbLockdown(std::shared_ptr<UsbLink> link) : link_(std::move(link)) {}

    std::shared_ptr<UsbLink> link_;
    QString sessionId_;
};
