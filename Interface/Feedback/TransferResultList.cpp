/*
 * Moves the two lists and the destination folder into the members, with no further checks.
 */
#include "TransferResultList.h"

TransferResultList::TransferResultList(QList<TransferResultItem> succeeded, QList<TransferResultItem> skipped,
                                       QString destinationFolder)
    : succeeded_(std::move(succeeded)), skipped_(std::move(skipped)), folder_(std::move(destinationFolder))
{
}
