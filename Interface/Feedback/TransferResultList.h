#pragma once

#include "TransferResultSource.h"

// A result held as two plain lists.
class TransferResultList : public TransferResultSource {
public:
    TransferResultList() = default;
    TransferResultList(QList<TransferResultItem> succeeded, QList<TransferResultItem> skipped);

    QList<TransferResultItem> succeededItems() const override { return succeeded_; }
    QList<TransferResultItem> skippedItems() const override { return skipped_; }

private:
    QList<TransferResultItem> succeeded_;
    QList<TransferResultItem> skipped_;
};
