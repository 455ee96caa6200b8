#pragma once

#include "PhotoRecord.h"
#include "ThumbnailState.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>
#include <QSet>

class ThumbnailLoader;


// The item model of a picture grid or list: one row per record of a session
// list (shared, not copied), in list order or sorted by name, time or size
// (sort(); the grid and the list of a category share the model, so both
// show the same order, and a new list keeps it). Thumbnails come from the
// session's loader when a row is first shown: thumbnail() answers the
// cached image, or a null image after queueing the record; when the loader
// delivers (an image, or word that the picture has none), the row is
// announced changed so that only its tile repaints. Whether a row's
// thumbnail is on its way or will never come is the loader's to know:
// thumbnailState() (ThumbnailStateRole) asks it, so every view of the list
// paints the same look for the same picture.
// The model never touches the device itself.
class PhotoListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { CheckColumn, ImageColumn, NameColumn, TimeColumn, SizeColumn, ColumnCount };
    enum Role { PhotoRole = Qt::UserRole + 1, ThumbnailRole, IsVideoRole, ThumbnailStateRole };

    explicit PhotoListModel(QObject *parent = nullptr);

    void setList(const PhotoList &list);
    const PhotoList &list() const { return list_; }
    // The loader of the session (may be null: placeholders only).
    void setThumbnailLoader(ThumbnailLoader *loader);

    PhotoRecordPtr photo(int row) const;
    int rowOf(const PhotoRecord *record) const;
    // The records in the order shown.
    PhotoList shownList() const;

    // Sorts by NameColumn (natural order of numbers, case ignored),
    // TimeColumn or SizeColumn; any other column (-1) is the list's own
    // order. Equal keys keep the list's order. Selections and current items
    // of the views follow their records.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int sortColumn() const { return sortColumn_; }
    Qt::SortOrder sortOrder() const { return sortOrder_; }
    // The record's thumbnail, asking the loader for it when not cached.
    QImage thumbnail(int row) const;
    // Ready, Loading or Missing (ThumbnailStateRole, as an int). Without a
    // loader a record's own image is all there is: Missing when it has none.
    ThumbnailState thumbnailState(int row) const;
    // Rows outside [first, last] no longer need their thumbnails: queued
    // requests for them are dropped.
    void setVisibleRows(int first, int last);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void thumbnailArrived(const PhotoRecordPtr &photo, bool available);
    // The list positions in the order of `column`; empty for the list's own.
    QList<int> orderFor(int column, Qt::SortOrder order) const;
    void indexRows();

    PhotoList list_;
    QList<int> order_; // row -> list position; empty: the list's own order
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    QHash<const PhotoRecord *, int> rows_;
    QPointer<ThumbnailLoader> loader_;
    mutable QSet<int> requested_; // rows whose thumbnails were asked for and not yet delivered
};
