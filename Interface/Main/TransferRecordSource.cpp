/*
 * Turns a TransferResult's succeeded and skipped entry lists into TransferResultItems. Only a
 * reference to the record is kept, so the record must outlive this source.
 */
#include "TransferRecordSource.h"

#include "TransferResult.h"
#include "TransferWording.h"

namespace {

// An absent list gives an empty result and null entries are skipped; the other entries keep their
// order.
QList<TransferResultItem> itemsOf(const std::optional<QList<TransferResultEntryPtr>> &entries)
{
    QList<TransferResultItem> items;
    if (entries)
        for (const TransferResultEntryPtr &e : *entries)
            if (e)
                items.append({e->itemName(), TransferWording::reasonOf(*e), e->savedUnderOtherName(), e->failed()});
    return items;
}

} // namespace

TransferRecordSource::TransferRecordSource(const TransferResult &record) : record_(record) {}

QList<TransferResultItem> TransferRecordSource::succeededItems() const
{
    return itemsOf(record_.photoSucceedArray());
}

QList<TransferResultItem> TransferRecordSource::skippedItems() const
{
    return itemsOf(record_.photoSkippedArray());
}

QString TransferRecordSource::destinationFolder() const
{
    return record_.destinationFolder();
}
