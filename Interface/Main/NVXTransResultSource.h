#pragma once

#include "TransferResultSource.h"

class NVXTransResult;

// The result windows' view of the transfer driver's shared result record:
// the succeeded entries, and every other entry (failed, cancelled, skipped)
// as skipped, each with its reason, in recording order; the name an exported
// picture was saved under when not its own, and the export's folder.
class NVXTransResultSource : public TransferResultSource {
public:
    explicit NVXTransResultSource(const NVXTransResult &record);
    QList<TransferResultItem> succeededItems() const override;
    QList<TransferResultItem> skippedItems() const override;
    QString destinationFolder() const override;

private:
    const NVXTransResult &record_;
};
