#pragma once

#include "DeviceRecord.h"
#include "SyncConservationCheck.h"
#include "SyncDescriptionBuilder.h"
#include "SyncItemInfo.h"
#include "SyncSession.h"
#include "SyncedLibrary.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class ATHCopyFileToDeviceListener;
class OperationEvents;

// The part of a sync that imports and library edits share: the device as the
// description builder sees it, the description written and checked against
// what the change intends, the conversation with the device's sync agent,
// and the device's library read again afterwards. It owns the sync session
// of one job; every call but setCancelled() and requestEnd() is made on the
// job's worker.
class SyncDelivery {
public:
    using Record = std::shared_ptr<SyncItemInfo>;
    // What the delivery answers when the device asks for assets: the
    // records' pictures (an import), or a file error for each (an edit).
    enum class ManifestUse { Upload, FileErrors };

    // `events` carries the sync steps' status texts; `deviceLeft` is the
    // job's departure flag; `listener` hears each uploaded picture.
    SyncDelivery(DeviceRecordPtr record, OperationEvents &events, const std::atomic<bool> &deviceLeft,
                 ATHCopyFileToDeviceListener *listener);
    ~SyncDelivery();
    SyncDelivery(const SyncDelivery &) = delete;
    SyncDelivery &operator=(const SyncDelivery &) = delete;

    // Why this device takes no change (a device that refuses writes, no
    // device); empty when it does.
    QString writeRefusal() const;
    // The builder's view of the device: the refreshed working copy in the
    // device's session folder and its library UUID file; nullopt (why set)
    // when the working copy cannot be made.
    std::optional<SyncDescriptionBuilder::Device> builderDevice(QString *why) const;
    // The synced library of the working copy `device` describes, read by
    // the conservation check's own reader; nullopt with `why` when it
    // cannot be read.
    static std::optional<SyncedLibrary> readLibrary(const SyncDescriptionBuilder::Device &device, QString *why);
    // Builds the description with `change` applied, refuses one without the
    // library, and writes it into the session folder; the path, or empty
    // with `why` set.
    static QString writeDescription(SyncDescriptionBuilder &builder,
                                    const std::function<bool(QVariantMap &, QString *)> &change, QString *why);
    // Why the description written at `plistPath` must not be delivered: it
    // does not describe `before` changed by `intent` and nothing else (or
    // cannot be read back). Empty when it may; the file is removed when not.
    static QString conservationProblem(const QString &plistPath, const SyncedLibrary &before,
                                       const SyncConservationCheck::Intent &intent);
    // The whole sync conversation for the description at `plistPath`; true
    // only when the device confirmed it. A throw inside counts as a cancel.
    bool deliver(const QString &plistPath, const QList<Record> &records, ManifestUse use);
    // After a confirmed sync: the device's library copied and read again;
    // nullopt with `why` when that fails.
    std::optional<SyncedLibrary> readDeviceAgain(QString *why) const;

    // The cancel flag of the sync session (any thread).
    void setCancelled(bool value);
    bool isCancelled() const { return session_->isCancelled(); }
    // A sync request has been sent.
    bool isSynced() const { return session_->isSuccessSync(); }
    // Asks the worker to end the conversation (any thread; only when
    // cancelled). Ending it here, on the window's thread, would pull the
    // connection from under the worker.
    void requestEnd();
    // Ends the conversation when requestEnd() asked for it (worker only).
    void endIfRequested();
    // Ends the conversation now (worker only).
    void end() { session_->stopAirSync(); }
    QString lastError() const { return session_->lastError(); }
    // The picture UUIDs the device took in during the conversation.
    QStringList uploadedAssets() const { return session_->uploadedAssets(); }
    SyncSession *session() const { return session_.get(); }

private:
    DeviceRecordPtr record_;
    OperationEvents &events_;
    const std::atomic<bool> &deviceLeft_;
    std::unique_ptr<SyncSession> session_;
    std::atomic<bool> endRequested_{false};
};
