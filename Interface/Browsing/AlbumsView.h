#pragma once

#include "PhotoRecord.h"

#include <QMap>
#include <QPointer>
#include <QWidget>

class ButtonKeyNavigation;
class AlbumGrid;
class PictureButton;
class AlbumCard;
class QLabel;
class QStackedWidget;
class ThumbnailLoader;

// My Albums: the device's albums as a grid of cards, then the two pseudo
// albums the view composes from every picture, Video (-100, all videos) and
// Panoramas (-101, all panoramas), when the device has any. Albums made on
// the device (kind 2) carry a mark. Above the grid the function bar: the
// title with the number of albums, Refresh, New album, Rename, Import (a
// folder as a new album), Export and Delete. Rename and Delete are offered
// only for a selection of albums from a computer.
//
// The view never touches the device and decides nothing about an edit: a
// function button asks for its action with the selected cards' album keys
// (actionRequested), a double click or Enter on a card asks to open that
// album (openRequested). The lists come from the device session and are
// swapped in with setLists(); covers are the albums' newest pictures,
// fetched and decoded by the session's thumbnail loader off the UI thread.
// The bar's buttons are each a Tab stop (the arrows move along the bar),
// the grid one more; they carry accessible names and descriptions.
class AlbumsView : public QWidget {
    Q_OBJECT
public:
    enum class Action { Refresh, NewAlbum, Rename, Import, Export, Delete };
    Q_ENUM(Action)

    explicit AlbumsView(ThumbnailLoader *loader, QWidget *parent = nullptr);
    ~AlbumsView() override;

    // The albums (in the device's order), each album key's pictures (newest
    // first) and every picture of the device (for the pseudo albums). The
    // selection of cards still present stays.
    void setLists(const PhotoList &albums, const QMap<int, PhotoList> &albumPhotos,
                  const PhotoList &allPhotos);

    AlbumGrid *albumGrid() const { return albDisplayView_; }
    const QList<AlbumCard *> &cards() const;
    AlbumCard *card(int albumKey) const;
    // Album keys of the selected cards, in card order.
    QList<int> selectedKeys() const;
    void selectKeys(const QList<int> &keys);
    QString titleText() const;
    // The number of albums the title shows: the device's albums, without
    // the Video and Panoramas cards (as the sidebar and the overview count).
    int albumCount() const;
    bool isShowingEmptyState() const;
    PictureButton *button(Action action) const { return buttons_.value(action); }
    // Whether the function can be used now (its button is there and
    // enabled), and using it as its button does.
    bool canTrigger(Action action) const;
    void trigger(Action action);
    void selectAll();
    void clearSelection();
    // The widget that takes the keyboard focus for the content: the grid,
    // or the first usable button when there is no album.
    QWidget *focusTarget() const;
    // Pictures of the pseudo albums (their cards exist only when not empty).
    const PhotoList &videoArray() const { return videoArray_; }
    const PhotoList &panoramasArray() const { return panoramasArray_; }

signals:
    void actionRequested(AlbumsView::Action action, const QList<int> &albumKeys);
    void openRequested(int albumKey);
    // The selection changed, or a function became usable or not.
    void stateChanged();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showAlbumView();
    void selectionChanged();
    void request(Action action);
    void requestCover(AlbumCard *card);
    void thumbnailArrived(const PhotoRecordPtr &photo, bool available);

    QPointer<ThumbnailLoader> loader_;
    PhotoList albumArray_;
    QMap<int, PhotoList> albPhotosDic_;
    PhotoList videoArray_;
    PhotoList panoramasArray_;
    QLabel *albumTitle_;
    QStackedWidget *customView_;
    AlbumGrid *albDisplayView_;
    QLabel *empty_;
    QMap<Action, PictureButton *> buttons_;
    ButtonKeyNavigation *barKeys_;
    QMultiHash<const PhotoRecord *, QPointer<AlbumCard>> waitingCovers_;
};
