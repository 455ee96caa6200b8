#pragma once

#include "TransferResultSource.h"

class TransferResult;

// The result windows' view of an operation's result record:
// the succeeded entries, and every other entry (failed, cancelled, skipped)
// as skipped, each with its reason, in recording order; the name an exported
// picture was saved under when not its own, and the export's folder.
class TransferRecordSource : public TransferResultSource {
public:
    explicit TransferRecordSource(const TransferResult &record);
    QList<TransferResultItem> succeededItems() const override;
    QList<TransferResultItem> skippedItems() const override;
    QString destinationFolder() const override;

private:
    const TransferResult &record_;
};
