#pragma once

#include "DeviceBoundWindow.h"
#include "PhotoRecord.h"

#include <QDialog>
#include <QList>
#include <QMap>
#include <QPointer>

class DeviceSession;
class PreviewCanvas;
class PictureButton;
class PictureFetcher;
class QHBoxLayout;
class QLabel;
class QToolButton;
struct FetchedPicture;

// The preview window: one picture of the device at full resolution, with
// zoom, actual and fitted size, quarter turns, dragging, previous and next
// over the list it was opened with, a film strip of the neighbouring
// thumbnails, and export of the shown picture.
//
// The window does no device work: a PictureFetcher copies and decodes on its
// worker, and the window shows what arrives for the last picture asked for
// (older deliveries are dropped). It closes itself when the device leaves,
// and may be closed at any time, also while a picture loads.
//
// Keys: Left/Right previous/next, +/- and Ctrl+wheel zoom, 0 or Ctrl+0
// actual size, F or Ctrl+9 fit, R / Shift+R turn right / left, Escape close.
class PreviewWindow : public QDialog, public DeviceBoundWindow {
    Q_OBJECT
public:
    enum class Tool { Previous, Next, ZoomOut, ZoomIn, ActualSize, Fit, TurnLeft, TurnRight, Strip, Export };
    Q_ENUM(Tool)

    // Tiles on each side of the shown picture in the film strip.
    static constexpr int kStripReach = 5;

    // `pictures` are the pictures one can step through (videos are left
    // out); `shown` is the first one shown.
    PreviewWindow(DeviceSession *session, const PhotoList &pictures, const PhotoRecordPtr &shown,
                     QWidget *parent = nullptr);
    ~PreviewWindow() override;

    // The device left: the window closes (as it does on its session's
    // left signal).
    void deviceHasLeft() override { close(); }

    // Opens the preview of `photo` over the pictures of `list`, a window of
    // its own over `parent` that is deleted when it closes. A video opens a
    // notice instead, and a device that has left opens nothing: both answer
    // nullptr. (The browser and the device overview open it this way.)
    static PreviewWindow *openFor(DeviceSession *session, const PhotoRecordPtr &photo, const PhotoList &list,
                                     QWidget *parent);

    const PhotoArray &pictures() const { return pictures_; }
    int shownIndex() const { return index_; }
    PhotoRecordPtr shownPhoto() const;
    // The picture whose decode is on screen (null while none is).
    PhotoRecordPtr displayedPhoto() const { return displayed_; }
    // True until the full-size picture of the shown record is on screen (or
    // its failure is).
    bool isLoading() const { return loading_; }
    PreviewCanvas *pictureView() const { return view_; }
    PictureButton *button(Tool tool) const { return buttons_.value(tool); }
    QWidget *filmStrip() const { return strip_; }
    // The film strip's tiles in order, with the records they show.
    QList<QToolButton *> stripTiles() const { return tiles_; }
    PhotoArray stripPhotos() const { return tilePhotos_; }
    PictureFetcher *fetcher() const { return fetcher_; }

    void showIndex(int index);
    void showNext();
    void showPrevious();

signals:
    // The full-size picture (or its failure) of the shown record is on screen.
    void pictureShown(const PhotoRecordPtr &photo);
    // Export of the shown picture, run by the window that holds the browser.
    void exportRequested(const QList<PhotoRecordPtr> &photos);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    PictureButton *addTool(Tool tool, const char *image, const QString &tip, QHBoxLayout *bar);
    void fetched(quint64 generation, const FetchedPicture &picture);
    void rebuildStrip();
    void thumbnailReady(const PhotoRecordPtr &photo);
    void updateButtons();
    void shutDown();

    QPointer<DeviceSession> session_;
    PhotoArray pictures_;
    int index_ = -1;
    PictureFetcher *fetcher_;
    quint64 generation_ = 0;
    PhotoRecordPtr displayed_;
    bool loading_ = false;
    PreviewCanvas *view_;
    QLabel *caption_;
    QWidget *strip_;
    QHBoxLayout *stripLayout_;
    QList<QToolButton *> tiles_;
    PhotoArray tilePhotos_;
    QMap<Tool, PictureButton *> buttons_;
};
