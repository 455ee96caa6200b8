#pragma once

#include "TransferResultSource.h"

#include <QDialog>

class QLabel;
class QTableWidget;

// The detail of one group of a transfer's result: a table of the pictures
// (name, outcome) and the item count. Escape or Close ends it.
class TransferResultDetailWindow : public QDialog {
    Q_OBJECT
public:
    TransferResultDetailWindow(const QList<TransferResultItem> &items, QWidget *parent = nullptr);

    // "1 item", "3 items", "0 items".
    static QString itemCountText(int count);
    QTableWidget *table() const { return table_; }
    QString countText() const;

private:
    QTableWidget *table_;
    QLabel *count_;
};
