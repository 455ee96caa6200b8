#pragma once

#include <QList>
#include <QString>

// One picture's outcome as the result windows show it.
struct TransferResultItem {
    QString itemName; // the picture's file name
    QString reason;   // the outcome text
};

// What the result windows read of a finished transfer's result record: the
// succeeded entries and the others ("skipped"), in recording order. The
// transfer driver's shared record answers it through an adapter; tests and
// the gallery use TransferResultList.
class TransferResultSource {
public:
    virtual ~TransferResultSource() = default;
    virtual QList<TransferResultItem> succeededItems() const = 0;
    virtual QList<TransferResultItem> skippedItems() const = 0;
};
