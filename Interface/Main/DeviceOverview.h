#pragma once

#include "RefreshWaitWindow.h"
#include "CapacityBarLayout.h"
#include "DeviceSession.h"
#include "OverviewLayout.h"
#include "PhotoCategory.h"
#include "StripPages.h"
#include "ThumbnailState.h"

#include <QDialog>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QWidget>


class CategoryNameButton;
class FramedPanel;
class CategoryPictureButton;
class PictureButton;
class PreviewWindow;
class StripPicture;
class StretchedPicture;
class QBoxLayout;
class QLabel;
class QScrollArea;

// The device overview, the first view of a loaded device: the device's
// picture and name, the capacity bar with the total, other, photo and free
// figures, the four categories as picture buttons with covers and counts
// and as name buttons, a strip of all pictures as many per page as fit, and
// the Refresh, Import and Export buttons.
//
// The view lays itself out for its size (OverviewLayout): the cards shrink
// and grow, the strip shows as many pictures as its width holds (keeping
// the page of the picture shown first, or of the one with the focus), the
// content stops at a maximum width and is centred; below its least size
// the content scrolls. From the keyboard: Tab goes from the top band's
// buttons over the cards and their names to the strip; the arrows move
// between the cards, their names and the strip's pictures (the strip pages
// on at its ends); Enter and Space activate. The focused control shows a
// ring (FocusRing); the focus comes back after the wait window, a dialog
// opened from here or the preview closes (FocusReturn).
//
// Everything comes from the device session: the lists and the capacity of
// its last announcement, covers and strip thumbnails from its thumbnail
// loader (asked for the few pictures on screen, delivered later). The view
// follows the session's updates and redraws; it does no device work itself.
// Refresh runs the session's full refresh under the wait window, once, with
// the view disabled until the session answers. The other actions are asked
// of the window that holds the view, by signal.
class DeviceOverview : public QWidget {
    Q_OBJECT
public:
    enum class Function { Refresh, Import, Export };
    Q_ENUM(Function)
    enum class Figure { Total, Other, Photo, Free };
    Q_ENUM(Figure)

    explicit DeviceOverview(DeviceSession *session, QWidget *parent = nullptr);
    ~DeviceOverview() override;

    // Takes the session's current lists and redraws everything, the strip
    // from its first page (the window calls it when it returns here).
    void reloadConnectView();

    const DeviceLists &lists() const { return lists_; }
    // "ipad", "iphone" or "itouch", after the device's kind.
    QString deviceImageName() const { return deviceImage_; }
    QString deviceName() const;
    const CapacityBarLayout &capacity() const { return bar_; }
    // The text shown for a figure; the figures that depend on the device's
    // capacity read "unknown" when the device gave none.
    QString figureText(Figure figure) const;
    // The bar's track; its children are the drawn segments.
    QWidget *barTrack() const { return track_; }
    // The description of the bar (its figures), as read to assistive tools.
    QString capacityDescription() const;
    // The pictures drawn as the bar's left and right caps.
    QString leftCapName() const;
    QString rightCapName() const;

    CategoryPictureButton *pictureButton(PhotoCategory category) const { return pictures_.value(category); }
    CategoryNameButton *nameButton(PhotoCategory category) const { return names_.value(category); }
    PictureButton *functionButton(Function function) const { return functions_.value(function); }
    PictureButton *leftMoveButton() const { return left_; }
    PictureButton *rightMoveButton() const { return right_; }
    const StripPages &pages() const { return pages_; }
    // The pictures of the strip's current page, in order.
    PhotoArray stripPhotos() const;
    QList<StripPicture *> stripViews() const { return strip_; }
    // The sizes in use and the area that scrolls below the least size.
    const OverviewLayout &layout() const { return layout_; }
    QScrollArea *scrollArea() const { return scroll_; }
    // The device panel and a category's column (its card, shadow and name).
    QWidget *devicePanel() const;
    QWidget *categoryColumn(PhotoCategory category) const { return columns_.value(category); }
    // "1" and "3" for the first of three pages.
    QString pageUpText() const;
    QString pageDownText() const;

    // Whether the Export button offers the export (off until the window
    // that holds the view connects exportRequested).
    void setExportAvailable(bool available);

    void leftMove();
    void rightMove();
    // Does what the category's buttons do: false when the category does
    // not open (an empty Camera Roll or Photo Stream) or an update runs.
    bool openCategory(PhotoCategory category);
    // The preview of a strip picture (a video gives the notice: nullptr).
    PreviewWindow *showFullPicture(const PhotoRecordPtr &photo);
    PreviewWindow *previewWindow() const { return preview_; }
    // Starts the refresh (what the Refresh button does).
    void refresh();
    bool isUpdating() const { return updating_; }
    RefreshWaitWindow *waitWindow() const { return wait_; }

signals:
    // A category button was clicked: the window opens the browser on it.
    void categoryRequested(PhotoCategory category);
    // The Import button: the window runs the import.
    void importRequested();
    // The Export button: the window asks which categories and where.
    void exportRequested();
    // The preview's export of its shown picture.
    void previewExportRequested(const QList<PhotoRecordPtr> &photos);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *makeTopBand();
    QWidget *makeDevicePanel();
    QWidget *makeCategories();
    QWidget *makeStrip();
    void displayConnectView();
    OverviewLayout::Metrics metrics() const;
    // Lays the view out for `space` (the visible part of the scrolling area).
    void applyLayout(const QSize &space);
    void placeCategory(PhotoCategory category);
    void ensureStripViews(int count);
    void updateTabOrder();
    int focusedStripIndex() const;
    bool moveFocus(QWidget *from, int key);
    void focusStripView(int index);
    // Watches the window a request opened (`opened`, or the modal window
    // open now) to give the focus back to `had` when it closes.
    void returnFocusAfter(QWidget *opened, QWidget *had);
    void showDeviceName();
    void describe();
    void showCapacity();
    void layOutBar();
    void showAlbumButtons();
    void showAllPicture();
    void thumbnailReady(const PhotoRecordPtr &photo, bool available);
    void sessionUpdated(const DeviceLists &lists);
    void sessionFailed();
    void setUpdating(bool updating);
    PhotoList listOf(PhotoCategory category) const;
    PhotoRecordPtr coverPhotoOf(PhotoCategory category) const;
    QImage thumbnailOf(const PhotoRecordPtr &photo) const;
    ThumbnailState thumbnailStateOf(const PhotoRecordPtr &photo) const;

    QPointer<DeviceSession> session_;
    DeviceLists lists_;
    CapacityBarLayout bar_;
    StripPages pages_;
    QString deviceImage_;

    OverviewLayout layout_;
    QScrollArea *scroll_ = nullptr;
    QWidget *page_ = nullptr;
    QBoxLayout *body_ = nullptr;
    FramedPanel *panel_ = nullptr;
    QBoxLayout *panelInfo_ = nullptr;
    QWidget *stripPictures_ = nullptr;
    QMap<PhotoCategory, QWidget *> columns_;
    QMap<PhotoCategory, QLabel *> shadows_;
    QLabel *bandTitle_ = nullptr;
    QLabel *deviceImageView_ = nullptr;
    QLabel *deviceNameText_ = nullptr;
    QMap<Figure, QLabel *> figures_;
    QWidget *track_ = nullptr;
    StretchedPicture *trackMid_ = nullptr;
    StretchedPicture *otherSegment_ = nullptr;
    StretchedPicture *photoSegment_ = nullptr;
    StretchedPicture *leftCap_ = nullptr;
    StretchedPicture *rightCap_ = nullptr;
    QMap<PhotoCategory, CategoryPictureButton *> pictures_;
    QMap<PhotoCategory, CategoryNameButton *> names_;
    QMap<PhotoCategory, PhotoRecordPtr> covers_;
    QMap<Function, PictureButton *> functions_;
    PictureButton *left_ = nullptr;
    PictureButton *right_ = nullptr;
    QList<StripPicture *> strip_;
    QLabel *emptyStrip_ = nullptr;
    QLabel *pageUp_ = nullptr;
    QLabel *pageDown_ = nullptr;
    QPointer<RefreshWaitWindow> wait_;
    QPointer<PreviewWindow> preview_;
    bool updating_ = false;
};
