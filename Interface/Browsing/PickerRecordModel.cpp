/*
 * Holds the import picker's prepared PhotoRow records as table rows. Each record keeps its own
 * check mark, so setData() and setAllChecked() change shared records in place. Every check change
 * emits dataChanged for the affected cells and then checksChanged, so listeners can recount with
 * checkedCount() or checkedRecords(). setRecords() resets the whole table. Only the check column
 * is user-checkable, and no cell is editable.
 */
#include "PickerRecordModel.h"

#include "Localization.h"

#include <QLocale>
#include <QPixmap>

PickerRecordModel::PickerRecordModel(QObject *parent) : QAbstractTableModel(parent) {}

// The default QLocale supplies the digits. Dropping group separators keeps 12000 from showing as a
// grouped number. The localized pattern receives the width first and the height second.
QString PickerRecordModel::resolutionText(int width, int height)
{
    // The person's digits, without grouping: "1200 × 800".
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return Localization::text("Picker_Resolution").arg(locale.toString(width), locale.toString(height));
}

void PickerRecordModel::setRecords(const Records &records)
{
    beginResetModel();
    records_ = records;
    endResetModel();
    // New records bring their own check marks, so the count is announced after the reset as well.
    emit checksChanged();
}

// Each call rescans every record; no count is cached.
PickerRecordModel::Records PickerRecordModel::checkedRecords() const
{
    Records checked;
    for (const auto &record : records_)
        if (record->isChecked())
            checked.append(record);
    return checked;
}

int PickerRecordModel::checkedCount() const
{
    int count = 0;
    for (const auto &record : records_)
        count += record->isChecked() ? 1 : 0;
    return count;
}

// Only records whose state differs are written, but dataChanged always covers the whole check
// column. With no records, dataChanged is skipped because index(-1, …) would be invalid, while
// checksChanged is still emitted.
void PickerRecordModel::setAllChecked(bool checked)
{
    for (const auto &record : records_)
        if (record->isChecked() != checked)
            record->setIsChecked(checked);
    if (!records_.isEmpty())
        emit dataChanged(index(0, CheckColumn), index(int(records_.size()) - 1, CheckColumn), {Qt::CheckStateRole});
    emit checksChanged();
}

int PickerRecordModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(records_.size());
}

int PickerRecordModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant PickerRecordModel::data(const QModelIndex &index, int role) const
{
    // isValid() already rules out negative rows; the upper bound is checked here.
    if (!index.isValid() || index.row() >= records_.size())
        return {};
    const PhotoRow &record = *records_[index.row()];
    // Each column answers one role (the name answers two); every other role falls through to an
    // empty QVariant.
    switch (index.column()) {
    case CheckColumn:
        if (role == Qt::CheckStateRole)
            return record.isChecked() ? Qt::Checked : Qt::Unchecked;
        break;
    case ImageColumn:
        if (role == Qt::DecorationRole)
            return QPixmap::fromImage(record.displayImage);
        break;
    case NameColumn:
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
            return record.imageName;
        break;
    case ResolutionColumn:
        if (role == Qt::DisplayRole)
            return resolutionText(record.imageWidth, record.imageHeight);
        break;
    case SizeColumn:
        if (role == Qt::DisplayRole)
            return record.imageSizeString;
        break;
    default:
        break;
    }
    return {};
}

bool PickerRecordModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.column() != CheckColumn || role != Qt::CheckStateRole
        || index.row() >= records_.size())
        return false;
    // Any value other than Checked, including PartiallyChecked, unchecks the record. The signals
    // are emitted even when the state does not change.
    const bool checked = value.toInt() == Qt::Checked;
    records_[index.row()]->setIsChecked(checked);
    emit dataChanged(index, index, {Qt::CheckStateRole});
    emit checksChanged();
    return true;
}

Qt::ItemFlags PickerRecordModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == CheckColumn)
        f |= Qt::ItemIsUserCheckable;
    // The editable flag is cleared on every cell, so views open no editor; the check column gets
    // only the checkable flag.
    return f & ~Qt::ItemIsEditable;
}

QVariant PickerRecordModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // CheckColumn falls to the default case and has no header text.
    switch (section) {
    case ImageColumn:
        return Localization::text("Picker_Column_Image");
    case NameColumn:
        return Localization::text("Picker_Column_Name");
    case ResolutionColumn:
        return Localization::text("Picker_Column_Resolution");
    case SizeColumn:
        return Localization::text("Picker_Column_Size");
    default:
        return {};
    }
}
