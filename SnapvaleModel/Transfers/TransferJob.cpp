/*
 * Runs a transfer job's procedure on a shared worker lane, with one worker per device at a time,
 * and turns however it ends into announcements. start() claims the job once, emits the loading
 * status and queues runOnWorker() with a shared reference that keeps the job alive. The worker
 * takes the device's gate, runs run() and then afterRun(), and turns a throw or a missed gate into
 * failed plus finished. It then releases the gate, clears running_ and emits workerEnded.
 * Procedures report through finish() and bytesCopied().
 */
#include "TransferJob.h"

#include "AMDevice.h"
#include "DeviceWorkerGate.h"
#include "LogManager.h"
#include "WorkerLane.h"

#include <exception>

namespace {

const QString kUnknownError = QStringLiteral("MSG_SystemError_Unknown_Error");

// The key of a device for the one-worker-per-device rule.
QString deviceKey(const DeviceRecordPtr &record)
{
    // Uses the record's unique key when it has one, else the handle's udid. A null record, or one
    // with neither, gives an empty key, which the gate receives unchanged.
    if (!record)
        return QString();
    const QString key = record->uniqueKey();
    if (!key.isEmpty())
        return key;
    return record->deviceHandle() ? record->deviceHandle()->udid() : QString();
}

} // namespace

WorkerLane &TransferJob::lane()
{
    // Never destroyed: a worker may still be ending while the process exits.
    static auto *jobs = new WorkerLane(4);
    return *jobs;
}

TransferJob::TransferJob(DeviceRecordPtr record) : record_(std::move(record))
{
    // The job's own result record: a worker still winding down writes only
    // into its own job's record.
    resultWriter_ = result_->writer();
}

TransferJob::~TransferJob() = default;

void TransferJob::logInfo(const QString &line) const { LogManager::singleton().writeInfoLog(line); }

QString TransferJob::outcomeName(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Applied:
        return QStringLiteral("applied");
    case Outcome::Failed:
        return QStringLiteral("failed");
    case Outcome::Cancelled:
        return QStringLiteral("cancelled");
    case Outcome::Pending:
        break;
    }
    return QStringLiteral("pending");
}

void TransferJob::start()
{
    // exchange hands back the old value, so only the first caller sees false and goes on; every
    // later call only logs.
    if (started_.exchange(true)) {
        LogManager::singleton().writeWarnLog(QStringLiteral("a job was started twice; the second start is ignored"));
        return;
    }
    emit events_.statusChanged(QStringLiteral("MSG_COM_Loading"));
    running_.store(true);
    // The task owns the job until the procedure has ended.
    Ptr self = shared_from_this();
    lane().run([self] { self->runOnWorker(); });
}

void TransferJob::runOnWorker()
{
    // An empty lease means the previous worker of this device key held the gate past
    // previousWorkerMs.
    auto lease = DeviceWorkerGate::acquire(deviceKey(record_), limits_.previousWorkerMs);
    bool failed = false;
    if (!lease) {
        LogManager::singleton().writeErrorLog(
            QStringLiteral("the previous job on the device did not end within %1 ms; this one does not run")
                .arg(limits_.previousWorkerMs));
        failed = true;
    } else {
        try {
            run();
        } catch (const std::exception &e) {
            LogManager::singleton().writeErrorLog(
                QStringLiteral("%1 failed: %2").arg(kindName(), QString::fromLocal8Bit(e.what())));
            failed = true;
        } catch (...) {
            LogManager::singleton().writeErrorLog(QStringLiteral("%1 failed with an unknown error").arg(kindName()));
            failed = true;
        }
        // Runs after a caught throw as well, but not when the gate was never taken.
        afterRun();
    }
    if (failed) {
        // Whatever went wrong, the windows hear of the end and close.
        emit events_.failed(kUnknownError);
        emit events_.finished(QString());
    }
    // The gate is released before running_ is cleared and workerEnded is emitted, so whoever hears
    // of the end finds the device free.
    lease.reset();
    running_.store(false);
    emit events_.workerEnded();
}

void TransferJob::finish(Outcome outcome, const QString &reason)
{
    outcome_ = outcome;
    outcomeReason_ = reason;
    if (outcome == Outcome::Failed && !reason.isEmpty())
        LogManager::singleton().writeErrorLog(QStringLiteral("%1 failed: %2").arg(kindName(), reason));
    if (outcome == Outcome::Failed)
        emit events_.failed(reason);
    emit events_.finished(QString());
}

void TransferJob::beginCopyFileToDevice(int index, int total, const QString &fileName)
{
    itemIndex_ = index;
    totalItemCount_ = total;
    emit events_.itemStarted(index, total, fileName);
}

void TransferJob::bytesCopied(qint64 bytes)
{
    copiedBytes_ += bytes;
    double progress = 0;
    if (plannedBytes_ > 0) {
        // Example: 950 of 1000 planned bytes is 95, above 90, so with item 3 of 4 the bar shows
        // 3/4*10+90 = 97.5.
        progress = double(copiedBytes_) / double(plannedBytes_) * 100.0;
        // The last tenth of the bar follows the file count.
        if (progress > 90 && totalItemCount_ != 0)
            progress = double(itemIndex_) / double(totalItemCount_) * 10.0 + 90.0;
    }
    emit events_.progressChanged(progress);
}
