/*
 * Holds a transfer result as plain lists and hands them back unchanged through the source
 * interface.
 */
#pragma once

#include "TransferResultSource.h"

// A result held as two plain lists.
class TransferResultList : public TransferResultSource {
public:
    // Both groups are empty and the folder is empty.
    TransferResultList() = default;
    // An omitted folder leaves the result without a destination folder.
    TransferResultList(QList<TransferResultItem> succeeded, QList<TransferResultItem> skipped,
                       QString destinationFolder = QString());

    QList<TransferResultItem> succeededItems() const override { return succeeded_; }
    QList<TransferResultItem> skippedItems() const override { return skipped_; }
    QString destinationFolder() const override { return folder_; }

private:
    QList<TransferResultItem> succeeded_;
    QList<TransferResultItem> skipped_;
    QString folder_;
};
