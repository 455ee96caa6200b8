#pragma once

#include "PhotoRecord.h"
#include "ThumbnailState.h"

#include <QWidget>

class AlbumCardLabel;
class AlbumCardTile;

// One album card of the albums grid (168 × 204): the picture tile on top,
// the album's name and its picture count below.
//
// A card stands for an album of the device (its record is kept) or for a
// pseudo album the albums view composes (videos -100, panoramas -101; no
// record). `cover` is the picture whose thumbnail becomes the cover (the
// album's newest); the albums view fetches it through the thumbnail loader
// and hands the image (or word that there is none) to coverArrived().
class AlbumCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 168;
    static constexpr int kHeight = 204;

    // An album of the device.
    AlbumCard(const PhotoRecordPtr &album, const PhotoRecordPtr &cover, int counts,
                       QWidget *parent = nullptr);
    // A pseudo album (or any card from explicit values).
    AlbumCard(const QString &title, const PhotoRecordPtr &cover, int counts, int kind, int albumZpk,
                       QWidget *parent = nullptr);

    const PhotoRecordPtr &album() const { return album_; }
    const PhotoRecordPtr &coverPhoto() const { return cover_; }
    QString title() const { return title_; }
    int albumZpk() const;
    int albumKind() const;
    int photoCounts() const;
    bool isPseudoAlbum() const { return !album_; }
    QString countText() const;

    AlbumCardTile *albumView() const { return albumView_; }
    AlbumCardLabel *nameLabel() const { return textField_; }
    AlbumCardLabel *countLabel() const { return countTextField_; }

    // The cover's thumbnail, or (with a null image) word that it has none.
    void coverArrived(const QImage &image, ThumbnailState state = ThumbnailState::Ready);

private:
    void build(int counts, int kind, int albumZpk);

    PhotoRecordPtr album_;
    PhotoRecordPtr cover_;
    QString title_;
    AlbumCardTile *albumView_ = nullptr;
    AlbumCardLabel *textField_ = nullptr;
    AlbumCardLabel *countTextField_ = nullptr;
};
