#pragma once

#include <QList>
#include <QString>

// One picture's outcome as the result windows show it.
struct TransferResultItem {
    TransferResultItem() = default;
    TransferResultItem(QString name, QString why, QString savedUnder = QString(), bool hasFailed = false)
        : itemName(std::move(name)), reason(std::move(why)), savedAs(std::move(savedUnder)), failed(hasFailed)
    {
    }

    QString itemName; // the picture's file name
    QString reason;   // the outcome text
    QString savedAs;  // the file name it was saved under when not its own; empty otherwise
    bool failed = false; // not transferred because something failed (not cancelled or skipped)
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
    // The folder an export saved into; empty for an import.
    virtual QString destinationFolder() const { return QString(); }
};
