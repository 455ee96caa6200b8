#pragma once

#include "SyncDelivery.h"
#include "TransferJob.h"

// A job that changes the device's library through a sync (an import or a
// library edit). It owns the sync delivery, passes a cancel on to the sync
// session, and ends the conversation on its worker when a cancel asked for
// that.
class SyncJob : public TransferJob {
public:
    void setCancelled(bool value) override;
    // Also wakes the sync session's waits: a device that has gone may never
    // answer, and the conversation must not wait out its long bounds.
    void setDeviceLeft(bool value) override;
    bool isSynced() const override { return delivery_.isSynced(); }
    void endSync() override { delivery_.requestEnd(); }
    // The sync conversation (tests).
    SyncSession *syncSession() const { return delivery_.session(); }

protected:
    explicit SyncJob(DeviceRecordPtr record);
    void afterRun() override { delivery_.endIfRequested(); }
    // Delivers the description at `plistPath`; true only when the device
    // confirmed it. A cancel during the conversation (or a throw inside it)
    // cancels the job, and an unconfirmed cancelled conversation is ended.
    bool deliver(const QString &plistPath, const QList<SyncDelivery::Record> &records, SyncDelivery::ManifestUse use);

    SyncDelivery delivery_;
};
