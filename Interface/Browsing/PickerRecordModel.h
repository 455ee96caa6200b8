#pragma once

#include "PhotoRow.h"

#include <QAbstractTableModel>
#include <QList>

#include <memory>

// The table of the import picker: one row per prepared record with its
// check mark, 54-pixel preview, file name, resolution and size.
class PickerRecordModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { CheckColumn, ImageColumn, NameColumn, ResolutionColumn, SizeColumn, ColumnCount };
    using Records = QList<std::shared_ptr<PhotoRow>>;

    explicit PickerRecordModel(QObject *parent = nullptr);

    // A picture's size as the resolution column shows it: "1200 × 800".
    static QString resolutionText(int width, int height);

    void setRecords(const Records &records);
    const Records &records() const { return records_; }
    Records checkedRecords() const;
    int checkedCount() const;
    void setAllChecked(bool checked);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    // A check mark changed (one row or all).
    void checksChanged();

private:
    Records records_;
};
