#include "PhotoRow.h"

#include "NotificationCenter.h"

const QString PhotoRow::kChangeCheck = QStringLiteral("Change_Check");

// The initial value is set before the record announces changes, so
// construction posts nothing.
PhotoRow::PhotoRow(bool checked) : isChecked_(checked) {}

// The record registers nothing with the centre, so nothing is left behind.
PhotoRow::~PhotoRow() = default;

void PhotoRow::setIsChecked(bool checked)
{
    isChecked_ = checked;
    NotificationCenter::defaultCenter().post(kChangeCheck, this);
}
