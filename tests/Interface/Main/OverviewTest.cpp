// The device overview: the capacity bar's arithmetic and the strip's pages
// without a window, then the overview of generated devices in the main
// window: what it shows, its pages, its way into the browser and back, its
// refresh, the preview from the strip and its departure.

#include "CapacityBarLayout.h"
#include "DeviceEvents.h"
#include "DeviceGenerator.h"
#include "DeviceSession.h"
#include "FeedbackWindow.h"
#include "Localization.h"
#include "MobileDevice.h"
#include "PhotoLists.h"
#include "SizeText.h"
#include "CategoryNameButton.h"
#include "CategoryPictureButton.h"
#include "CategoryView.h"
#include "DeviceOverview.h"
#include "PhotoBrowser.h"
#include "ExportOptionsDialog.h"
#include "ExportRequest.h"
#include "PictureGrid.h"
#include "PictureButton.h"
#include "ImportOptionsDialog.h"
#include "CategoryMenuEntry.h"
#include "DeviceRegistry.h"
#include "MainWindow.h"
#include "PictureEditFlows.h"
#include "PreviewWindow.h"
#include "TransferProgressWindow.h"
#include "TransferResultDetailWindow.h"
#include "TransferResultWindow.h"
#include "StripPicture.h"
#include "PhotoLibrary.h"
#include "SampleJpeg.h"
#include "ShownWindow.h"
#include "SimulatedSyncAgent.h"
#include "SimulatedDeviceHub.h"
#include "StripPages.h"
#include "TempDir.h"
#include "ThumbnailLoader.h"

#include <QDir>
#include <QDirIterator>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Byte counts here are multiples of 2^30. The capacity cases and the generator's device of 16 GB
// with 8 GB free are written in these units, so the figures compare as exact integers.
constexpr qint64 kGB = qint64(1) << 30;

} // namespace

// ---- the capacity bar, without a window ---------------------------------

TEST(CapacityBarLayout, SegmentsCapsAndFiguresFollowTheCapacity)
{
    // Each case pairs the device's report (whether a capacity is known, the total, the free and
    // the photo bytes) with the expected bar. The widths are in layout units, not pixels. The
    // cases imply 768 units for a whole bar: 13 GB of 16 gives 13/16 × 768 = 624, and 3 GB gives
    // 144, which together reach the end.
    struct Case {
        const char *what;
        bool known;
        qint64 total, free, photo;
        bool hasBar;
        qint64 used, other;
        int otherWidth, photoWidth;
        const char *left, *right;
    };
    // In the first case the other segment is 8 GB minus one byte of 16, just under half of 768, so
    // it is 383 units. The single photo byte is still expected to take 4 units rather than 0.
    const Case cases[] = {
        // 8 GB used of 16, of which 1 byte photos: the photo segment still shows.
        {"one photo byte on 16 GB", true, 16 * kGB, 8 * kGB, 1, true, 8 * kGB, 8 * kGB - 1, 383, 4, "full_left",
         "default_right"},
        {"a quarter photos, a quarter other", true, 16 * kGB, 8 * kGB, 4 * kGB, true, 8 * kGB, 4 * kGB, 192, 192,
         "full_left", "default_right"},
        // No free space: the right cap is full and the segments reach it.
        {"full device", true, 16 * kGB, 0, 3 * kGB, true, 16 * kGB, 13 * kGB, 624, 144, "full_left", "full_right"},
        {"nothing used", true, 16 * kGB, 16 * kGB, 0, true, 0, 0, 0, 0, "default_left", "default_right"},
        // The device gave no capacity: nothing to divide by, no segment.
        {"no capacity record", false, 0, 0, 5000, false, 0, 0, 0, 0, "default_left", "default_right"},
        {"a total of 0 reported", true, 0, 4 * kGB, 5000, false, 0, 0, 0, 0, "default_left", "default_right"},
        {"a negative total", true, -16 * kGB, 0, 5000, false, 0, 0, 0, 0, "default_left", "default_right"},
        // More photos than used: other would be negative and is 0.
        {"photos above what is used", true, 16 * kGB, 12 * kGB, 6 * kGB, true, 4 * kGB, 0, 0, 288, "full_left",
         "default_right"},
        // Free above the total counts as all free; negative free as none.
        {"free above the total", true, 16 * kGB, 20 * kGB, 0, true, 0, 0, 0, 0, "default_left", "default_right"},
        {"negative free", true, 16 * kGB, -5, 0, true, 16 * kGB, 16 * kGB, 768, 0, "full_left", "full_right"},
        // Photos above the whole capacity stay inside the bar.
        {"photos above the total", true, 16 * kGB, 0, 20 * kGB, true, 16 * kGB, 0, 0, 768, "full_left",
         "full_right"},
    };
    // Every case is also checked against rules that hold whatever the input: non-negative totals,
    // free bounded by the total, and a bar that never runs past its units.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const CapacityBarLayout l = CapacityBarLayout::of(c.known, c.total, c.free, c.photo);
        EXPECT_EQ(l.hasBar(), c.hasBar);
        EXPECT_EQ(l.used(), c.used);
        EXPECT_EQ(l.other(), c.other);
        // The total and free are clamped, so a negative total or free never reaches the drawing.
        EXPECT_GE(l.total(), 0);
        EXPECT_GE(l.free(), 0);
        EXPECT_LE(l.free(), l.total());
        // A negative photo size would count as 0. No case here passes one, so this reduces to the
        // case's own value.
        EXPECT_EQ(l.photo(), std::max<qint64>(0, c.photo));
        EXPECT_EQ(l.otherWidth(), c.otherWidth);
        // The photo segment always starts where the other segment ends, so the two never overlap.
        EXPECT_EQ(l.photoX(), c.otherWidth);
        EXPECT_EQ(l.photoWidth(), c.photoWidth);
        EXPECT_LE(l.photoX() + l.photoWidth(), CapacityBarLayout::kUnits);
        // The cap names are image names: "full" on the left once anything is used, and "full" on
        // the right only when nothing is free.
        EXPECT_EQ(l.leftCap(), QString::fromLatin1(c.left));
        EXPECT_EQ(l.rightCap(), QString::fromLatin1(c.right));
    }
}

// Units are mapped onto a drawn width in pixels.
TEST(CapacityBarLayout, UnitsMapOntoTheWidthDrawn)
{
    EXPECT_EQ(CapacityBarLayout::toPixels(768, 768), 768);
    // Half the bar (384 of 768 units) on a 600-pixel track gives 300 pixels. 768 units on 768
    // pixels map one to one.
    EXPECT_EQ(CapacityBarLayout::toPixels(384, 600), 300);
    EXPECT_EQ(CapacityBarLayout::toPixels(4, 768), 4);
    // A zero-width track gives 0, and negative units also give 0 instead of a negative width.
    EXPECT_EQ(CapacityBarLayout::toPixels(100, 0), 0);
    EXPECT_EQ(CapacityBarLayout::toPixels(-3, 500), 0);
}

// ---- the strip's pages --------------------------------------------------

TEST(StripPages, PagesOfEightAndTheMovesTheyAllow)
{
    // Each case gives a picture count, the pages it makes at the default count per page, and how
    // many pictures the last page holds.
    struct Case {
        int count;
        int pageCount;
        int lastPageSize;
    };
    // No pictures still gives one empty page. 9 pictures at eight per page give two pages, with 1
    // on the last, and 17 give three.
    const Case cases[] = {{0, 1, 0}, {1, 1, 1}, {8, 1, 8}, {9, 2, 1}, {16, 2, 8}, {17, 3, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        // Built with a count only, the pages start on page 1 and use the default
        // StripPages::kPerPage.
        StripPages pages(c.count);
        EXPECT_EQ(pages.page(), 1);
        EXPECT_EQ(pages.pageCount(), c.pageCount);
        EXPECT_FALSE(pages.canGoBack());
        EXPECT_EQ(pages.canGoForward(), c.pageCount > 1);
        // Walking forward page by page, every page before the last must be full.
        while (pages.canGoForward()) {
            EXPECT_EQ(pages.size(), StripPages::kPerPage);
            pages = pages.next();
        }
        EXPECT_EQ(pages.page(), c.pageCount);
        // The last page starts at (pageCount − 1) × kPerPage, e.g. 16 for 17 pictures, and holds
        // the remainder.
        EXPECT_EQ(pages.first(), (c.pageCount - 1) * StripPages::kPerPage);
        EXPECT_EQ(pages.size(), c.lastPageSize);
        EXPECT_EQ(pages.canGoBack(), c.pageCount > 1);
    }
    // Pages outside the range are brought back into it.
    EXPECT_EQ(StripPages(9, 7).page(), 2);
    // Page numbers are clamped into 1 … pageCount: page 7 of 9 pictures becomes 2, page -1 becomes
    // 1, and with no pictures any page is 1.
    EXPECT_EQ(StripPages(9, -1).page(), 1);
    EXPECT_EQ(StripPages(0, 3).page(), 1);
}

// ---- the overview of generated devices ----------------------------------

namespace {

// Generated devices attached through the hub; the registry listens for the
// test's life.
class Devices {
public:
    // The simulated hub is set as MobileDevice's backend before the registry starts listening.
    // From that point the hub is the backend in place for anything the registry does.
    Devices()
    {
        MobileDevice::setBackend(&SimulatedDeviceHub::instance());
        DeviceRegistry::singleton().startListen();
    }
    // Teardown runs in the reverse order. Devices are detached first, then the registry is told
    // the application ends, and the backend is cleared last, after the registry is done with it.
    ~Devices()
    {
        detachAllSimulatedDevices();
        DeviceRegistry::singleton().applicationWillTerminate();
        MobileDevice::setBackend(nullptr);
    }
    // `prepare` may change the written device folder before it is attached.
    std::shared_ptr<SimulatedDevice> attach(DeviceOptions options, const QString &serial,
                                            const std::function<void(const QString &)> &prepare = {})
    {
        // The serial goes into the generated device and names its folder. Several devices in one
        // test, as in the device-kind test, therefore each get their own folder and registry key.
        options.serialNumber = serial;
        const QString folder = dir.path() + QLatin1Char('/') + serial;
        QString error;
        // Failures here are EXPECTs, not ASSERTs, because gtest's ASSERT macros cannot be used in
        // a function that returns a value.
        EXPECT_TRUE(DeviceGenerator::write(options, folder, &error)) << error.toStdString();
        // The hook runs after the generator has written the folder and before the hub attaches it.
        // It can therefore change the files the device will serve, as the broken-pictures test
        // does.
        if (prepare)
            prepare(folder);
        auto device = SimulatedDeviceHub::instance().attach(folder);
        EXPECT_TRUE(device != nullptr);
        // Attaching returns before the registry has a record. This waits up to 10 s for a record
        // under the serial, so later lookups such as recordForKey find it.
        EXPECT_TRUE(spinUntil([&] { return DeviceRegistry::singleton().hasRecord(serial); }, 10000));
        return device;
    }
    // Members are destroyed after the destructor's body, so the device folders outlast the detach.
    TempDir dir;
};

// Only the four picture counts are set. Every other device option keeps its default.
DeviceOptions withPictures(int cameraRoll, int library = 0, int stream = 0, int albums = 0)
{
    DeviceOptions o;
    o.cameraRoll = cameraRoll;
    o.library = library;
    o.stream = stream;
    o.albums = albums;
    return o;
}

// A main window that took one generated device and shows its overview.
struct OverviewFixture {
    // Builds a shown main window and attaches one generated device. It returns once the window has
    // switched to that device's overview.
    explicit OverviewFixture(DeviceOptions options, const QString &serial = QStringLiteral("OVERVIEW"),
                             const std::function<void(const QString &)> &prepare = {})
    {
        // The feedback windows' close pause is set to 0 before any of them opens.
        FeedbackWindow::setClosePause(0);
        // A fixed width of 1000 fixes the strip's count per page. Tests that read perPage from one
        // fixture can therefore rely on it for the next.
        window.resize(1000, 680);
        window.show();
        // A real X server answers the mapping and the size later: the
        // overview's layout must see the window's final width.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The window starts taking devices before the device is attached, so the attachment
        // reaches it.
        window.startTakingDevices();
        device = devices.attach(options, serial, prepare);
        // Waits up to 20 s for both the overview view and an existing overview object.
        EXPECT_TRUE(spinUntil(
            [&] { return window.currentView() == MainWindow::View::Overview && window.overview(); },
            20000));
        // Three rounds of events and posted layout requests let nested layouts settle. Only then
        // do the strip's count per page and the widgets' geometry reflect the window's final size.
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        }
    }
    DeviceOverview *overview() const { return window.overview(); }
    // The members are destroyed in reverse order. The device pointer is released first and the
    // window closes next, and only then do Devices detach everything and stop the registry.
    Devices devices;
    MainWindow window;
    std::shared_ptr<SimulatedDevice> device;
};

// Counts the strip's picture views that would show inside the overview. On a short last page the
// unused views are hidden and not counted.
int visibleStripViews(DeviceOverview *overview)
{
    int n = 0;
    for (StripPicture *v : overview->stripViews())
        n += v->isVisibleTo(overview) ? 1 : 0;
    return n;
}

} // namespace

TEST(Overview, ALoadedDeviceOpensOnItsOverviewWithCountsFiguresAndTheFirstPage)
{
    // The device has 6 Camera Roll pictures, 4 in the Photo Library, an empty Photo Stream and 2
    // albums.
    OverviewFixture f(withPictures(6, 4, 0, 2));
    ASSERT_FALSE(::testing::Test::HasFailure());
    DeviceOverview *o = f.overview();
    const DeviceLists &lists = f.window.session()->lists();
    EXPECT_EQ(o->deviceName(), QStringLiteral("Simulated iPhone"));
    EXPECT_EQ(o->deviceImageName(), QStringLiteral("iphone"));
    // The Camera Roll count is compared with the session's list rather than a literal, while the
    // Photo Library's is expected to be exactly 4.
    EXPECT_EQ(o->pictureButton(PhotoCategory::CameraRoll)->count(), lists.cameraRoll->size());
    EXPECT_EQ(o->pictureButton(PhotoCategory::PhotoLibrary)->count(), 4);
    EXPECT_EQ(o->pictureButton(PhotoCategory::PhotoStream)->count(), 0);
    // My Albums counts albums, so it is compared with the album list's size.
    EXPECT_EQ(o->pictureButton(PhotoCategory::MyAlbums)->count(), lists.albums->size());
    // An empty Photo Stream's name button is off; an empty one of the
    // Photo Library or My Albums would stay on.
    EXPECT_FALSE(o->nameButton(PhotoCategory::PhotoStream)->isEnabled());
    EXPECT_TRUE(o->nameButton(PhotoCategory::CameraRoll)->isEnabled());

    // The figures of the generator's 16 GB device with 8 GB free.
    const qint64 photo = PhotoLists::totalSize(lists.allPhotos);
    EXPECT_TRUE(o->capacity().hasBar());
    EXPECT_EQ(o->figureText(DeviceOverview::Figure::Total), SizeText::of(16 * kGB, 2));
    EXPECT_EQ(o->figureText(DeviceOverview::Figure::Free), SizeText::of(8 * kGB, 2));
    EXPECT_EQ(o->figureText(DeviceOverview::Figure::Photo), SizeText::of(photo, 2));
    // The other figure is what is used (16 − 8 = 8 GB) minus the photos' share.
    EXPECT_EQ(o->figureText(DeviceOverview::Figure::Other),
              SizeText::of(8 * kGB - photo, 2));
    // Something is used, so the left cap is full. Free space remains, so the right cap stays
    // default.
    EXPECT_EQ(o->leftCapName(), QStringLiteral("full_left"));
    EXPECT_EQ(o->rightCapName(), QStringLiteral("default_right"));

    // The strip shows the first page of all pictures (as many as its width
    // holds), in list order.
    const int all = int(lists.allPhotos->size());
    const int per = o->pages().perPage();
    // There must be more pictures than one page holds, or the paging checks below prove nothing.
    ASSERT_GT(all, per);
    EXPECT_EQ(o->pageUpText(), QStringLiteral("1"));
    // The page count is a ceiling division, e.g. 20 pictures at 8 per page give (20 + 7) / 8 = 3
    // pages.
    EXPECT_EQ(o->pageDownText(), QString::number((all + per - 1) / per));
    const PhotoArray strip = o->stripPhotos();
    ASSERT_EQ(strip.size(), per);
    for (int i = 0; i < per; ++i)
        EXPECT_EQ(strip[i], lists.allPhotos->at(i));
    EXPECT_EQ(visibleStripViews(o), per);
    // The covers and the strip's thumbnails arrive from the loader, not
    // from the UI thread.
    ThumbnailLoader *loader = f.window.session()->thumbnails();
    ASSERT_NE(loader, nullptr);
    // Waits until the thumbnail loader has nothing pending. Only then is at least one strip view
    // expected to hold a thumbnail.
    EXPECT_TRUE(spinUntil([&] { return loader->pendingCount() == 0; }, 20000));
    int withThumbnail = 0;
    for (StripPicture *v : o->stripViews())
        withThumbnail += v->hasThumbnail() ? 1 : 0;
    EXPECT_GT(withThumbnail, 0);
}

// A device that keeps no thumbnail of its pictures and whose pictures do
// not decode: once the loader has answered, the strip and the Camera Roll
// cover show "no picture", not the loading look for ever.
TEST(Overview, PicturesWithoutAnyThumbnailShowNoPictureInTheStripAndOnTheCover)
{
    DeviceOptions options = withPictures(6);
    options.family = QStringLiteral("8.3");
    // Set to 1, with every picture's data then overwritten, the device offers nothing from which a
    // thumbnail could be made.
    options.missingThumbnailEvery = 1;
    // Every JPG and MOV under the device's Media folder is rewritten with a few bytes that do not
    // decode as a picture.
    const auto breakPictures = [](const QString &folder) {
        QDirIterator it(folder + "/Media", {"*.JPG", "*.MOV"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                f.write("\xFF\xD8\xFF no picture here");
        }
    };
    OverviewFixture f(options, QStringLiteral("NOTHUMBS"), breakPictures);
    ASSERT_FALSE(::testing::Test::HasFailure());
    DeviceOverview *o = f.overview();
    ThumbnailLoader *loader = f.window.session()->thumbnails();
    ASSERT_NE(loader, nullptr);
    // The states are read only after the loader has answered every request. A Missing state then
    // means a final answer, not a load still in progress.
    ASSERT_TRUE(spinUntil([&] { return loader->pendingCount() == 0; }, 20000));
    int shown = 0;
    for (StripPicture *v : o->stripViews()) {
        // Views left empty on the page have no photo and are skipped.
        if (!v->photo())
            continue;
        ++shown;
        EXPECT_EQ(v->thumbnailState(), ThumbnailState::Missing) << v->photo()->photoName.toStdString();
    }
    // All six pictures are expected on the first page, which holds at 1000 pixels wide.
    EXPECT_EQ(shown, 6);
    EXPECT_EQ(o->pictureButton(PhotoCategory::CameraRoll)->coverState(), ThumbnailState::Missing);
}

TEST(Overview, TheStripPagesForNoPicturesOnePageAndOneMore)
{
    struct Case {
        int pictures;
        int pages;
        int onLastPage;
    };
    // The count per page follows the window's width: it is read from the
    // first overview, with no pictures.
    int per = 0;
    for (int round = 0; round < 3; ++round) {
        const Case c = round == 0 ? Case{0, 1, 0} : round == 1 ? Case{per, 1, per} : Case{per + 1, 2, 1};
        SCOPED_TRACE(c.pictures);
        // Each round builds a fresh window and device, with a serial made from the picture count
        // so the registry keys differ.
        OverviewFixture f(withPictures(c.pictures), QStringLiteral("STRIP%1").arg(c.pictures));
        ASSERT_FALSE(::testing::Test::HasFailure());
        DeviceOverview *o = f.overview();
        if (round == 0)
            per = o->pages().perPage();
        // A count of at least 2 keeps the one-page and two-page rounds apart.
        ASSERT_GT(per, 1);
        ASSERT_EQ(f.window.session()->lists().allPhotos->size(), c.pictures);
        EXPECT_EQ(o->pages().pageCount(), c.pages);
        EXPECT_EQ(o->pageDownText(), QString::number(c.pages));
        // On the first page the left move is off in every round.
        EXPECT_FALSE(o->leftMoveButton()->isEnabled());
        EXPECT_EQ(o->rightMoveButton()->isEnabled(), c.pages > 1);
        if (c.pages > 1) {
            // After one move forward the last page shows, so the right move turns off and the left
            // turns on.
            o->rightMoveButton()->click();
            EXPECT_EQ(o->pageUpText(), QString::number(c.pages));
            EXPECT_FALSE(o->rightMoveButton()->isEnabled());
            EXPECT_TRUE(o->leftMoveButton()->isEnabled());
        }
        // For the one-page rounds this checks page 1. For the two-page round it checks the last
        // page after the move.
        EXPECT_EQ(o->stripPhotos().size(), c.onLastPage);
        EXPECT_EQ(visibleStripViews(o), c.onLastPage);
        if (c.pages > 1) {
            // Moving back shows a full first page again.
            o->leftMoveButton()->click();
            EXPECT_EQ(o->pageUpText(), QStringLiteral("1"));
            EXPECT_EQ(o->stripPhotos().size(), per);
        }
    }
}

TEST(Overview, TheDevicePictureFollowsTheDeviceKind)
{
    // Each product type is paired with the picture name expected for it. The watch type falls back
    // to the phone picture.
    const std::pair<const char *, const char *> kinds[] = {
        {"iPad4,1", "ipad"}, {"iPod5,1", "itouch"}, {"iPhone7,2", "iphone"}, {"Watch1,1", "iphone"}};
    // One set of devices serves all four kinds. Each gets its own serial, KIND1 to KIND4.
    Devices devices;
    int n = 0;
    for (const auto &[type, picture] : kinds) {
        SCOPED_TRACE(type);
        DeviceOptions options = withPictures(1);
        options.productType = QString::fromLatin1(type);
        const QString serial = QStringLiteral("KIND%1").arg(++n);
        devices.attach(options, serial);
        // The session and overview are built directly from the registry's record, without a main
        // window, since only the picture name is read.
        DeviceSession session(DeviceRegistry::singleton().recordForKey(serial));
        DeviceOverview overview(&session);
        EXPECT_EQ(overview.deviceImageName(), QString::fromLatin1(picture));
    }
}

TEST(Overview, AFullDeviceShowsTheFullCapAndOneWithoutCapacityShowsNoFigures)
{
    {
        DeviceOptions full = withPictures(3);
        // With no free space, the right cap turns full and the segments reach the bar's last unit.
        full.freeBytes = 0;
        OverviewFixture f(full, QStringLiteral("FULL"));
        ASSERT_FALSE(::testing::Test::HasFailure());
        EXPECT_EQ(f.overview()->rightCapName(), QStringLiteral("full_right"));
        EXPECT_EQ(f.overview()->capacity().photoX() + f.overview()->capacity().photoWidth(),
                  CapacityBarLayout::kUnits);
    }
    {
        DeviceOptions none = withPictures(3);
        // A total of 0 gives the layout no capacity to divide, so the bar, the caps and the
        // capacity figures fall back.
        none.totalBytes = 0;
        none.freeBytes = 0;
        OverviewFixture f(none, QStringLiteral("NOCAPACITY"));
        ASSERT_FALSE(::testing::Test::HasFailure());
        DeviceOverview *o = f.overview();
        EXPECT_FALSE(o->capacity().hasBar());
        for (auto figure : {DeviceOverview::Figure::Total, DeviceOverview::Figure::Other,
                            DeviceOverview::Figure::Free})
            EXPECT_EQ(o->figureText(figure), Localization::text("DeviceOptions_DeviceBaseInfo_Unknown"));
        EXPECT_FALSE(o->figureText(DeviceOverview::Figure::Photo).isEmpty());
        EXPECT_EQ(o->leftCapName(), QStringLiteral("default_left"));
        EXPECT_EQ(o->rightCapName(), QStringLiteral("default_right"));
        // No segment is drawn over the track.
        for (QWidget *segment : o->barTrack()->findChildren<QWidget *>()) {
            if (segment->isVisibleTo(o) && segment->geometry() != o->barTrack()->rect())
                ADD_FAILURE() << "a segment is drawn without a capacity";
        }
    }
}

TEST(Overview, ACategoryOpensTheBrowserOnItAndTheWayBackRedrawsTheOverview)
{
    // The device has pictures in every category, so each picture button leads somewhere.
    OverviewFixture f(withPictures(5, 3, 2, 2));
    ASSERT_FALSE(::testing::Test::HasFailure());
    // A guarded pointer checks that the overview survives each trip to the browser and back, and
    // stays the same object.
    QPointer<DeviceOverview> overview = f.overview();
    using View = MainWindow::View;

    // Each category's picture button opens a browser on that category.
    for (PhotoCategory category : {PhotoCategory::PhotoLibrary, PhotoCategory::PhotoStream, PhotoCategory::CameraRoll,
                                   PhotoCategory::MyAlbums}) {
        SCOPED_TRACE(int(category));
        CategoryPictureButton *button = overview->pictureButton(category);
        // A separate press and release at the button's centre reach the button's own mouse
        // handling.
        QTest::mousePress(button, Qt::LeftButton, {}, button->rect().center());
        QTest::mouseRelease(button, Qt::LeftButton, {}, button->rect().center());
        ASSERT_TRUE(spinUntil([&] { return f.window.currentView() == View::Browser; }));
        PhotoBrowser *browser = f.window.browser();
        EXPECT_TRUE(browser->menuEntry(category)->isHover());
        // For My Albums the current view's category is not checked, only the menu entry.
        if (category != PhotoCategory::MyAlbums) {
            EXPECT_EQ(browser->currentView()->category(), category);
        }
        // The Back button leads to the same overview.
        QPointer<PhotoBrowser> old = browser;
        browser->backButton()->click();
        ASSERT_TRUE(spinUntil([&] { return f.window.currentView() == View::Overview; }));
        EXPECT_EQ(f.window.overview(), overview.data());
        // The old browser is deleted later by the event loop, so it is polled for rather than
        // expected at once.
        EXPECT_TRUE(spinUntil([&] { return old.isNull(); })); // dropped later, not inside its own code
    }

    // A browser that asks to go back is not deleted inside that call.
    ASSERT_TRUE(overview->openCategory(PhotoCategory::CameraRoll));
    ASSERT_TRUE(spinUntil([&] { return f.window.currentView() == View::Browser; }));
    QPointer<PhotoBrowser> browser = f.window.browser();
    // goBack is called directly. Right after it returns the browser must still exist, which shows
    // that the deletion is deferred.
    browser->goBack();
    EXPECT_FALSE(browser.isNull());
    ASSERT_TRUE(spinUntil([&] { return f.window.currentView() == View::Overview; }));
    EXPECT_TRUE(spinUntil([&] { return browser.isNull(); }));

    // Alt+Left goes back too.
    ASSERT_TRUE(overview->openCategory(PhotoCategory::PhotoLibrary));
    ASSERT_TRUE(spinUntil([&] { return f.window.currentView() == View::Browser; }));
    // Shortcuts reach an active window only.
    ASSERT_TRUE(showActive(&f.window));
    QWidget *grid = f.window.browser()->currentView()->gridView();
    grid->setFocus();
    // Alt+Left, sent to the focused grid, leads back to the overview.
    QTest::keyClick(grid, Qt::Key_Left, Qt::AltModifier);
    ASSERT_TRUE(spinUntil([&] { return f.window.currentView() == View::Overview; }));

    // What changed while the browser was open shows on return: the overview
    // is redrawn from the session's lists, strip from its first page.
    overview->rightMove();
    EXPECT_EQ(overview->pageUpText(), QStringLiteral("2"));
    ASSERT_TRUE(overview->openCategory(PhotoCategory::CameraRoll));
    ASSERT_TRUE(spinUntil([&] { return f.window.currentView() == View::Browser; }));
    f.window.browser()->backButton()->click();
    ASSERT_TRUE(spinUntil([&] { return f.window.currentView() == View::Overview; }));
    EXPECT_EQ(overview->pageUpText(), QStringLiteral("1"));
}

TEST(Overview, AnEmptyCameraRollOrPhotoStreamDoesNotOpenButAnEmptyPhotoLibraryDoes)
{
    OverviewFixture f(withPictures(0, 0, 0, 0));
    ASSERT_FALSE(::testing::Test::HasFailure());
    DeviceOverview *o = f.overview();
    // Counts the category requests the overview sends to the window.
    QSignalSpy asked(o, &DeviceOverview::categoryRequested);
    for (PhotoCategory c : {PhotoCategory::CameraRoll, PhotoCategory::PhotoStream}) {
        CategoryPictureButton *button = o->pictureButton(c);
        // Only a press is sent. openCategory answers false for an empty Camera Roll or Photo
        // Stream and sends no request.
        QTest::mousePress(button, Qt::LeftButton, {}, button->rect().center());
        EXPECT_FALSE(o->openCategory(c));
    }
    EXPECT_EQ(asked.count(), 0);
    // An empty Photo Library and an empty My Albums still open, which makes two requests in all.
    EXPECT_TRUE(o->openCategory(PhotoCategory::PhotoLibrary));
    EXPECT_TRUE(o->openCategory(PhotoCategory::MyAlbums));
    EXPECT_EQ(asked.count(), 2);
}

TEST(Overview, RefreshRunsTheWaitWindowOnceAndRedrawsFromTheSessionsAnswer)
{
    OverviewFixture f(withPictures(20));
    ASSERT_FALSE(::testing::Test::HasFailure());
    DeviceOverview *o = f.overview();
    // The strip is moved to page 2 before the refresh, so the return to page 1 below shows a
    // redraw.
    o->rightMove();
    ASSERT_EQ(o->pageUpText(), QStringLiteral("2"));
    o->functionButton(DeviceOverview::Function::Refresh)->click();
    EXPECT_TRUE(o->isUpdating());
    // The overview is disabled while updating, so nothing acts on lists that are being replaced.
    EXPECT_FALSE(o->isEnabled()); // nothing acts on lists being replaced
    QPointer<QDialog> wait = o->waitWindow();
    ASSERT_FALSE(wait.isNull());
    // Counts how often the wait window finishes. It must be exactly once, even after the second
    // refresh call.
    QSignalSpy ended(wait.data(), &QDialog::finished);
    // A second click while it runs starts nothing more.
    o->refresh();
    // A refresh while one runs keeps the same wait window instead of opening another.
    EXPECT_EQ(o->waitWindow(), wait.data());
    ASSERT_TRUE(spinUntil([&] { return !o->isUpdating(); }, 20000));
    EXPECT_TRUE(spinUntil([&] { return wait.isNull() || !wait->isVisible(); }));
    ASSERT_EQ(ended.count(), 1);
    EXPECT_EQ(ended.at(0).at(0).toInt(), FeedbackWindow::Finished) << "the session's answer ended the wait";
    EXPECT_TRUE(o->isEnabled());
    EXPECT_EQ(o->pageUpText(), QStringLiteral("1"));
    // After the refresh, the first page holds the 20 pictures, or as many as fit when fewer fit.
    EXPECT_EQ(o->stripPhotos().size(), std::min(20, o->pages().perPage()));
}

TEST(Overview, AStripPictureOpensThePreviewOverStillsAndAVideoOnlyTheNotice)
{
    OverviewFixture f(withPictures(12));
    ASSERT_FALSE(::testing::Test::HasFailure());
    DeviceOverview *o = f.overview();
    const PhotoList all = f.window.session()->lists().allPhotos;
    PhotoRecordPtr video, still;
    // Picks the first video (photoKind 1) and the first still among all pictures. The reference
    // selects which slot a picture fills.
    for (const PhotoRecordPtr &p : std::as_const(*all)) {
        PhotoRecordPtr &first = p->photoKind == 1 ? video : still;
        if (!first)
            first = p;
    }
    ASSERT_TRUE(video && still) << "the generated device should hold a video";
    // Asking for the full picture of a video opens no preview. It leaves a message box child with
    // the localized video notice.
    EXPECT_EQ(o->showFullPicture(video), nullptr);
    EXPECT_EQ(o->previewWindow(), nullptr);
    auto *notice = o->findChild<QMessageBox *>();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text(), Localization::text("photo_video_file"));
    notice->close();

    // A click on a strip picture opens the preview on it.
    StripPicture *view = nullptr;
    // The first strip view holding a still is taken, since a video would open only the notice.
    for (StripPicture *v : o->stripViews())
        if (!view && v->photo() && v->photo()->photoKind != 1)
            view = v;
    ASSERT_NE(view, nullptr);
    QTest::mouseClick(view, Qt::LeftButton);
    QPointer<PreviewWindow> preview = o->previewWindow();
    ASSERT_FALSE(preview.isNull());
    EXPECT_EQ(preview->shownPhoto(), view->photo());
    // The preview's pictures are all stills; videos are left out of its set.
    for (const PhotoRecordPtr &p : preview->pictures())
        EXPECT_EQ(p->photoKind, 0);
    preview->close();
}

TEST(Overview, ImportIsAskedOfTheMainWindowWhichStartsTheImportIntoThePhotoLibrary)
{
    OverviewFixture f(withPictures(2));
    ASSERT_FALSE(::testing::Test::HasFailure());
    QSignalSpy asked(&f.window, &MainWindow::importRequested);
    // The click asks the main window once. The import's first question then opens over the
    // overview without leaving it.
    f.overview()->functionButton(DeviceOverview::Function::Import)->click();
    EXPECT_EQ(asked.count(), 1);
    // The import's first question, the import options, is open over the
    // overview (opened, not run in a loop of its own).
    QPointer<QDialog> options = f.window.flows()->questionDialog();
    ASSERT_NE(qobject_cast<ImportOptionsDialog *>(options.data()), nullptr);
    EXPECT_TRUE(options->isVisible());
    EXPECT_EQ(f.window.currentView(), MainWindow::View::Overview);
    options->close();
}

namespace {

// Three small JPEG files "<stem>_0.jpg" ... in `folder`, chosen for import as
// the picker hands them over; fewer when a file could not be written.
QList<std::shared_ptr<PhotoRow>> writePictures(const QString &folder, const QString &stem, int firstScene)
{
    QList<std::shared_ptr<PhotoRow>> chosen;
    // Three files are written. The scene seed steps by 17, so with firstScene 5 the pictures use
    // 5, 22 and 39 and differ from one another.
    for (int i = 0; i < 3; ++i) {
        const QString path = folder + QStringLiteral("/%1_%2.jpg").arg(stem).arg(i);
        QFile file(path);
        // A file that cannot be opened, or gets no bytes, is skipped. The result then holds fewer
        // than three, which the callers ASSERT against.
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(SampleJpeg::encode(SampleJpeg::scene(QSize(96, 64), firstScene + 17 * i), 85)) <= 0)
            continue;
        // The file is closed before its size is read, so the recorded size covers the whole
        // written content.
        file.close();
        auto record = std::make_shared<PhotoRow>(true);
        record->imagePath = path;
        record->imageName = QFileInfo(path).fileName();
        record->photoSize = int(QFileInfo(path).size());
        chosen << record;
    }
    return chosen;
}

} // namespace

TEST(Overview, ImportOnTheDemoDeviceReachesTheDeviceAndTheOverviewShowsTheReloadedCounts)
{
    // Installs the simulated sync agent that the demo device's import goes through.
    SimulatedSyncAgent::install();
    // Chosen files go into the Photo Library; a chosen folder's pictures go
    // there too, as a new album named after the folder.
    for (const bool fromFolder : {false, true}) {
        SCOPED_TRACE(fromFolder ? "a folder" : "chosen files");
        OverviewFixture f(DeviceOptions::demo(QStringLiteral("8.3")),
                          fromFolder ? QStringLiteral("OVERVIEWFOLDER") : QStringLiteral("OVERVIEWFILES"));
        ASSERT_FALSE(::testing::Test::HasFailure());
        DeviceOverview *o = f.overview();
        const int libraryBefore = o->pictureButton(PhotoCategory::PhotoLibrary)->count();
        const int albumsBefore = o->pictureButton(PhotoCategory::MyAlbums)->count();
        const int allBefore = f.window.session()->lists().allPhotos->size();

        TempDir pictures;
        const QString folder = pictures.file(QStringLiteral("Harbour walk"));
        QDir().mkpath(folder);
        const QList<std::shared_ptr<PhotoRow>> chosen = writePictures(folder, QStringLiteral("new"), 5);
        ASSERT_EQ(chosen.size(), 3);
        // The picture chooser is replaced and answers at once with the three files. It passes the
        // folder only in the folder round and an empty string otherwise.
        f.window.flows()->setPictureChooser(
            [&](QWidget *,
                std::function<void(const QList<std::shared_ptr<PhotoRow>> &, const QString &)> answer) {
                answer(chosen, fromFolder ? folder : QString());
            });
        o->functionButton(DeviceOverview::Function::Import)->click();
        // The progress window opens during the click itself.
        ASSERT_NE(qobject_cast<TransferProgressWindow *>(f.window.feedbackWindow()), nullptr);
        // The progress window, then the result window; then the device is
        // read again and the overview redrawn from what it holds.
        ASSERT_TRUE(spinUntil(
            [&] { return qobject_cast<TransferResultWindow *>(f.window.feedbackWindow()); }, 30000));
        f.window.feedbackWindow()->close();
        ASSERT_TRUE(spinUntil(
            [&] {
                return f.window.overview() && f.window.overview()->pictureButton(PhotoCategory::PhotoLibrary)->count() ==
                                                  libraryBefore + 3;
            },
            30000));
        o = f.window.overview();
        EXPECT_EQ(f.window.session()->lists().allPhotos->size(), allBefore + 3);
        const int per = o->pages().perPage();
        // The page count is a ceiling division of the new total by the count per page.
        EXPECT_EQ(o->pages().pageCount(), (allBefore + 3 + per - 1) / per);
        EXPECT_EQ(o->pictureButton(PhotoCategory::MyAlbums)->count(), albumsBefore + (fromFolder ? 1 : 0));

        // A separate library read of the device's record checks what the device holds,
        // independently of the session's lists. Thumbnails are deferred since only counts are
        // checked.
        PhotoLibrary onDevice(f.window.session()->record());
        onDevice.setDeferThumbnails(true);
        ASSERT_TRUE(onDevice.getAllPhotos()) << onDevice.loadError().toStdString();
        EXPECT_EQ(onDevice.photoLibPhotos()->size(), libraryBefore + 3);
        PhotoRecordPtr made;
        for (const PhotoRecordPtr &a : *onDevice.myAlbums())
            if (a->albumTitle == QLatin1String("Harbour walk"))
                made = a;
        ASSERT_EQ(made != nullptr, fromFolder);
        if (made) {
            EXPECT_EQ(onDevice.myAlbumsPhotos()->value(made->albumZpk)->size(), 3);
        }
    }
}

// A second cancel ends the progress window at once while the import's
// worker still winds down: the edit is concluded (the device read again)
// when the worker announces its end, not when a bound runs out.
TEST(Overview, AnImportCancelledTwiceConcludesWhenItsWorkerEnds)
{
    DeviceOptions options = DeviceOptions::demo(QStringLiteral("8.3"));
    // A 20 ms delay on each device request keeps the import running long enough for the cancels to
    // land.
    options.link.requestLatency = std::chrono::milliseconds(20);
    OverviewFixture f(options, QStringLiteral("OVERVIEWCANCEL"));
    ASSERT_FALSE(::testing::Test::HasFailure());
    TempDir pictures;
    const QList<std::shared_ptr<PhotoRow>> chosen = writePictures(pictures.path(), QStringLiteral("cancel"), 3);
    ASSERT_EQ(chosen.size(), 3);
    f.window.flows()->setPictureChooser(
        [&](QWidget *, std::function<void(const QList<std::shared_ptr<PhotoRow>> &, const QString &)> answer) {
            answer(chosen, QString());
        });
    // Counts the ends of the edit. Exactly one is expected, and only after the worker ends.
    QSignalSpy concluded(f.window.flows(), &PictureEditFlows::editEnded);
    f.overview()->functionButton(DeviceOverview::Function::Import)->click();
    auto *progress = qobject_cast<TransferProgressWindow *>(f.window.feedbackWindow());
    ASSERT_NE(progress, nullptr);
    int code = 0;
    // 0 means the progress window has not finished yet. Any finish code replaces it.
    QObject::connect(progress, &QDialog::finished, [&](int c) { code = c; });
    // Up to two rounds. Closing the window asks first, and each confirmation is accepted. A round
    // is skipped once the window has finished.
    for (int i = 0; i < 2 && code == 0; ++i) {
        progress->close(); // asks first
        // Either the confirmation appears or the window has already finished. In the latter case
        // there is no box to answer.
        ASSERT_TRUE(spinUntil([&] { return code != 0 || progress->cancelConfirmation() != nullptr; }));
        if (QMessageBox *box = progress->cancelConfirmation())
            for (QAbstractButton *b : box->buttons())
                if (box->buttonRole(b) == QMessageBox::AcceptRole) {
                    b->click();
                    break;
                }
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(spinUntil([&] { return code != 0; }, 20000));
    // The edit must conclude within 15 s of the request, from the worker's end rather than its 60
    // s bound.
    ASSERT_TRUE(spinUntil([&] { return concluded.count() == 1; }, 15000))
        << "the edit concludes when the worker ends, well before the 60 s bound";
    // A further 100 ms of events makes sure no second conclusion follows.
    QTest::qWait(100);
    EXPECT_EQ(concluded.count(), 1) << "once";
}

TEST(Overview, ADepartureReturnsToTheNoDeviceViewAndDropsTheOverview)
{
    OverviewFixture f(withPictures(4));
    ASSERT_FALSE(::testing::Test::HasFailure());
    QPointer<DeviceOverview> overview = f.overview();
    // A refresh is started first, so a wait window is open when the device leaves.
    overview->functionButton(DeviceOverview::Function::Refresh)->click();
    QPointer<QDialog> wait = overview->waitWindow();
    // Detaching ends the session. The overview is then deleted and the wait window closed without
    // an answer from the device.
    SimulatedDeviceHub::instance().detach(f.device);
    ASSERT_TRUE(spinUntil([&] { return f.window.session() == nullptr; }, 10000));
    EXPECT_EQ(f.window.currentView(), MainWindow::View::NoDevice);
    EXPECT_EQ(f.window.overview(), nullptr);
    EXPECT_TRUE(spinUntil([&] { return overview.isNull(); }));
    EXPECT_TRUE(spinUntil([&] { return wait.isNull() || !wait->isVisible(); }));
}

// ---- export of whole categories ----------------------------------------

TEST(OverviewExport, ChosenCategoriesBecomeFoldersInOrderAndEmptyOnesNone)
{
    // Builds a list of n bare records named P0.JPG, P1.JPG and so on, enough for the export
    // request to count.
    auto list = [](int n) {
        PhotoList l = makePhotoList();
        for (int i = 0; i < n; ++i) {
            auto p = std::make_shared<PhotoRecord>();
            p->photoName = QStringLiteral("P%1.JPG").arg(i);
            l->append(p);
        }
        return l;
    };
    // No albums are set; only the three categories chosen here matter.
    DeviceLists lists;
    lists.cameraRoll = list(3);
    lists.photoLibrary = list(2);
    lists.photoStream = list(0);
    struct Case {
        bool car, lib, str;
        QStringList folders;
        int pictures;
    };
    // Folders follow a fixed order, Camera Roll before Photo Library, whatever is chosen. An empty
    // Photo Stream makes no folder even when chosen, so all three chosen give 3 + 2 = 5 pictures.
    const Case cases[] = {
        {true, true, true, {"Camera Roll", "Photo Library"}, 5},
        {false, true, false, {"Photo Library"}, 2},
        {true, false, false, {"Camera Roll"}, 3},
        // Only an empty category chosen: nothing to export.
        {false, false, true, {}, 0},
        {false, false, false, {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.folders.join(',').toStdString());
        const ExportRequest request = PictureEditFlows::categoryExport(lists, c.car, c.lib, c.str);
        QStringList folders;
        for (const auto &g : request.groups())
            folders << g.folder;
        EXPECT_EQ(folders, c.folders);
        EXPECT_EQ(request.photoCount(), c.pictures);
        // A category export is always grouped in folders, never flat.
        EXPECT_FALSE(request.isFlat());
    }
}

namespace {

// Returns null when the open question dialog is not the export dialog, or when none is open.
ExportOptionsDialog *exportDialogOf(MainWindow &window)
{
    return qobject_cast<ExportOptionsDialog *>(window.flows()->questionDialog());
}

} // namespace

TEST(OverviewExport, TheExportDialogLeadsToOneFolderPerCategoryUnderOneProgressWindowThenTheResult)
{
    // The device has 4 Camera Roll pictures, 3 in the Photo Library and 2 in the Photo Stream.
    // Only the Camera Roll and Photo Stream are chosen.
    OverviewFixture f(withPictures(4, 3, 2));
    ASSERT_FALSE(::testing::Test::HasFailure());
    TempDir out;
    f.overview()->functionButton(DeviceOverview::Function::Export)->click();
    ExportOptionsDialog *dialog = exportDialogOf(f.window);
    ASSERT_NE(dialog, nullptr);
    dialog->setOutputPath(out.path());
    dialog->carBox()->setChecked(true);
    dialog->strBox()->setChecked(true);
    // Counts each new progress window seen while waiting for the result. Two categories must still
    // share one window.
    int progressWindows = 0;
    QPointer<FeedbackWindow> seen;
    dialog->okButton()->click();
    ASSERT_NE(qobject_cast<TransferProgressWindow *>(f.window.feedbackWindow()), nullptr);
    ASSERT_TRUE(spinUntil(
        [&] {
            FeedbackWindow *w = f.window.feedbackWindow();
            if (w && w != seen && qobject_cast<TransferProgressWindow *>(w)) {
                seen = w;
                ++progressWindows;
            }
            return qobject_cast<TransferResultWindow *>(w) != nullptr;
        },
        20000));
    EXPECT_EQ(progressWindows, 1);
    const DeviceLists &lists = f.window.session()->lists();
    // The export writes below its own folder in the chosen one.
    const QString base = out.path() + QStringLiteral("/Snapvale export");
    // Names are sorted, so the comparison below does not depend on the order the file system lists
    // them in.
    const QStringList folders = QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    EXPECT_EQ(folders, (QStringList{"Camera Roll", "Photo Stream"}));
    // Counts stills (photoKind 0). Each folder must hold at least that many files, since videos
    // may add more.
    const auto stills = [](const PhotoList &l) {
        int n = 0;
        for (const auto &p : *l)
            n += p->photoKind == 0 ? 1 : 0;
        return n;
    };
    EXPECT_GE(QDir(base + "/Camera Roll").entryList(QDir::Files).size(), stills(lists.cameraRoll));
    EXPECT_GE(QDir(base + "/Photo Stream").entryList(QDir::Files).size(), stills(lists.photoStream));
    f.window.feedbackWindow()->close();
}

TEST(OverviewExport, OnlyAnEmptyCategoryChosenStartsNothing)
{
    // The Photo Stream is empty, so its box is off.
    OverviewFixture f(withPictures(3, 2, 0));
    ASSERT_FALSE(::testing::Test::HasFailure());
    TempDir out;
    f.overview()->functionButton(DeviceOverview::Function::Export)->click();
    ExportOptionsDialog *dialog = exportDialogOf(f.window);
    ASSERT_NE(dialog, nullptr);
    // The dialog offers no empty category; the answer is still checked.
    EXPECT_FALSE(dialog->strBox()->isEnabled());
    // The dialog's answer is emitted directly with only the Photo Stream chosen, which its
    // disabled box would not allow.
    emit dialog->exportChosen(out.path(), false, false, true);
    dialog->close();
    // Lets events run for 200 ms, so anything the answer would start has time to appear.
    spinUntil([] { return false; }, 200);
    EXPECT_EQ(f.window.feedbackWindow(), nullptr);
    EXPECT_TRUE(QDir(out.path()).isEmpty());
}

namespace {

// Starts an export of the Camera Roll of a slow device from the overview's
// Export button and answers the dialog.
QPointer<FeedbackWindow> startSlowExport(OverviewFixture &f, const QString &folder)
{
    // Opens the export dialog from the overview and chooses the Camera Roll only.
    f.overview()->functionButton(DeviceOverview::Function::Export)->click();
    ExportOptionsDialog *dialog = exportDialogOf(f.window);
    EXPECT_NE(dialog, nullptr);
    // Without a dialog the failure is already recorded, and a null pointer is returned for the
    // caller to ASSERT on.
    if (!dialog)
        return nullptr;
    dialog->setOutputPath(folder);
    dialog->carBox()->setChecked(true);
    dialog->okButton()->click();
    // A guarded pointer, so the caller sees when the progress window is deleted.
    QPointer<FeedbackWindow> progress = f.window.feedbackWindow();
    EXPECT_NE(qobject_cast<TransferProgressWindow *>(progress.data()), nullptr);
    return progress;
}

// How many other feedback windows open within `ms` after `ended` ended.
int windowsOpenedAfter(OverviewFixture &f, const QPointer<FeedbackWindow> &ended, int ms)
{
    // The predicate never succeeds, so this polls for the whole ms. It counts each time the main
    // window's feedback window changes to another non-null one.
    int opened = 0;
    // Starting from the ended window keeps it from being counted if the main window still points
    // at it.
    QPointer<FeedbackWindow> last = ended;
    spinUntil(
        [&] {
            FeedbackWindow *w = f.window.feedbackWindow();
            if (w && w != last) {
                last = w;
                ++opened;
            }
            return false;
        },
        ms);
    return opened;
}

DeviceOptions slowDevice()
{
    // 30 pictures at 20 ms per request keep the export running while the test acts on it.
    DeviceOptions slow = withPictures(30);
    slow.link.requestLatency = std::chrono::milliseconds(20);
    return slow;
}

} // namespace

// The progress window runs once: an export the person cancelled (the
// window's Cancelled code, not 1000) ends there, with no second run of the
// window and no result window.
TEST(OverviewExport, ACancelledExportEndsItsOneProgressWindowWithoutARerunOrAResult)
{
    OverviewFixture f(slowDevice());
    ASSERT_FALSE(::testing::Test::HasFailure());
    TempDir out;
    QPointer<FeedbackWindow> progress = startSlowExport(f, out.path());
    ASSERT_FALSE(progress.isNull());
    auto *window = qobject_cast<TransferProgressWindow *>(progress.data());
    int code = 0;
    QObject::connect(window, &QDialog::finished, [&](int c) { code = c; });
    // The first confirmed cancel stops the copying; the second ends the
    // window with Cancelled at once.
    for (int i = 0; i < 2 && !progress.isNull(); ++i) {
        window->close(); // asks first
        // The close must bring up a confirmation, which is then accepted.
        ASSERT_TRUE(spinUntil([&] { return window->cancelConfirmation() != nullptr; }));
        QMessageBox *box = window->cancelConfirmation();
        for (QAbstractButton *b : box->buttons())
            if (box->buttonRole(b) == QMessageBox::AcceptRole) {
                b->click();
                break;
            }
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(spinUntil([&] { return progress.isNull() || !progress->isVisible(); }, 20000));
    // The window ends with its Cancelled code. For half a second afterwards no other feedback
    // window may open, and the overview stays shown.
    EXPECT_EQ(code, FeedbackWindow::Cancelled);
    EXPECT_EQ(windowsOpenedAfter(f, progress, 500), 0);
    EXPECT_EQ(f.window.feedbackWindow(), nullptr);
    EXPECT_EQ(f.window.currentView(), MainWindow::View::Overview);
}

TEST(OverviewExport, ADepartureDuringTheExportEndsItsOneProgressWindowWithoutAResult)
{
    OverviewFixture f(slowDevice());
    ASSERT_FALSE(::testing::Test::HasFailure());
    TempDir out;
    QPointer<FeedbackWindow> progress = startSlowExport(f, out.path());
    ASSERT_FALSE(progress.isNull());
    // Lets the export run for 100 ms before the device leaves.
    spinUntil([] { return false; }, 100);
    SimulatedDeviceHub::instance().detach(f.device);
    ASSERT_TRUE(spinUntil([&] { return f.window.session() == nullptr; }, 10000));
    EXPECT_TRUE(spinUntil([&] { return progress.isNull() || !progress->isVisible(); }, 10000));
    // After the departure no result or further progress window opens within 300 ms.
    EXPECT_EQ(windowsOpenedAfter(f, progress, 300), 0);
    EXPECT_EQ(f.window.feedbackWindow(), nullptr);
}
