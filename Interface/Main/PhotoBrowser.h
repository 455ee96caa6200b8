#pragma once

#include "RefreshWaitWindow.h"
#include "DeviceSession.h"
#include "PhotoListModel.h"
#include "CategoryView.h"
#include "AlbumsView.h"
#include "PreviewWindow.h"
#include "PhotoCategory.h"

#include <QMap>
#include <QPointer>
#include <QDialog>
#include <QWidget>


class ButtonKeyNavigation;
class PictureButton;
class CategoryMenuEntry;
class QStackedWidget;

// The photo browser: the category menu on the left (Camera Roll, Photo
// Library, Photo Stream, My Albums, each with its count) and one category
// view at a time on the right.
//
// It reads the lists of its device session and follows the session's
// updates: new lists are swapped in on the UI thread, and while an update
// the browser asked for runs, the browser is disabled so no menu entry or
// button acts on lists that are about to change.
//
// My Albums is one albums view for the browser's life; an album opens in a
// single-album view. Edits the views ask for (import, delete, add to album,
// the albums' functions) go out as signals to the window that runs them.
//
// The keyboard: the Back button, the menu (one Tab stop: the arrows move
// between its entries, Enter or Space opens one) and the shown view's bar
// and content follow each other in the Tab order. A category opened from
// the menu by the keyboard keeps the focus in the menu; opened otherwise,
// the focus goes to its pictures. The tiles' size is one for every grid of
// the browser and kept in the settings ("ThumbnailSize").
class PhotoBrowser : public QWidget {
    Q_OBJECT
public:
    explicit PhotoBrowser(DeviceSession *session, QWidget *parent = nullptr);
    ~PhotoBrowser() override;

    // Shows a category from the menu: a category shown before keeps its
    // mode and check marks. An empty Camera Roll or Photo Stream does not
    // open (false).
    bool enterCategory(PhotoCategory category);
    // Opens the album with this key (a pseudo album: -100 videos, -101
    // panoramas); false, opening nothing, when the device has no such album.
    bool openSingleAlbum(int albumKey, bool grid = true);
    // The key of the album shown; 0 when no album is shown.
    int shownAlbumKey() const { return singleKey_; }
    // The album record of a key: the device's album, or a record made for a
    // pseudo album the device has pictures for; nullptr otherwise.
    PhotoRecordPtr albumRecord(int albumKey) const;
    // The pictures of an album (pseudo albums included), newest first.
    PhotoList albumPhotos(int albumKey) const;
    AlbumsView *albumsView() const { return albums_; }
    // Whether My Albums is the page shown.
    bool showsAlbums() const;

    CategoryView *currentView() const;
    // The category whose view is shown (SingleAlbum for an album).
    PhotoCategory shownCategory() const;
    CategoryMenuEntry *menuEntry(PhotoCategory category) const { return entries_.value(category); }
    ButtonKeyNavigation *menuKeys() const { return menuKeys_; }
    // The widget of the shown view that takes the keyboard focus for its
    // content (grid, list or albums), and giving it the focus.
    QWidget *focusTarget() const;
    void focusContent();
    // The tile size of the browser's grids.
    int tileSize() const { return tileSize_; }
    void setTileSize(int size);
    const DeviceLists &lists() const { return lists_; }
    // Runs a model update on the session's worker (after an edit) with the
    // browser disabled until the session announces the new lists.
    void applyUpdate(std::function<void(PhotoLibrary &)> change, DeviceSession::Change what);
    // True while an update asked for by the browser runs.
    bool isUpdating() const { return updating_; }
    // The wait window of a running refresh; nullptr when none.
    RefreshWaitWindow *waitWindow() const { return wait_; }
    // Opens the preview window on `photo` over the pictures of `list`; a
    // video opens a notice instead. Answers the window (nullptr for a video).
    PreviewWindow *openPreview(const PhotoRecordPtr &photo, const PhotoList &list);
    // The open preview window; nullptr when none.
    PreviewWindow *previewWindow() const { return preview_; }

    // The button at the top of the menu that leads back to the overview
    // (what the window's Overview entry, Alt+Left, does too).
    PictureButton *backButton() const { return back_; }
    void goBack();

signals:
    // Back to the device overview: the Back button, Alt+Left or goBack().
    // Not while an update runs.
    void backRequested();
    // What can be used changed: the shown view, its selection or mode, an
    // update starting or ending (the window's menus follow).
    void stateChanged();
    // A category view asks for an export or a deletion (the window that
    // holds the browser runs it).
    void exportRequested(const QList<PhotoRecordPtr> &photos);
    void deleteRequested(const QList<PhotoRecordPtr> &photos);
    // The Photo Library (album null) or an album asks to import pictures,
    // to delete pictures, or (the Photo Library) to add pictures to albums.
    void importRequested(const PhotoRecordPtr &album);
    void deletePicturesRequested(const PhotoRecordPtr &album, const QList<PhotoRecordPtr> &photos);
    void addToAlbumRequested(const QList<PhotoRecordPtr> &photos);
    // A function of My Albums other than Refresh, with the chosen albums.
    void albumsActionRequested(AlbumsView::Action action, const QList<int> &albumKeys);

private:
    void sessionUpdated(const DeviceLists &lists);
    void sessionFailed(const QString &why);
    void refreshMenu();
    void select(PhotoCategory category);
    PhotoList listOf(PhotoCategory category) const;
    void refreshAlbumList();
    CategoryView *makeView(PhotoCategory category, bool grid);
    void connectView(CategoryView *view);
    void viewAction(CategoryView *view, CategoryView::Action action,
                    const QList<PhotoRecordPtr> &photos);
    void startRefresh(PhotoLibrary::RefreshKind kind, int albumKey);
    void setUpdating(bool updating);
    void endWait();
    void showPage(QWidget *page);
    void updateMenuEntryTexts();

    QPointer<DeviceSession> session_;
    DeviceLists lists_;
    QMap<PhotoCategory, CategoryMenuEntry *> entries_;
    QMap<PhotoCategory, QPointer<CategoryView>> views_;
    QStackedWidget *content_;
    QWidget *menu_;
    PictureButton *back_;
    ButtonKeyNavigation *menuKeys_;
    int tileSize_;
    QPointer<RefreshWaitWindow> wait_;
    QPointer<PreviewWindow> preview_;
    AlbumsView *albums_;
    QPointer<CategoryView> single_;
    int singleKey_ = 0;
    QString singleTitle_;
    bool updating_ = false;
};
