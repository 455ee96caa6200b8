/*
 * Holds only the row's check mark; the display fields are plain members.
 */
#include "PhotoRow.h"

PhotoRow::PhotoRow(bool checked) : isChecked_(checked) {}

PhotoRow::~PhotoRow() = default;

void PhotoRow::setIsChecked(bool checked) { isChecked_ = checked; }
