/*
 * Builds one album card from either an album record or explicit values; both constructors lead
 * into build(), which fixes the card at kWidth × kHeight. build() places the tile at the top, the
 * 13-point name label at y 168 and the 11-point count label at y 188. The tile keeps the key, kind
 * and count, and the card's getters read them back from it. Cover images come later through
 * coverArrived(), which passes them on for the tile to paint.
 */
#include "AlbumCard.h"

#include "Localization.h"
#include "AlbumCardLabel.h"
#include "AlbumCardTile.h"
#include "InterfaceStyle.h"
#include "PaletteFollower.h"

AlbumCard::AlbumCard(const PhotoRecordPtr &album, const PhotoRecordPtr &cover, int counts,
                                       QWidget *parent)
    : QWidget(parent), album_(album), cover_(cover), title_(album ? album->albumTitle : QString())
{
    // A null record still builds a card: the title becomes empty and the kind and key become 0.
    build(counts, album ? album->albumKind : 0, album ? album->albumZpk : 0);
}

AlbumCard::AlbumCard(const QString &title, const PhotoRecordPtr &cover, int counts, int kind,
                                       int albumZpk, QWidget *parent)
    : QWidget(parent), cover_(cover), title_(title)
{
    build(counts, kind, albumZpk);
}

void AlbumCard::build(int counts, int kind, int albumZpk)
{
    setFixedSize(kWidth, kHeight);
    albumView_ = new AlbumCardTile(albumZpk, kind, counts, this);
    albumView_->move(0, 0);
    textField_ = new AlbumCardLabel(title_, 13, this);
    textField_->setGeometry(0, 168, kWidth, 20);
    countTextField_ = new AlbumCardLabel(countText(), 11, this);
    countTextField_->setGeometry(0, 188, kWidth, 16);
    PaletteFollower::follow(countTextField_, QPalette::WindowText, &InterfaceStyle::inactiveNameColour);
    setAccessibleName(title_);
}

int AlbumCard::albumZpk() const
{
    return albumView_->albumZpk();
}

int AlbumCard::albumKind() const
{
    return albumView_->albumKind();
}

int AlbumCard::photoCounts() const
{
    return albumView_->photoCounts();
}

QString AlbumCard::countText() const
{
    // build() makes the tile before it asks for this text, so the guard only covers a call made
    // without a tile; the count then reads as 0.
    const int n = albumView_ ? albumView_->photoCounts() : 0;
    // Only a count of exactly 1 takes the singular text. Every other count, 0 included, fills the
    // %1 of the plural text: 5 gives NVXAlbums_Count with 5.
    return n == 1 ? Localization::text("NVXAlbums_Count_Single") : Localization::text("NVXAlbums_Count").arg(n);
}

void AlbumCard::coverArrived(const QImage &image, ThumbnailState state)
{
    // A non-null image is always shown as Ready, whatever state is passed. Only a null image hands
    // the given state (Loading or Missing) to the tile's placeholder.
    albumView_->setCover(image, image.isNull() ? state : ThumbnailState::Ready);
}
