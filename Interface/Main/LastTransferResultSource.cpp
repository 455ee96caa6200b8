/*
 * Presents a stored TransferResult as lists of TransferResultItem, along with its destination
 * folder. The entries are converted again on each call.
 */
#include "LastTransferResultSource.h"

#include "TransferResult.h"

namespace {

QList<TransferResultItem> itemsOf(const std::optional<QList<TransferResultEntryPtr>> &entries)
{
    // An absent list and null entries both give nothing, so a result with no entries gives empty
    // lists.
    QList<TransferResultItem> items;
    if (entries)
        for (const TransferResultEntryPtr &e : *entries)
            if (e)
                items.append({e->itemName(), e->reason(), e->savedUnderOtherName(), e->failed()});
    return items;
}

} // namespace

LastTransferResultSource::LastTransferResultSource(const TransferResult &record) : record_(record) {}

QList<TransferResultItem> LastTransferResultSource::succeededItems() const
{
    return itemsOf(record_.photoSucceedArray());
}

QList<TransferResultItem> LastTransferResultSource::skippedItems() const
{
    return itemsOf(record_.photoSkippedArray());
}

QString LastTransferResultSource::destinationFolder() const
{
    return record_.destinationFolder();
}
