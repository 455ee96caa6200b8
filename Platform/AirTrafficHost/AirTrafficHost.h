#pragma once

// The sync-connection call set the sync session is written against. A
// connection talks to the device's sync service over the transport that the
// device's backend offers (AirTrafficHost::addTransportFactory); a device
// whose backend offers none (a real device on USB: its sync service needs a
// host authentication this program cannot produce) gets no connection, and
// nothing is sent to it.
//
// Connections are counted references: creating one gives the first,
// ATHostConnectionRetain adds one, ATHostConnectionRelease gives one back,
// and the last one given back closes the connection. Every call on a null,
// invalidated or fully released connection fails with a status (or answers
// no message); none of them crashes.

#include "AirTrafficHostStatus.h"
#include "AirTrafficTransport.h"
#include "MobileDevice.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class ATHostConnection;
using ATHostConnectionRef = std::shared_ptr<ATHostConnection>;

namespace AirTrafficHost {
// Offers a transport for a device, or nullptr when the device is not of the
// factory's backend (then `reason` stays empty) or when its sync service
// cannot be reached (then `reason` says why).
using TransportFactory =
    std::function<std::shared_ptr<AirTrafficTransport>(const AMDeviceRef &device, const QString &library,
                                                        QString *reason)>;
// Adds a factory (a backend calls this once); answers an id for removal.
int addTransportFactory(TransportFactory factory);
void removeTransportFactory(int id);
// The reason given for a device that no transport serves.
QString unsupportedDeviceReason();

// Names of the host's messages ("Command"); their "Params" are listed with
// the calls that send them.
inline const QString kHostInfo = QStringLiteral("HostInfo");                 // {"HostInfo"}
inline const QString kPowerAssertion = QStringLiteral("PowerAssertion");     // {"Enabled"}
inline const QString kRequestingSync = QStringLiteral("RequestingSync");     // {"Dataclasses", "DataclassAnchors", "HostInfo"}
inline const QString kMetadataSyncFinished = QStringLiteral("MetadataSyncFinished"); // {"SyncTypes", "DataclassAnchors"}
inline const QString kFileComplete = QStringLiteral("FileComplete");         // {"AssetID", "Dataclass", "AssetPath"}
inline const QString kFileError = QStringLiteral("FileError");               // {"AssetID", "Dataclass", "ErrorCode"}
} // namespace AirTrafficHost

// A bound for ATHostConnectionReadMessage: at most `timeoutMs` (negative:
// no limit), and no longer than until `*cancel` becomes true.
struct ATReadBound {
    int timeoutMs = -1;
    const std::atomic<bool> *cancel = nullptr;
};

// A new connection to the device's sync service for library `library`;
// nullptr, with `reason` set, when the device's backend offers no transport.
ATHostConnectionRef ATHostConnectionCreateWithLibrary(const QString &library, const AMDeviceRef &device,
                                                      unsigned options, QString *reason = nullptr);
std::uint32_t ATHostConnectionSendPowerAssertion(const ATHostConnectionRef &connection, bool enabled);
std::uint32_t ATHostConnectionRetain(const ATHostConnectionRef &connection);
std::uint32_t ATHostConnectionSendHostInfo(const ATHostConnectionRef &connection, const QVariantMap &hostInfo);
// The device's next message, or none when no further message will come
// (the connection is closed, the device left) or the bound ran out; `end`
// tells which.
std::optional<QVariantMap> ATHostConnectionReadMessage(const ATHostConnectionRef &connection,
                                                       ATReadBound bound = {}, ATReadEnd *end = nullptr);
// The command name of a message; empty when it holds no "Command" text.
QString ATCFMessageGetName(const QVariantMap &message);
std::uint32_t ATHostConnectionSendSyncRequest(const ATHostConnectionRef &connection, const QStringList &dataclasses,
                                              const QVariantMap &anchors, const QVariantMap &hostInfo);
std::uint32_t ATHostConnectionSendMetadataSyncFinished(const ATHostConnectionRef &connection,
                                                       const QVariantMap &syncTypes, const QVariantMap &anchors);
std::uint32_t ATHostConnectionSendAssetCompleted(const ATHostConnectionRef &connection, const QString &assetId,
                                                 const QString &dataclass, const QString &path);
std::uint32_t ATHostConnectionSendFileError(const ATHostConnectionRef &connection, const QString &assetId,
                                            const QString &dataclass, int errorCode);
// Closes the connection at once (also from another thread, waking a read);
// references are still given back with ATHostConnectionRelease.
void ATHostConnectionInvalidate(const ATHostConnectionRef &connection);
void ATHostConnectionRelease(const ATHostConnectionRef &connection);
// References still held (tests and the session's bookkeeping).
int ATHostConnectionReferenceCount(const ATHostConnectionRef &connection);
