#pragma once

#include "ATHCopyFileToDeviceListener.h"
#include "DeviceRecord.h"
#include "OperationEvents.h"
#include "TransferResult.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

class WorkerLane;

// One piece of work on one device that a window (or the command line)
// starts and follows: an export (ExportJob), an import (ImportJob) or a
// change of the device's library (LibraryEditJob). A job is made with its
// typed request, started once with start() (or through the device session's
// run()), runs its procedure on a worker and reports through its events().
//
// Ownership: the job is shared. The worker's task holds it until the
// procedure has ended, so a window that closes early (a departure, a second
// cancel) and a caller that drops its reference never free it under the
// worker. The first status (the text of "MSG_COM_Loading") is emitted on the
// thread that starts, everything else on the worker.
//
// Only one worker per device runs at a time: a new job's worker waits (at
// most Limits::previousWorkerMs) for the previous one of the same device to
// end before it starts. Each job writes its own result record (result()),
// so a previous worker still winding down never mixes its pictures into a
// newer job's results.
//
// The cancel and departure flags are atomic; windows only set them.
// Anything a procedure throws is caught on the worker: the job announces
// failed (the message id "MSG_SystemError_Unknown_Error") and then finished,
// so every window closes.
class TransferJob : public ATHCopyFileToDeviceListener, public std::enable_shared_from_this<TransferJob> {
public:
    using Ptr = std::shared_ptr<TransferJob>;

    struct Limits {
        int previousWorkerMs = 30000; // the wait for the previous worker of the same device
    };

    // How an import or edit ended, set before finished is announced (read
    // it with outcome() and outcomeReason() once finished arrived). Only
    // Applied means the device took the change (it said "SyncFinished"
    // without an error); a view updates its model for nothing else.
    enum class Outcome { Pending, Applied, Failed, Cancelled };
    static QString outcomeName(Outcome outcome);

    ~TransferJob() override;
    TransferJob(const TransferJob &) = delete;
    TransferJob &operator=(const TransferJob &) = delete;

    void setLimits(const Limits &limits) { limits_ = limits; }

    // Announces the text of "MSG_COM_Loading" and hands the procedure to the
    // job queue (at most 4 at once). A second start is ignored.
    void start();

    // Asks the procedure to stop before its next step.
    virtual void setCancelled(bool value) { cancelled_.store(value); }
    bool isCancelled() const { return cancelled_.load(); }
    // The device left while the job ran (set by the window or the session).
    virtual void setDeviceLeft(bool value) { deviceLeft_.store(value); }
    bool deviceLeft() const { return deviceLeft_.load(); }
    // A sync request has been sent (jobs that sync say so).
    virtual bool isSynced() const { return false; }
    // When cancelled: asks the worker to end the sync conversation. Safe from
    // any thread; returns at once. Jobs without a sync ignore it.
    virtual void endSync() {}
    // Whether a worker is running this job's procedure now.
    bool isRunning() const { return running_.load(); }

    // What the job announces while it runs.
    const OperationEvents *events() const { return &events_; }
    // The job's result, picture by picture (written by its worker; complete
    // once finished was announced). It may be kept after the job is gone.
    std::shared_ptr<const TransferResult> result() const { return result_; }
    Outcome outcome() const { return outcome_; }
    QString outcomeReason() const { return outcomeReason_; }
    int successCount() const { return successCount_; }
    int ignoreCount() const { return ignoreCount_; }
    int failedCount() const { return failedCount_; }
    qint64 plannedBytes() const { return plannedBytes_; }
    const DeviceRecordPtr &deviceRecord() const { return record_; }

    // ---- Progress ------------------------------------------------------------
    // Upload or copy `index` (1 the first) of `total` begins.
    void beginCopyFileToDevice(int index, int total, const QString &fileName) override;
    // One step of a file's copy (`bytes` more; 0 at its begin and end):
    // announces the total progress.
    void bytesCopied(qint64 bytes);
    // For tests of the progress rule: the planned bytes and files.
    void setPlannedBytes(qint64 bytes) { plannedBytes_ = bytes; }
    void setTotalItemCount(int count) { totalItemCount_ = count; }

    // The reason a picture or a job failed because the device left.
    static QString deviceLeftReason() { return QStringLiteral("the device has left"); }

    // The lane every job's procedure runs on (at most 4 at once).
    static WorkerLane &lane();

protected:
    explicit TransferJob(DeviceRecordPtr record);
    // The procedure, on the worker.
    virtual void run() = 0;
    // What the log calls this job ("export", "import", "delete", ...).
    virtual QString kindName() const = 0;
    // After the procedure, still on the worker (the sync jobs end their
    // conversation here when a cancel asked for it).
    virtual void afterRun() {}

    // Sets the outcome and announces it: failed (with `reason`) for a
    // failure, then finished.
    void finish(Outcome outcome, const QString &reason);
    void logInfo(const QString &line) const;

    DeviceRecordPtr record_;
    OperationEvents events_;
    TransferResult::Writer resultWriter_;
    int successCount_ = 0, failedCount_ = 0, ignoreCount_ = 0;
    qint64 plannedBytes_ = 0;
    int itemIndex_ = 0;
    int totalItemCount_ = 0;
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> deviceLeft_{false};

private:
    void runOnWorker();

    const std::shared_ptr<TransferResult> result_ = std::make_shared<TransferResult>();
    qint64 copiedBytes_ = 0;
    Limits limits_;
    std::atomic<bool> running_{false};
    std::atomic<bool> started_{false};
    Outcome outcome_ = Outcome::Pending;
    QString outcomeReason_;
};
