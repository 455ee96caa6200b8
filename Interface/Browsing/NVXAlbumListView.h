#pragma once

#include "NVXPhotoData.h"

#include <QListWidget>

// The device's albums as a list (title and picture count), until the albums
// view arrives: activating an album (double click, Enter) asks for it by its
// key, so the album opened is always the one chosen.
class NVXAlbumListView : public QListWidget {
    Q_OBJECT
public:
    explicit NVXAlbumListView(QWidget *parent = nullptr);

    // `counts` gives each album key's picture count.
    void setAlbums(const NVXPhotoList &albums, const QHash<int, int> &counts);
    int albumKey(int row) const;

signals:
    void albumChosen(int albumKey);
};
