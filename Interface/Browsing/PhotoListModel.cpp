/*
 * Presents a shared PhotoList as a flat table whose rows may be permuted by sort(). order_ maps
 * row to list position, and rows_ maps record pointer back to row; both are rebuilt together after
 * every list or order change, so rowOf() and photo() stay inverse. requested_ holds rows whose
 * thumbnail came back null from the loader. Those rows are cancelled when scrolled out of view or
 * when the list is replaced, and cleared when the loader's thumbnailReady arrives. Sorting carries
 * persistent indexes and pending requests over by record identity, not by row number.
 */
#include "PhotoListModel.h"

#include "Localization.h"
#include "DeviceTime.h"
#include "SizeText.h"
#include "ThumbnailLoader.h"

#include <algorithm>
#include <numeric>

namespace {

// Compares names as people read them: runs of digits by their value
// ("IMG_2" before "IMG_10"), the text between them without regard to case;
// names equal so are ordered by their exact text.
int naturalCompare(const QString &a, const QString &b)
{
    // i walks a and j walks b separately, because a digit run may be longer in one name than in
    // the other.
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a.at(i).isDigit() && b.at(j).isDigit()) {
            qsizetype ei = i, ej = j;
            while (ei < a.size() && a.at(ei).isDigit())
                ++ei;
            while (ej < b.size() && b.at(ej).isDigit())
                ++ej;
            // Leading zeros do not count; then the longer run is the larger.
            QStringView x = QStringView(a).mid(i, ei - i), y = QStringView(b).mid(j, ej - j);
            // One digit is always kept, so "000" compares as "0" and an all-zero run is never
            // emptied.
            while (x.size() > 1 && x.front() == u'0')
                x = x.mid(1);
            while (y.size() > 1 && y.front() == u'0')
                y = y.mid(1);
            // Example: "007" against "12" becomes "7" against "12"; the sizes differ (1 < 2), so
            // the result is -1 and 7 comes before 12.
            if (x.size() != y.size())
                return x.size() < y.size() ? -1 : 1;
            // Runs of equal length without leading zeros compare by character in the same order as
            // by value.
            if (const int c = x.compare(y); c != 0)
                return c < 0 ? -1 : 1;
            i = ei;
            j = ej;
            continue;
        }
        // Each character is case-folded on its own, so "a" and "A" count as equal at this step.
        const QChar ca = a.at(i).toCaseFolded(), cb = b.at(j).toCaseFolded();
        if (ca != cb)
            return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    // When one name is a prefix of the other, the shorter comes first: "img" before "img2".
    if (i < a.size() || j < b.size())
        return i < a.size() ? 1 : -1;
    // Names equal under the rules above, such as "IMG_01" and "img_1", fall back to exact text so
    // that the order stays total; here 'I' < 'i' gives -1.
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

} // namespace

PhotoListModel::PhotoListModel(QObject *parent) : QAbstractTableModel(parent)
{
    // Registers the pointer type with Qt's meta-type system so it can be stored in a QVariant
    // (PhotoRole) and passed in queued signal arguments.
    qRegisterMetaType<PhotoRecordPtr>();
}

void PhotoListModel::setList(const PhotoList &list)
{
    // Cancellation must run before list_ is replaced, because photo(row) resolves each requested
    // row through the old list and order.
    beginResetModel();
    if (loader_) {
        for (int row : std::as_const(requested_))
            if (auto p = photo(row))
                loader_->cancel(p);
    }
    requested_.clear();
    list_ = list;
    // The current sort column and order are reapplied, so a new list shows the same sort the views
    // already show.
    order_ = orderFor(sortColumn_, sortOrder_);
    indexRows();
    endResetModel();
}

// Null entries get no key, so rowOf() answers -1 for them. If one record appears twice, the later
// row overwrites the earlier in the hash.
void PhotoListModel::indexRows()
{
    rows_.clear();
    if (!list_)
        return;
    rows_.reserve(list_->size());
    for (int row = 0; row < list_->size(); ++row)
        if (const PhotoRecordPtr p = photo(row))
            rows_.insert(p.get(), row);
}

QList<int> PhotoListModel::orderFor(int column, Qt::SortOrder order) const
{
    // An empty result means identity order; photo() then uses the row as the list position.
    if (!list_ || (column != NameColumn && column != TimeColumn && column != SizeColumn))
        return {};
    QList<int> positions(list_->size());
    std::iota(positions.begin(), positions.end(), 0);
    const PhotoArray &records = *list_;
    auto compare = [&](int a, int b) -> int {
        // -1, 0 or 1 as the record at a comes before, with or after the one at b
        const PhotoRecordPtr &x = records.at(a);
        const PhotoRecordPtr &y = records.at(b);
        if (!x || !y)
            return int(bool(x)) - int(bool(y));
        switch (column) {
        // The bool of the greater-than test converts to 0 or 1, completing the -1/0/1 result.
        case TimeColumn: return x->photoDateData < y->photoDateData ? -1 : x->photoDateData > y->photoDateData;
        case SizeColumn: return x->photoSize < y->photoSize ? -1 : x->photoSize > y->photoSize;
        default: return 0;
        }
    };
    if (column == NameColumn) {
        std::stable_sort(positions.begin(), positions.end(), [&](int a, int b) {
            // A null record takes an empty name, which naturalCompare places before any non-empty
            // name.
            const int c = naturalCompare(records.at(a) ? records.at(a)->photoName : QString(),
                                         records.at(b) ? records.at(b)->photoName : QString());
            // Ties give false in both directions, so stable_sort keeps equal keys in list order
            // even when descending.
            return order == Qt::AscendingOrder ? c < 0 : c > 0;
        });
    } else {
        std::stable_sort(positions.begin(), positions.end(), [&](int a, int b) {
            const int c = compare(a, b);
            return order == Qt::AscendingOrder ? c < 0 : c > 0;
        });
    }
    return positions;
}

void PhotoListModel::sort(int column, Qt::SortOrder order)
{
    // Any unsupported column collapses to -1, so all unsorted requests compare equal to the stored
    // unsorted state.
    if (column != NameColumn && column != TimeColumn && column != SizeColumn)
        column = -1;
    if (column == sortColumn_ && order == sortOrder_)
        return;
    // The layout must be announced before persistent indexes are read and before the order
    // changes.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The records of the rows before, to carry the views' indexes over.
    const QModelIndexList before = persistentIndexList();
    // Rows are renumbered by the new order, so record pointers are captured now and turned back
    // into rows after indexRows().
    QList<const PhotoRecord *> records;
    records.reserve(before.size());
    for (const QModelIndex &index : before)
        records.append(photo(index.row()).get());
    QList<const PhotoRecord *> asked;
    for (int row : std::as_const(requested_))
        asked.append(photo(row).get());

    sortColumn_ = column;
    sortOrder_ = order;
    order_ = orderFor(column, order);
    indexRows();

    QModelIndexList after;
    after.reserve(before.size());
    for (int i = 0; i < before.size(); ++i) {
        const int row = rowOf(records.at(i));
        // A persistent index on a null record finds no row and becomes invalid.
        after.append(row < 0 ? QModelIndex() : index(row, before.at(i).column()));
    }
    changePersistentIndexList(before, after);
    // Pending requests are re-keyed from old rows to the new rows of the same records.
    requested_.clear();
    for (const PhotoRecord *p : std::as_const(asked))
        if (rowOf(p) >= 0)
            requested_.insert(rowOf(p));
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

PhotoList PhotoListModel::shownList() const
{
    // Unsorted: the model's own list is returned, or a fresh empty list when there is none.
    // Sorted: a new list is built in row order.
    if (order_.isEmpty() || !list_)
        return list_ ? list_ : makePhotoList();
    PhotoList shown = makePhotoList();
    shown->reserve(list_->size());
    for (int row = 0; row < rowCount(); ++row)
        shown->append(photo(row));
    return shown;
}

void PhotoListModel::setThumbnailLoader(ThumbnailLoader *loader)
{
    // Only connections from the old loader to this model are cut.
    if (loader_)
        disconnect(loader_, nullptr, this, nullptr);
    loader_ = loader;
    // Pending rows referred to the previous loader and are no longer tracked.
    requested_.clear();
    if (loader_)
        connect(loader_, &ThumbnailLoader::thumbnailReady, this, &PhotoListModel::thumbnailArrived);
}

PhotoRecordPtr PhotoListModel::photo(int row) const
{
    if (!list_ || row < 0 || row >= list_->size())
        return nullptr;
    // order_ is either empty or the same size as list_, so the bound check above also covers
    // order_.at(row).
    return list_->at(order_.isEmpty() ? row : order_.at(row));
}

int PhotoListModel::rowOf(const PhotoRecord *record) const
{
    return rows_.value(record, -1);
}

// With no loader, the record's own image is the thumbnail. With a loader, a null answer means the
// image is not cached yet; the row is remembered (requested_ is mutable for this const path) until
// the image is delivered or cancelled.
QImage PhotoListModel::thumbnail(int row) const
{
    const PhotoRecordPtr p = photo(row);
    if (!p)
        return {};
    if (!loader_)
        return p->photoImage;
    const QImage image = loader_->image(p);
    if (image.isNull())
        requested_.insert(row);
    return image;
}

ThumbnailState PhotoListModel::thumbnailState(int row) const
{
    const PhotoRecordPtr p = photo(row);
    if (!p)
        return ThumbnailState::Missing;
    if (!loader_)
        return p->photoImage.isNull() ? ThumbnailState::Missing : ThumbnailState::Ready;
    return loader_->state(p);
}

// Example: with first = 10 and last = 30, a pending row 5 is cancelled at the loader and dropped,
// while row 20 stays pending.
void PhotoListModel::setVisibleRows(int first, int last)
{
    if (!loader_)
        return;
    for (auto it = requested_.begin(); it != requested_.end();) {
        if (*it < first || *it > last) {
            if (auto p = photo(*it))
                loader_->cancel(p);
            it = requested_.erase(it);
        } else {
            ++it;
        }
    }
}

void PhotoListModel::thumbnailArrived(const PhotoRecordPtr &p, bool)
{
    // The row is found by record rather than stored at request time, because a sort may have moved
    // the record since. Records of another list give -1 and are ignored.
    const int row = rowOf(p.get());
    if (row < 0)
        return;
    requested_.remove(row);
    // The available flag is not needed: either way both thumbnail roles and the decoration change,
    // across the whole row.
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1),
                     {ThumbnailRole, ThumbnailStateRole, Qt::DecorationRole});
}

int PhotoListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !list_ ? 0 : int(list_->size());
}

int PhotoListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant PhotoListModel::data(const QModelIndex &index, int role) const
{
    const PhotoRecordPtr p = photo(index.row());
    if (!p)
        return {};
    switch (role) {
    case PhotoRole: return QVariant::fromValue(p);
    case ThumbnailRole: return thumbnail(index.row());
    case IsVideoRole: return p->photoKind == 1;
    case ThumbnailStateRole: return int(thumbnailState(index.row()));
    case Qt::DisplayRole:
        switch (index.column()) {
        case NameColumn: return p->photoName;
        // Negative timestamps clamp to 0 before the unsigned conversion, so -5 shows as time 0
        // instead of wrapping to a huge value.
        case TimeColumn: return DeviceTime::text(quint64(qMax(0, p->photoDateData)));
        case SizeColumn: return SizeText::of(p->photoSize, 2);
        default: return {};
        }
    case Qt::ToolTipRole:
        // Only the name and image cells carry a tooltip; every cell carries the accessible text.
        return index.column() == NameColumn || index.column() == ImageColumn ? p->photoName : QVariant();
    case Qt::AccessibleTextRole: return p->photoName;
    case Qt::AccessibleDescriptionRole:
        return QStringLiteral("%1, %2").arg(DeviceTime::text(quint64(qMax(0, p->photoDateData))),
                                            SizeText::of(p->photoSize, 2));
    default: return {};
    }
}

QVariant PhotoListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    // CheckColumn falls to the default case and has no header text.
    case ImageColumn: return Localization::text("NVXBrowser_Column_Image");
    case NameColumn: return Localization::text("NVXBrowser_Column_Name");
    case TimeColumn: return Localization::text("NVXBrowser_Column_Time");
    case SizeColumn: return Localization::text("NVXBrowser_Column_Size");
    default: return {};
    }
}
