/*
 * Adapts an NVXTransResult to TransferResultSource by converting its succeeded and skipped photo
 * entry lists on each call. Only a reference is kept, so the record must outlive this object.
 */
#include "NVXTransResultSource.h"

#include "NVXTransResult.h"

namespace {

// An absent list gives no items and null entries are dropped; order is kept.
QList<TransferResultItem> itemsOf(const std::optional<QList<NVXTransResultEntryPtr>> &entries)
{
    QList<TransferResultItem> items;
    if (entries)
        for (const NVXTransResultEntryPtr &e : *entries)
            if (e)
                items.append({e->itemName(), e->reason(), e->savedUnderOtherName(), e->failed()});
    return items;
}

} // namespace

NVXTransResultSource::NVXTransResultSource(const NVXTransResult &record) : record_(record) {}

QList<TransferResultItem> NVXTransResultSource::succeededItems() const
{
    return itemsOf(record_.photoSucceedArray());
}

QList<TransferResultItem> NVXTransResultSource::skippedItems() const
{
    return itemsOf(record_.photoSkippedArray());
}

QString NVXTransResultSource::destinationFolder() const
{
    return record_.destinationFolder();
}
