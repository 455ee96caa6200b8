#include "TransferResultList.h"

TransferResultList::TransferResultList(QList<TransferResultItem> succeeded, QList<TransferResultItem> skipped)
    : succeeded_(std::move(succeeded)), skipped_(std::move(skipped))
{
}
