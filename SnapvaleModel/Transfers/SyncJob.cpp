/*
 * Passes the job's cancel and departure on to its sync delivery, and carries a cancel raised
 * inside the delivery back onto the job.
 */
#include "SyncJob.h"

// delivery_ gets record_ and the base's event and departure members; base classes are built before
// members, so record_ already holds the moved record.
SyncJob::SyncJob(DeviceRecordPtr record) : TransferJob(std::move(record)), delivery_(record_, events_, deviceLeft_, this)
{
}

void SyncJob::setCancelled(bool value)
{
    TransferJob::setCancelled(value);
    delivery_.setCancelled(value);
}

void SyncJob::setDeviceLeft(bool value)
{
    TransferJob::setDeviceLeft(value);
    if (value)
        delivery_.setCancelled(true);
}

bool SyncJob::deliver(const QString &plistPath, const QList<SyncDelivery::Record> &records,
                      SyncDelivery::ManifestUse use)
{
    const bool confirmed = delivery_.deliver(plistPath, records, use);
    if (delivery_.isCancelled())
        cancelled_.store(true);
    if (!confirmed && cancelled_.load())
        delivery_.end();
    return confirmed;
}
