#include "PhotoListModel.h"

#include "MyHelper.h"
#include "ThumbnailLoader.h"

PhotoListModel::PhotoListModel(QObject *parent) : QAbstractTableModel(parent)
{
    qRegisterMetaType<NVXPhotoDataPtr>();
}

void PhotoListModel::setList(const NVXPhotoList &list)
{
    beginResetModel();
    if (loader_) {
        for (int row : std::as_const(requested_))
            if (auto p = photo(row))
                loader_->cancel(p);
    }
    requested_.clear();
    list_ = list;
    rows_.clear();
    if (list_) {
        rows_.reserve(list_->size());
        for (int i = 0; i < list_->size(); ++i)
            if (list_->at(i))
                rows_.insert(list_->at(i).get(), i);
    }
    endResetModel();
}

void PhotoListModel::setThumbnailLoader(ThumbnailLoader *loader)
{
    if (loader_)
        disconnect(loader_, nullptr, this, nullptr);
    loader_ = loader;
    requested_.clear();
    if (loader_)
        connect(loader_, &ThumbnailLoader::thumbnailReady, this, &PhotoListModel::thumbnailArrived);
}

NVXPhotoDataPtr PhotoListModel::photo(int row) const
{
    if (!list_ || row < 0 || row >= list_->size())
        return nullptr;
    return list_->at(row);
}

int PhotoListModel::rowOf(const NVXPhotoData *record) const
{
    return rows_.value(record, -1);
}

QImage PhotoListModel::thumbnail(int row) const
{
    const NVXPhotoDataPtr p = photo(row);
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
    const NVXPhotoDataPtr p = photo(row);
    if (!p)
        return ThumbnailState::Missing;
    if (!loader_)
        return p->photoImage.isNull() ? ThumbnailState::Missing : ThumbnailState::Ready;
    return loader_->state(p);
}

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

void PhotoListModel::thumbnailArrived(const NVXPhotoDataPtr &p, bool)
{
    const int row = rowOf(p.get());
    if (row < 0)
        return;
    requested_.remove(row);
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
    const NVXPhotoDataPtr p = photo(index.row());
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
        case TimeColumn: return MyHelper::dateToString(quint64(qMax(0, p->photoDateData)));
        case SizeColumn: return MyHelper::getFileSizeString(p->photoSize, 2);
        default: return {};
        }
    case Qt::ToolTipRole:
        return index.column() == NameColumn || index.column() == ImageColumn ? p->photoName : QVariant();
    default: return {};
    }
}

QVariant PhotoListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case ImageColumn: return QStringLiteral("Image");
    case NameColumn: return QStringLiteral("Name");
    case TimeColumn: return QStringLiteral("Time");
    case SizeColumn: return QStringLiteral("Size");
    default: return {};
    }
}
