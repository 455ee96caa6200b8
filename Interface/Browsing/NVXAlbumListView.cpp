/*
 * Fills a list widget with one row per album and keeps each album's key on its row under a private
 * data role. Activating a row reads that key back and emits it, and albumKey() reads it by row
 * number.
 */
#include "NVXAlbumListView.h"

#include "Artwork.h"
#include "InterfaceStyle.h"

namespace {

// The role that holds an album's key on each item; it is one past Qt::UserRole.
constexpr int kKeyRole = Qt::UserRole + 1;

} // namespace

NVXAlbumListView::NVXAlbumListView(QWidget *parent) : QListWidget(parent)
{
    setFrameShape(QFrame::NoFrame);
    setIconSize(QSize(40, 40));
    setSpacing(2);
    setFont(InterfaceStyle::font(13));
    setUniformItemSizes(true);
    setAlternatingRowColors(true);
    connect(this, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
        emit albumChosen(item->data(kKeyRole).toInt());
    });
}

void NVXAlbumListView::setAlbums(const NVXPhotoList &albums, const QHash<int, int> &counts)
{
    // Clearing first means a null list leaves the view empty rather than still showing the
    // previous albums.
    clear();
    if (!albums)
        return;
    const QIcon icon(Artwork::pixmap(QStringLiteral("albums_ico"), iconSize(), devicePixelRatioF()));
    for (const NVXPhotoDataPtr &album : std::as_const(*albums)) {
        if (!album)
            continue;
        // An album without a title shows a dash. Its count comes from counts and is 0 when the key
        // is missing there.
        const QString title = album->albumTitle.isEmpty() ? QStringLiteral("—") : album->albumTitle;
        auto *item = new QListWidgetItem(icon, QStringLiteral("%1  (%2)").arg(title).arg(counts.value(album->albumZpk)));
        item->setData(kKeyRole, album->albumZpk);
        item->setSizeHint(QSize(0, 52));
        addItem(item);
    }
}

int NVXAlbumListView::albumKey(int row) const
{
    const QListWidgetItem *it = item(row);
    // A row out of range gives key 0.
    return it ? it->data(kKeyRole).toInt() : 0;
}
