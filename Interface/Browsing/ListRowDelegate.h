#pragma once

#include <QStyledItemDelegate>

// Paints the list table's cells: a check box for the row's check mark
// (its selection) in the first column, the thumbnail (the loading or the
// no-picture look of ThumbnailPlaceholder without it) in the second,
// vertically centred text in the others.
class ListRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
