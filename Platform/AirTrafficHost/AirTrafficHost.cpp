/*
 * Implements the sync-connection calls on top of transports made by registered backend factories.
 * Creation copies the factory list under the registry lock, asks each factory in registration
 * order for a transport, and wraps the first one offered in an ATHostConnection. Every send builds
 * a {Command, Params} dictionary and hands it to the connection's live transport, so each send
 * after invalidation or the final release answers kInvalidConnection. Reference counting and
 * closing live in ATHostConnection behind its own mutex, and the transport is closed outside that
 * lock.
 */
#include "AirTrafficHost.h"

#include <QList>
#include <QPair>

#include <mutex>

// One connection: the transport and the references the caller holds.
class ATHostConnection {
public:
    // Starts open with one reference, the one the creator holds.
    ATHostConnection(QString library, std::shared_ptr<AirTrafficTransport> transport)
        : library_(std::move(library)), transport_(std::move(transport))
    {
    }

    // The transport while the connection is usable; nullptr after it was
    // invalidated or its last reference given back.
    std::shared_ptr<AirTrafficTransport> live() const
    {
        std::lock_guard lock(mutex_);
        return open_ ? transport_ : nullptr;
    }
    // Never revives a connection: once it is closed or counted down to zero, no new reference can
    // be taken, so a count of 0 is final.
    bool retain()
    {
        std::lock_guard lock(mutex_);
        if (!open_ || references_ <= 0)
            return false;
        ++references_;
        return true;
    }
    // Example: created (1), retained (2), then released twice reaches 0 and closes the transport;
    // a third release finds 0 and does nothing, so the count never goes negative.
    void release()
    {
        std::shared_ptr<AirTrafficTransport> closing;
        {
            std::lock_guard lock(mutex_);
            if (references_ <= 0)
                return;
            if (--references_ == 0)
                closing = invalidateLocked();
        }
        // close() runs after the mutex is left, so the transport's own work in it never holds up
        // live(), retain() or references() on other threads.
        if (closing)
            closing->close();
    }
    // Closes without touching the count; a later release to zero finds the connection already
    // closed and does not close it twice.
    void invalidate()
    {
        std::shared_ptr<AirTrafficTransport> closing;
        {
            std::lock_guard lock(mutex_);
            closing = invalidateLocked();
        }
        if (closing)
            closing->close();
    }
    int references() const
    {
        std::lock_guard lock(mutex_);
        return references_;
    }

private:
    // Flips open_ once and hands back the transport to close only that first time; the caller must
    // hold mutex_.
    std::shared_ptr<AirTrafficTransport> invalidateLocked()
    {
        if (!open_)
            return nullptr;
        open_ = false;
        return transport_;
    }

    mutable std::mutex mutex_;
    QString library_;
    std::shared_ptr<AirTrafficTransport> transport_;
    int references_ = 1;
    bool open_ = true;
};

namespace {

struct Registry {
    std::mutex mutex;
    QList<QPair<int, AirTrafficHost::TransportFactory>> factories;
    int next = 1;
};

Registry &registry()
{
    static Registry r;
    return r;
}

QVariantMap message(const QString &command, const QVariantMap &params)
{
    return {{QStringLiteral("Command"), command}, {QStringLiteral("Params"), params}};
}

// Fails at once with kInvalidConnection for a null or closed connection; otherwise the transport's
// status is passed through as is.
std::uint32_t send(const ATHostConnectionRef &connection, const QString &command, const QVariantMap &params)
{
    const auto transport = connection ? connection->live() : nullptr;
    if (!transport)
        return AirTrafficHostStatus::kInvalidConnection;
    return transport->send(message(command, params));
}

} // namespace

int AirTrafficHost::addTransportFactory(TransportFactory factory)
{
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    // Ids start at 1 and only grow, so a removed factory's id is not handed out again.
    const int id = r.next++;
    r.factories.append({id, std::move(factory)});
    return id;
}

void AirTrafficHost::removeTransportFactory(int id)
{
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    r.factories.removeIf([id](const auto &f) { return f.first == id; });
}

QString AirTrafficHost::unsupportedDeviceReason()
{
    return QStringLiteral("the sync service of this device cannot be used from this computer: it requires a host "
                          "authentication this program cannot provide, so nothing was changed on the device");
}

ATHostConnectionRef ATHostConnectionCreateWithLibrary(const QString &library, const AMDeviceRef &device,
                                                      unsigned /*options*/, QString *reason)
{
    auto fail = [&](const QString &why) -> ATHostConnectionRef {
        if (reason)
            *reason = why;
        return nullptr;
    };
    if (!device)
        return fail(QStringLiteral("no device"));
    // Factories are copied out and called with the registry lock released, so a factory may itself
    // add or remove factories without deadlocking on the non-recursive mutex.
    QList<AirTrafficHost::TransportFactory> factories;
    {
        Registry &r = registry();
        std::lock_guard lock(r.mutex);
        for (const auto &f : r.factories)
            factories.append(f.second);
    }
    for (const auto &factory : factories) {
        QString why;
        // A null with an empty reason means the device is not this factory's and the next one is
        // tried; a null with a reason ends the search with that reason.
        if (auto transport = factory(device, library, &why))
            return std::make_shared<ATHostConnection>(library, std::move(transport));
        if (!why.isEmpty())
            return fail(why);
    }
    // Reached when there are no factories or every one declined without a reason.
    return fail(AirTrafficHost::unsupportedDeviceReason());
}

std::uint32_t ATHostConnectionSendPowerAssertion(const ATHostConnectionRef &connection, bool enabled)
{
    return send(connection, AirTrafficHost::kPowerAssertion, {{QStringLiteral("Enabled"), enabled}});
}

std::uint32_t ATHostConnectionRetain(const ATHostConnectionRef &connection)
{
    return connection && connection->retain() ? AirTrafficHostStatus::kSuccess
                                              : AirTrafficHostStatus::kInvalidConnection;
}

std::uint32_t ATHostConnectionSendHostInfo(const ATHostConnectionRef &connection, const QVariantMap &hostInfo)
{
    return send(connection, AirTrafficHost::kHostInfo, {{QStringLiteral("HostInfo"), hostInfo}});
}

std::optional<QVariantMap> ATHostConnectionReadMessage(const ATHostConnectionRef &connection, ATReadBound bound,
                                                       ATReadEnd *end)
{
    // Stays NoMoreMessages when there is no live transport, so a null or closed connection reads
    // as ended rather than timed out.
    ATReadEnd how = ATReadEnd::NoMoreMessages;
    std::optional<QVariantMap> result;
    if (const auto transport = connection ? connection->live() : nullptr) {
        // Example: timeoutMs 500 gives now plus 500 ms on the steady clock; a negative value waits
        // with no deadline.
        const auto deadline = bound.timeoutMs < 0 ? AirTrafficTransport::Clock::time_point::max()
                                                  : AirTrafficTransport::Clock::now() +
                                                        std::chrono::milliseconds(bound.timeoutMs);
        QVariantMap m;
        how = transport->receive(&m, deadline, bound.cancel);
        if (how == ATReadEnd::Message)
            result = std::move(m);
    }
    if (end)
        *end = how;
    return result;
}

QString ATCFMessageGetName(const QVariantMap &message)
{
    const QVariant command = message.value(QStringLiteral("Command"));
    // Only a string Command counts; a missing key or, for example, a numeric one yields an empty
    // name.
    return command.typeId() == QMetaType::QString ? command.toString() : QString();
}

std::uint32_t ATHostConnectionSendSyncRequest(const ATHostConnectionRef &connection, const QStringList &dataclasses,
                                              const QVariantMap &anchors, const QVariantMap &hostInfo)
{
    return send(connection, AirTrafficHost::kRequestingSync,
                {{QStringLiteral("Dataclasses"), dataclasses},
                 {QStringLiteral("DataclassAnchors"), anchors},
                 {QStringLiteral("HostInfo"), hostInfo}});
}

std::uint32_t ATHostConnectionSendMetadataSyncFinished(const ATHostConnectionRef &connection,
                                                       const QVariantMap &syncTypes, const QVariantMap &anchors)
{
    return send(connection, AirTrafficHost::kMetadataSyncFinished,
                {{QStringLiteral("SyncTypes"), syncTypes}, {QStringLiteral("DataclassAnchors"), anchors}});
}

std::uint32_t ATHostConnectionSendAssetCompleted(const ATHostConnectionRef &connection, const QString &assetId,
                                                 const QString &dataclass, const QString &path)
{
    return send(connection, AirTrafficHost::kFileComplete,
                {{QStringLiteral("AssetID"), assetId},
                 {QStringLiteral("Dataclass"), dataclass},
                 {QStringLiteral("AssetPath"), path}});
}

std::uint32_t ATHostConnectionSendFileError(const ATHostConnectionRef &connection, const QString &assetId,
                                            const QString &dataclass, int errorCode)
{
    return send(connection, AirTrafficHost::kFileError,
                {{QStringLiteral("AssetID"), assetId},
                 {QStringLiteral("Dataclass"), dataclass},
                 {QStringLiteral("ErrorCode"), errorCode}});
}

void ATHostConnectionInvalidate(const ATHostConnectionRef &connection)
{
    if (connection)
        connection->invalidate();
}

void ATHostConnectionRelease(const ATHostConnectionRef &connection)
{
    if (connection)
        connection->release();
}

int ATHostConnectionReferenceCount(const ATHostConnectionRef &connection)
{
    // A null connection counts 0; a closed one still reports the references not yet released.
    return connection ? connection->references() : 0;
}
