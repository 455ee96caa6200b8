/*
 * Runs the device's side of one sync conversation. send() logs each host message with the agent
 * and answers by queuing replies in an inbox, which receive() drains under the same mutex and
 * condition variable. The expected order is host info, a sync request naming Photo, the end of
 * metadata (which loads the description and sends a manifest of missing pictures), then one file
 * result per manifest entry. When none are left, the description is applied, the anchor advances
 * and SyncFinished closes the device side. Fault switches in the agent can make the device leave,
 * refuse or go silent.
 */
#include "SimulatedSyncConnection.h"

#include "AirTrafficHost.h"
#include "ConfinedFolder.h"
#include "SimulatedDevice.h"
#include "SimulatedLibraryApply.h"
#include "SimulatedSyncAgent.h"

#include <QRegularExpression>

#include <cstring>

namespace {

constexpr qint64 kMaxContainerBytes = 512LL * 1024 * 1024;
constexpr auto kSlice = std::chrono::milliseconds(10);

void note(const QString &line) { qInfo("sync agent: %s", qUtf8Printable(line)); }

} // namespace

SimulatedSyncConnection::SimulatedSyncConnection(std::shared_ptr<SimulatedDevice> device,
                                                 std::shared_ptr<SimulatedSyncAgent> agent)
    : device_(std::move(device)), agent_(std::move(agent))
{
    // Balanced only by close(), which counts down once per connection.
    agent_->connectionOpened();
}

SimulatedSyncConnection::~SimulatedSyncConnection() = default;

QString SimulatedSyncConnection::mediaRoot() const { return device_->folder() + QStringLiteral("/Media"); }

void SimulatedSyncConnection::answer(const QString &command, const QVariantMap &params)
{
    {
        std::lock_guard lock(mutex_);
        inbox_.push_back({{QStringLiteral("Command"), command}, {QStringLiteral("Params"), params}});
    }
    wake_.notify_all();
}

void SimulatedSyncConnection::finish(int errorCode, const QString &reason)
{
    QVariantMap params;
    if (errorCode != 0) {
        note(QStringLiteral("sync refused: %1").arg(reason));
        params = {{QStringLiteral("ErrorCode"), errorCode}, {QStringLiteral("ErrorDescription"), reason}};
    }
    library_.reset(); // pictures stored for an unapplied sync go with it
    pending_.clear();
    answer(QStringLiteral("SyncFinished"), params);
    std::lock_guard lock(mutex_);
    // Set after SyncFinished is queued; receive() hands out queued messages before it checks this
    // flag, so the host still gets that reply.
    deviceClosed_ = true;
}

std::uint32_t SimulatedSyncConnection::send(const QVariantMap &message)
{
    // Logged before any check, so even messages sent to a closed connection or a departed device
    // appear in hostMessages().
    agent_->record(message);
    {
        std::lock_guard lock(mutex_);
        if (hostClosed_)
            return AirTrafficHostStatus::kInvalidConnection;
    }
    if (device_->isDetached())
        return AirTrafficHostStatus::kDeviceGone;
    const QString command = ATCFMessageGetName(message);
    // 1 for the first message of this name, 2 for the second, and so on, so a fault can pick one
    // occurrence.
    const int seen = ++counts_[command];
    if (agent_->faults().leavesOn(command, seen)) {
        device_->faults()->detachNow();
        // Wakes a waiting receive() so it sees the departure at once instead of after a slice.
        wake_.notify_all();
        return AirTrafficHostStatus::kDeviceGone;
    }
    {
        std::lock_guard lock(mutex_);
        if (deviceClosed_)
            return AirTrafficHostStatus::kRefused;
    }
    const QVariantMap params = message.value(QStringLiteral("Params")).toMap();

    if (command == AirTrafficHost::kHostInfo) {
        int left = agent_->faults().connectionInvalidBeforeAllowed.load();
        // Takes one unit from the shared counter only while it is positive; a failed exchange
        // reloads `left`, so two connections cannot both take the last unit. With a count of 2,
        // the first two host infos get ConnectionInvalid and the third gets SyncAllowed.
        while (left > 0 && !agent_->faults().connectionInvalidBeforeAllowed.compare_exchange_weak(left, left - 1)) {
        }
        if (left > 0) {
            answer(QStringLiteral("ConnectionInvalid"));
            std::lock_guard lock(mutex_);
            deviceClosed_ = true;
        } else {
            answer(QStringLiteral("SyncAllowed"));
        }
    } else if (command == AirTrafficHost::kRequestingSync) {
        if (!params.value(QStringLiteral("Dataclasses")).toStringList().contains(QStringLiteral("Photo"))) {
            finish(SimulatedSyncConnection::kRefusedDescription, QStringLiteral("no photo sync was asked for"));
        } else {
            answer(QStringLiteral("ReadyForSync"),
                   {{QStringLiteral("DataclassAnchors"), QVariantMap{{QStringLiteral("Photo"), agent_->anchor()}}}});
        }
    } else if (command == AirTrafficHost::kMetadataSyncFinished) {
        takeDescription();
    } else if (command == AirTrafficHost::kFileComplete || command == AirTrafficHost::kFileError) {
        takeAsset(params.value(QStringLiteral("AssetID")).toString(), command == AirTrafficHost::kFileComplete);
    }
    return AirTrafficHostStatus::kSuccess;
}

void SimulatedSyncConnection::takeDescription()
{
    // No reply at all, so the host only stops waiting at its deadline.
    if (agent_->faults().silentAfterDescription.load())
        return;
    library_ = std::make_unique<SimulatedLibraryApply>(
        mediaRoot(), device_->copyValue(QString(), QStringLiteral("ProductVersion")).toString());
    QString why;
    if (!library_->load(&why))
        return finish(kRefusedDescription, why);
    pending_ = library_->missingAssets();
    // Empties the list so the sync skips the manifest and applies at once, even with pictures
    // missing.
    if (agent_->faults().finishInsteadOfManifest.load())
        pending_.clear();
    if (pending_.isEmpty())
        return takeAsset(QString(), false);
    QVariantList photos;
    for (const QString &uuid : std::as_const(pending_))
        photos << QVariantMap{{QStringLiteral("AssetID"), uuid}};
    answer(QStringLiteral("AssetManifest"),
           {{QStringLiteral("AssetManifest"), QVariantMap{{QStringLiteral("Photo"), photos}}}});
}

void SimulatedSyncConnection::takeAsset(const QString &assetId, bool completed)
{
    // File results that come before a description is loaded, or after finish() reset it, are
    // ignored.
    if (!library_)
        return;
    const QString uuid = assetId.toUpper();
    if (!uuid.isEmpty()) {
        if (!pending_.contains(uuid)) {
            note(QStringLiteral("%1 was not asked for; ignored").arg(assetId));
            return;
        }
        // Removed before the outcome is known, so each asked-for picture counts once whether
        // stored, refused or failed; a second result for the same UUID then falls into the branch
        // above.
        pending_.removeAll(uuid);
        QString why;
        const QString refused = agent_->faults().refusedAsset();
        if (!completed) {
            note(QStringLiteral("%1 left out: the host could not deliver it").arg(uuid));
        } else if ((!refused.isEmpty() && refused == uuid) ||
                   agent_->faults().refuseArrivalNumber.load() == ++agent_->faults().arrivals) {
            note(QStringLiteral("%1 refused").arg(uuid));
        } else {
            // The UUID names a file here only once it is known to be one the
            // device asked for, which are all UUID texts.
            QByteArray bytes;
            const int r = ConfinedFolder(mediaRoot()).read(QStringLiteral("Airlock/Photo/") + uuid,
                                                           kMaxContainerBytes, &bytes);
            if (r != 0)
                why = QStringLiteral("the upload cannot be read: %1").arg(QString::fromLocal8Bit(std::strerror(r)));
            // A failed read short-circuits receive, so `why` keeps the read error.
            if (r != 0 || !library_->receive(uuid, bytes, &device_->faults()->writeBudget, &why))
                note(QStringLiteral("%1 left out: %2").arg(uuid, why));
        }
    }
    if (!pending_.isEmpty())
        return;
    QString why;
    if (!library_->apply(&why))
        return finish(kApplyFailed, why);
    // Moves only after a successful apply, so the next ReadyForSync reports a new anchor.
    agent_->advanceAnchor();
    finish();
}

ATReadEnd SimulatedSyncConnection::receive(QVariantMap *message, Clock::time_point deadline,
                                           const std::atomic<bool> *cancel)
{
    std::unique_lock lock(mutex_);
    for (;;) {
        // Departure or host close ends the stream at once, even with replies still queued.
        if (device_->isDetached() || hostClosed_)
            return ATReadEnd::NoMoreMessages;
        if (!inbox_.empty()) {
            *message = std::move(inbox_.front());
            inbox_.pop_front();
            return ATReadEnd::Message;
        }
        if (deviceClosed_)
            return ATReadEnd::NoMoreMessages;
        if (cancel && cancel->load())
            return ATReadEnd::Cancelled;
        const auto now = Clock::now();
        if (now >= deadline)
            return ATReadEnd::TimedOut;
        // Short slices: a departure or a cancel flag set elsewhere is seen
        // without anyone having to notify this wait.
        wake_.wait_for(lock, std::min<Clock::duration>(kSlice, deadline - now));
    }
}

void SimulatedSyncConnection::close()
{
    {
        std::lock_guard lock(mutex_);
        // A repeated close returns here, so connectionClosed runs once per connection.
        if (hostClosed_)
            return;
        hostClosed_ = true;
    }
    agent_->connectionClosed();
    // Wakes a blocked receive(), which then returns NoMoreMessages.
    wake_.notify_all();
}
