// The application's windows with simulated devices: the start phase and its
// two exits, devices taken by the main window, departures at any moment
// returning to the no-device view with nothing shown for a device that
// left, and the browser's categories.

#include "DeviceEvents.h"
#include "DeviceGenerator.h"
#include "DeviceSession.h"
#include "DeviceDetails.h"
#include "FeedbackWindow.h"
#include "Localization.h"
#include "PictureButton.h"
#include "MobileDevice.h"
#include "AlbumsView.h"
#include "AlbumCard.h"
#include "PictureGrid.h"
#include "ProgramController.h"
#include "CategoryView.h"
#include "CategoryPictureButton.h"
#include "DeviceOverview.h"
#include "PhotoBrowser.h"
#include "DeviceRegistry.h"
#include "CategoryMenuEntry.h"
#include "EditWaitWindow.h"
#include "MainWindow.h"
#include "NoDeviceView.h"
#include "PreviewWindow.h"
#include "StartView.h"
#include "ProductInfo.h"
#include "CameraRollDeletionWindow.h"
#include "TransferProgressWindow.h"
#include "TransferResultDetailWindow.h"
#include "TransferResultWindow.h"
#include "SimulatedDeviceHub.h"
#include "SimulatedImageCapture.h"
#include "TempDir.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Every expected text in these tests comes from the localized string for its key, never from
// literal words, so the checks hold in any language.
QString text(const char *key)
{
    return Localization::text(key);
}

// Device folders made by code, attached and detached through the hub the
// way the program does it; the registry listens for the test's life.
class Devices {
public:
    Devices()
    {
        // The backend is switched to the simulated hub before the registry starts listening, so
        // the devices the registry hears of are the folders this test attaches.
        MobileDevice::setBackend(&SimulatedDeviceHub::instance());
        DeviceRegistry::singleton().startListen();
    }
    ~Devices()
    {
        // Teardown runs in reverse: the attached devices go first, then the registry is told the
        // application ends, and only then is the backend cleared.
        detachAllSimulatedDevices();
        DeviceRegistry::singleton().applicationWillTerminate();
        MobileDevice::setBackend(nullptr);
    }
    // Makes a device folder; `serial` tells devices apart.
    QString make(const QString &serial, DeviceOptions options = {})
    {
        // The serial is both the device's serial number and its folder name under dir; attach
        // reads it back from the folder, so "FIRST" is made in dir/FIRST and awaited as record
        // "FIRST".
        options.serialNumber = serial;
        const QString folder = dir.path() + QLatin1Char('/') + serial;
        QString error;
        // A generator failure is recorded with its error text, but the folder path is returned all
        // the same and the test goes on.
        EXPECT_TRUE(DeviceGenerator::write(options, folder, &error)) << error.toStdString();
        return folder;
    }
    std::shared_ptr<SimulatedDevice> attach(const QString &folder)
    {
        auto device = SimulatedDeviceHub::instance().attach(folder);
        // A null device is recorded as a failure and still returned as it is.
        EXPECT_TRUE(device != nullptr);
        const QString serial = QDir(folder).dirName();
        // Waits up to 10 seconds for the registry to hold a record under the folder's name, so the
        // caller acts only once the program knows the device.
        EXPECT_TRUE(spinUntil([&] { return DeviceRegistry::singleton().hasRecord(serial); }, 10000));
        return device;
    }
    void detach(const std::shared_ptr<SimulatedDevice> &device)
    {
        // Detaching goes only through the hub; the tests then wait on the window for what follows.
        SimulatedDeviceHub::instance().detach(device);
    }
    // As a member it is destroyed after the destructor body, so the device folders outlive the
    // detach calls made there.
    TempDir dir;
};

bool showsBrowser(MainWindow *w)
{
    // Both the view kind and a browser object are needed; the Browser view without a browser does
    // not count.
    return w->currentView() == MainWindow::View::Browser && w->browser();
}

bool showsOverview(MainWindow *w)
{
    // The Overview view kind alone is not enough; an overview object must exist too.
    return w->currentView() == MainWindow::View::Overview && w->overview();
}

// Waits for the overview of the loaded device, then opens the browser on
// its Camera Roll the way the category's button does.
bool opensBrowser(MainWindow *w)
{
    // Each step returns false on failure, so a caller can assert the whole chain at once; the
    // overview gets up to 20 seconds.
    if (!spinUntil([&] { return showsOverview(w); }, 20000))
        return false;
    // If the overview does not open the Camera Roll, this stops at once instead of waiting 20
    // seconds for a browser that cannot come.
    if (!w->overview()->openCategory(PhotoCategory::CameraRoll))
        return false;
    return spinUntil([&] { return showsBrowser(w); }, 20000);
}

// After a departure: the no-device view, no session, no browser, and it
// stays so while any work of the departed device could still arrive.
void expectBackToNoDevice(MainWindow *w)
{
    // The session going away is taken as the sign that the departure was handled; up to 10
    // seconds.
    ASSERT_TRUE(spinUntil([&] { return w->session() == nullptr; }, 10000));
    // A condition that is never true makes this a 300 ms pause, so late work of the departed
    // device has time to arrive and would show in the checks below.
    spinUntil([] { return false; }, 300);
    EXPECT_EQ(w->currentView(), MainWindow::View::NoDevice);
    EXPECT_EQ(w->browser(), nullptr);
    EXPECT_EQ(w->overview(), nullptr);
    // The no-device view must show its plain not-connected status, not a text left over from the
    // departed device.
    EXPECT_EQ(w->noConnectView()->status(), text("NVXNoconnect_Connect_Noconnect_Snapvale"));
}

} // namespace

TEST(StartWindow, WithoutADeviceTheNoDeviceViewOpensOnceTheDevicesPresentAreReported)
{
    Devices devices;
    // A grace of zero, so nothing but the report of the devices present holds the start window
    // open.
    ProgramController app(0);
    QElapsedTimer t;
    t.start();
    app.start();
    // start opens the start window at once, with the loading status of the devices present.
    ASSERT_TRUE(app.isStartWindowOpen());
    EXPECT_EQ(app.startView()->status(), text("MSG_Product_Start_Load_Connected_Device"));
    // No clock to wait for: the report of the devices present decides.
    ASSERT_TRUE(spinUntil([&] { return app.mainWindow()->isVisible(); }, 3000));
    // The wait allowed 3 seconds but the switch must come in under 1, so it follows the report and
    // no timer.
    EXPECT_LT(t.elapsed(), 1000);
    EXPECT_FALSE(app.isStartWindowOpen());
    EXPECT_EQ(app.mainWindow()->currentView(), MainWindow::View::NoDevice);
    // After the start phase the main window is the one that takes devices.
    EXPECT_TRUE(app.mainWindow()->isTakingDevices());
}

TEST(StartWindow, ADevicePresentAtStartIsLoadedAsSoonAsItIsTakenAndShownInTheOverview)
{
    Devices devices;
    DeviceOptions options;
    options.cameraRoll = 5;
    // Attached before the controller exists, so the device is already present when the program
    // starts.
    devices.attach(devices.make(QStringLiteral("SERIALA"), options));
    ProgramController app(60000); // a grace that never ends within the test: taking the device decides
    app.start();
    // The device is taken while the start window is still up; its status then moves on to getting
    // the photo data.
    ASSERT_TRUE(spinUntil([&] { return app.takenDevice() != nullptr; }));
    EXPECT_EQ(app.startView()->status(), text("MSG_Product_Start_Get_Photo_Data"));
    ASSERT_TRUE(spinUntil([&] { return app.mainWindow()->isVisible(); }, 20000));
    EXPECT_FALSE(app.isStartWindowOpen());
    ASSERT_TRUE(showsOverview(app.mainWindow()));
    // 5 is the cameraRoll count given to the generator above.
    EXPECT_EQ(app.mainWindow()->overview()->pictureButton(PhotoCategory::CameraRoll)->count(), 5);
    ASSERT_TRUE(opensBrowser(app.mainWindow()));
    CategoryView *view = app.mainWindow()->browser()->currentView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->category(), PhotoCategory::CameraRoll);
    // The browser's Camera Roll list holds the same 5 pictures the overview counted.
    EXPECT_EQ(view->list()->size(), 5);
}

TEST(StartWindow, ADeviceWithoutItsPhotoDatabaseOpensTheNoDeviceViewAtOnceWithTheAlertAndStaysTaken)
{
    Devices devices;
    const QString folder = devices.make(QStringLiteral("NODB"));
    // The generated folder loses its photo database, so the device is present but its library
    // cannot be read.
    ASSERT_TRUE(QFile::remove(folder + "/Media/PhotoData/Photos.sqlite"));
    devices.attach(folder);
    ProgramController app(60000);
    app.start();
    ASSERT_TRUE(spinUntil([&] { return app.takenDevice() != nullptr; }));
    ASSERT_TRUE(spinUntil([&] { return app.mainWindow()->isVisible(); }, 20000));
    EXPECT_EQ(app.mainWindow()->currentView(), MainWindow::View::NoDevice);
    // The alert may come after the window is shown, so it is waited for rather than checked once.
    ASSERT_TRUE(spinUntil([&] { return app.mainWindow()->alert() && app.mainWindow()->alert()->isVisible(); }));
    EXPECT_EQ(app.mainWindow()->alert()->informativeText(), text("NVXNoconnect_Connect_Device_Database_Corrupted"));
    // Taken: a second device that arrives now is not taken.
    EXPECT_NE(app.mainWindow()->session(), nullptr);
    // The broken device keeps its session; the same pointer after a second arrival shows no other
    // device took its place.
    DeviceSession *first = app.mainWindow()->session();
    DeviceOptions options;
    options.cameraRoll = 2;
    devices.attach(devices.make(QStringLiteral("SECOND"), options));
    // A 300 ms pause gives the program time to take the second device if it wrongly would.
    spinUntil([] { return false; }, 300);
    EXPECT_EQ(app.mainWindow()->session(), first);
    EXPECT_EQ(app.mainWindow()->currentView(), MainWindow::View::NoDevice);
}

TEST(MainWindow, TakesADeviceThatArrivesLaterAndTheNextOneWhenItLeaves)
{
    Devices devices;
    MainWindow window;
    window.show();
    // Taking starts before any device is attached, so the first device arrives later.
    window.startTakingDevices();
    DeviceOptions a;
    a.cameraRoll = 3;
    auto first = devices.attach(devices.make(QStringLiteral("FIRST"), a));
    ASSERT_TRUE(opensBrowser(&window));
    EXPECT_EQ(window.browser()->currentView()->list()->size(), 3);

    // A second device waits while the first is in use.
    DeviceOptions b;
    b.cameraRoll = 7;
    devices.attach(devices.make(QStringLiteral("SECOND"), b));
    // A 200 ms pause lets a wrong switch to the second device happen before the checks.
    spinUntil([] { return false; }, 200);
    EXPECT_EQ(window.session()->record()->deviceInfo()->serialNumber(), QStringLiteral("FIRST"));
    EXPECT_EQ(window.browser()->currentView()->list()->size(), 3);

    // QPointer turns null once its object is deleted, which lets the test see the old views go
    // after the switch.
    QPointer<PhotoBrowser> oldBrowser = window.browser();
    QPointer<DeviceOverview> oldOverview = window.overview();
    // The first device leaves while its browser is open; the second, already waiting, should
    // follow.
    devices.detach(first);
    // Back to the no-device view, then the second device is taken and
    // opens on its own overview.
    ASSERT_TRUE(spinUntil([&] { return showsOverview(&window) && window.overview() != oldOverview; }, 20000));
    EXPECT_EQ(window.overview()->pictureButton(PhotoCategory::CameraRoll)->count(), 7);
    EXPECT_EQ(window.browser(), nullptr);
    // Waits with the default timeout without asserting; the two checks below give the verdict.
    spinUntil([&] { return oldBrowser.isNull() && oldOverview.isNull(); });
    EXPECT_TRUE(oldBrowser.isNull()); // the old views were deleted (later)
    EXPECT_TRUE(oldOverview.isNull());
}

TEST(MainWindow, ADepartureDuringTheLoadShowsNothingOfThatDevice)
{
    Devices devices;
    MainWindow window;
    window.show();
    DeviceOptions slow;
    slow.cameraRoll = 30;
    // With 30 pictures and a 2 ms wait on every file request, the load lasts long enough to be cut
    // off.
    slow.link.requestLatency = std::chrono::milliseconds(2); // every file request waits, so the load takes a while
    auto device = devices.attach(devices.make(QStringLiteral("LEAVING"), slow));
    window.startTakingDevices();
    // A session exists once the device is taken, so the detach below falls inside its load.
    ASSERT_TRUE(spinUntil([&] { return window.session() != nullptr; }));
    devices.detach(device);
    expectBackToNoDevice(&window);
}

TEST(MainWindow, ADepartureWhileTheBrowserIsOpenReturnsToTheNoDeviceViewAndClosesDialogs)
{
    Devices devices;
    MainWindow window;
    window.show();
    window.startTakingDevices();
    DeviceOptions options;
    options.cameraRoll = 4;
    auto device = devices.attach(devices.make(QStringLiteral("BROWSED"), options));
    ASSERT_TRUE(opensBrowser(&window));
    // A window of the device stays open until the device leaves.
    QPointer<EditWaitWindow> wait = new EditWaitWindow(FeedbackOperation{}, &window);
    // The spy is connected before the window opens, so its finished signal cannot be missed.
    QSignalSpy waitEnded(wait.data(), &QDialog::finished);
    wait->open();
    QPointer<PhotoBrowser> browser = window.browser();
    devices.detach(device);
    expectBackToNoDevice(&window);
    EXPECT_TRUE(spinUntil([&] { return waitEnded.count() == 1; }));
    // The first argument of the first finished signal is the result code, which must be
    // DeviceLeft.
    EXPECT_EQ(waitEnded.value(0).value(0).toInt(), FeedbackWindow::DeviceLeft);
    // The browser object itself must be deleted, not just hidden.
    EXPECT_TRUE(spinUntil([&] { return browser.isNull(); }));
}

TEST(MainWindow, ALockedDeviceIsNotTakenAndTheAlertSaysWhatToDo)
{
    Devices devices;
    MainWindow window;
    window.show();
    window.startTakingDevices();
    DeviceOptions locked;
    locked.passcodeLocked = true;
    // Attached through the hub directly, without the wait for a registry record that
    // Devices::attach adds.
    SimulatedDeviceHub::instance().attach(devices.make(QStringLiteral("LOCKED"), locked));
    ASSERT_TRUE(spinUntil([&] { return window.alert() && window.alert()->isVisible(); }, 10000));
    EXPECT_FALSE(window.alert()->text().isEmpty());
    // No session is made for the locked device, and the view stays on no device.
    EXPECT_EQ(window.session(), nullptr);
    EXPECT_EQ(window.currentView(), MainWindow::View::NoDevice);
}

TEST(Browser, MenuCountsAndCategorySwitching)
{
    Devices devices;
    MainWindow window;
    window.resize(1000, 680);
    window.show();
    window.startTakingDevices();
    DeviceOptions options;
    options.cameraRoll = 6;
    options.library = 4;
    // stream = 0 gives an empty Photo Stream, which the menu must not open.
    options.stream = 0;
    devices.attach(devices.make(QStringLiteral("MENU"), options));
    ASSERT_TRUE(opensBrowser(&window));
    PhotoBrowser *browser = window.browser();

    EXPECT_EQ(browser->menuEntry(PhotoCategory::CameraRoll)->count(), 6);
    EXPECT_EQ(browser->menuEntry(PhotoCategory::PhotoLibrary)->count(), 4);
    EXPECT_EQ(browser->menuEntry(PhotoCategory::PhotoStream)->count(), 0);
    // The hover mark shows the current category's entry; the Camera Roll is current after
    // opensBrowser.
    EXPECT_TRUE(browser->menuEntry(PhotoCategory::CameraRoll)->isHover());
    // An empty Photo Stream does not open.
    EXPECT_FALSE(browser->menuEntry(PhotoCategory::PhotoStream)->isEnabled());
    EXPECT_FALSE(browser->enterCategory(PhotoCategory::PhotoStream));

    // A category entered again from the menu keeps its mode and marks.
    CategoryView *roll = browser->currentView();
    // List mode and a full selection are set before leaving, so their survival can be checked on
    // return.
    roll->displayListView();
    roll->selectAll();
    ASSERT_TRUE(browser->enterCategory(PhotoCategory::PhotoLibrary));
    EXPECT_EQ(browser->currentView()->category(), PhotoCategory::PhotoLibrary);
    EXPECT_EQ(browser->currentView()->list()->size(), 4);
    EXPECT_TRUE(browser->menuEntry(PhotoCategory::PhotoLibrary)->isHover());
    EXPECT_FALSE(browser->menuEntry(PhotoCategory::CameraRoll)->isHover());
    ASSERT_TRUE(browser->enterCategory(PhotoCategory::CameraRoll));
    // Entering the Camera Roll again returns the same view object, still in the mode
    // displayListView set, with all 6 pictures marked.
    EXPECT_EQ(browser->currentView(), roll);
    EXPECT_FALSE(roll->isView());
    EXPECT_EQ(roll->selectedPhotos().size(), 6);
}

namespace {

// A main window showing the browser of one attached device.
struct BrowsingFixture {
    BrowsingFixture()
    {
        // A fixed size gives the grid a known layout.
        window.resize(1000, 680);
        window.show();
        window.startTakingDevices();
        DeviceOptions options;
        options.cameraRoll = 5;
        device = devices.attach(devices.make(QStringLiteral("REFRESHED"), options));
        // Gtest's fatal assertions cannot be used in a constructor, so a failure here is only
        // recorded and each test checks HasFailure before using the browser.
        EXPECT_TRUE(opensBrowser(&window));
    }
    // Members are destroyed in reverse order, so the window goes before the devices and their
    // folders.
    Devices devices;
    MainWindow window;
    std::shared_ptr<SimulatedDevice> device;
};

} // namespace

TEST(Browser, RefreshRunsInAWaitWindowWithTheBrowserDisabledUntilTheUpdateArrives)
{
    // A close pause of zero for feedback windows, set before the fixture builds the window.
    FeedbackWindow::setClosePause(0);
    BrowsingFixture f;
    ASSERT_FALSE(::testing::Test::HasFailure());
    PhotoBrowser *browser = f.window.browser();
    CategoryView *roll = browser->currentView();
    // Every picture is marked before the refresh, to check the marks outlive the replaced list.
    roll->selectAll();
    roll->button(CategoryView::Action::Refresh)->click();
    // Both checks come straight after the click, with no events run, so the disabling happens
    // within the click.
    EXPECT_TRUE(browser->isUpdating());
    EXPECT_FALSE(browser->isEnabled()); // no menu entry or button acts on lists being replaced
    // QPointer, since the wait window may be deleted when it closes.
    QPointer<QDialog> wait = browser->waitWindow();
    ASSERT_FALSE(wait.isNull());
    ASSERT_TRUE(spinUntil([&] { return !browser->isUpdating(); }, 20000));
    EXPECT_TRUE(browser->isEnabled());
    // The wait window passes if it is either deleted or hidden.
    EXPECT_TRUE(spinUntil([&] { return wait.isNull() || !wait->isVisible(); }));
    // The same view shows the re-read list, its check marks kept.
    EXPECT_EQ(browser->currentView(), roll);
    EXPECT_EQ(roll->list()->size(), 5);
    // All 5 marks are kept: 5 pictures before, 5 marked after.
    EXPECT_EQ(roll->selectedPhotos().size(), 5);
}

TEST(Browser, ADepartureDuringARefreshClosesTheWaitWindowAndReturnsToTheNoDeviceView)
{
    FeedbackWindow::setClosePause(0);
    BrowsingFixture f;
    ASSERT_FALSE(::testing::Test::HasFailure());
    PhotoBrowser *browser = f.window.browser();
    // No wait for the update: the device is detached while the refresh is still running.
    browser->currentView()->button(CategoryView::Action::Refresh)->click();
    QPointer<QDialog> wait = browser->waitWindow();
    ASSERT_FALSE(wait.isNull());
    f.devices.detach(f.device);
    expectBackToNoDevice(&f.window);
    EXPECT_TRUE(spinUntil([&] { return wait.isNull() || !wait->isVisible(); }));
}

TEST(Browser, AnAlbumIsOpenedByItsKeyAndNoOtherAlbumStandsInForOneThatIsNotThere)
{
    Devices devices;
    MainWindow window;
    window.resize(1000, 680);
    window.show();
    window.startTakingDevices();
    DeviceOptions options;
    options.cameraRoll = 2;
    options.albums = 3;
    devices.attach(devices.make(QStringLiteral("ALBUMS"), options));
    ASSERT_TRUE(opensBrowser(&window));
    PhotoBrowser *browser = window.browser();
    const DeviceLists &lists = browser->lists();
    // At least two albums, so one album standing in for another would show as a wrong key.
    ASSERT_GE(lists.albums->size(), 2);

    ASSERT_TRUE(browser->enterCategory(PhotoCategory::MyAlbums));
    // Every album card opens that album's pictures (the device's albums
    // first, then the pseudo albums).
    const auto cards = browser->albumsView()->cards();
    ASSERT_GE(cards.size(), lists.albums->size());
    // The first cards follow the device's albums in order, key by key; any cards after them are
    // the pseudo albums.
    for (qsizetype i = 0; i < lists.albums->size(); ++i)
        EXPECT_EQ(cards[i]->albumZpk(), lists.albums->at(i)->albumZpk);
    for (AlbumCard *card : cards) {
        const int key = card->albumZpk();
        ASSERT_TRUE(browser->openSingleAlbum(key));
        EXPECT_EQ(browser->shownAlbumKey(), key);
        CategoryView *view = browser->currentView();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->category(), PhotoCategory::SingleAlbum);
        const PhotoList expected = browser->albumPhotos(key);
        // albumPhotos may return no list for a key; it then counts as 0, the size the view must
        // have.
        EXPECT_EQ(view->list()->size(), expected ? expected->size() : 0);
        // The card's own count must match the pictures the view shows for it.
        EXPECT_EQ(view->list()->size(), card->photoCounts());
        EXPECT_TRUE(browser->menuEntry(PhotoCategory::MyAlbums)->isHover());
    }
    // A key the device has no album for (the newest key plus one) opens
    // nothing and leaves the album shown as it was.
    int highest = 0;
    for (const auto &a : *lists.albums)
        highest = qMax(highest, a->albumZpk);
    const int shown = browser->shownAlbumKey();
    // The failed open leaves the album that was shown before it, the last card's.
    EXPECT_FALSE(browser->openSingleAlbum(highest + 1));
    EXPECT_EQ(browser->shownAlbumKey(), shown);
}

namespace {

// A browser on a device whose export and deletion the test drives: the
// folder is chosen and the deletion confirmed at once.
struct TransferFixture {
    explicit TransferFixture(DeviceOptions options = {})
    {
        // Installs the simulated image capture before the window and device exist.
        SimulatedImageCapture::install();
        FeedbackWindow::setClosePause(0);
        window.resize(1000, 680);
        window.show();
        // The folder chooser answers at once with exportDir, so no dialog opens during these
        // tests.
        window.setFolderChooser([this](QWidget *, std::function<void(const QString &)> chosen) {
            chosen(exportDir.path());
        });
        // The confirmer keeps the question for checking and answers yes at once.
        window.setConfirmer([this](QWidget *, const QString &q, std::function<void()> yes) {
            question = q;
            yes();
        });
        window.startTakingDevices();
        // A cameraRoll of 0 from the caller becomes 6; other counts pass through.
        options.cameraRoll = options.cameraRoll ? options.cameraRoll : 6;
        folder = devices.make(QStringLiteral("TRANSFER"), options);
        device = devices.attach(folder);
        EXPECT_TRUE(opensBrowser(&window));
    }
    // The view is read from the browser on each call, so after a list update it is the view then
    // shown.
    CategoryView *roll() const { return window.browser()->currentView(); }
    void check(int row)
    {
        QAbstractItemView *grid = roll()->gridView();
        // Select with Rows adds the row to the selection without clearing it, so check(0) then
        // check(2) leaves both marked.
        grid->selectionModel()->select(grid->model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    Devices devices;
    TempDir exportDir;
    MainWindow window;
    QString folder;
    QString question;
    std::shared_ptr<SimulatedDevice> device;
};

// Only file names are kept, sorted, from every subfolder, so checks do not depend on the folders
// an export makes.
QStringList filesBelow(const QString &folder)
{
    QStringList names;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        names << QFileInfo(it.next()).fileName();
    names.sort();
    return names;
}

} // namespace

TEST(Transfers, AnExportOfTheSelectionEndsInTheResultWindow)
{
    TransferFixture f;
    ASSERT_FALSE(::testing::Test::HasFailure());
    f.check(0);
    f.check(2);
    QStringList chosen;
    // Only kind 0 pictures are expected in the export; the video test below treats kind 1 as
    // videos.
    for (const auto &p : f.roll()->selectedPhotos())
        if (p->photoKind == 0)
            chosen << p->photoName;
    f.roll()->button(CategoryView::Action::Export)->click();
    ASSERT_NE(f.window.feedbackWindow(), nullptr);
    // Straight after the click the feedback window is the progress window; the result window
    // replaces it when the export ends.
    EXPECT_NE(qobject_cast<TransferProgressWindow *>(f.window.feedbackWindow()), nullptr);
    ASSERT_TRUE(spinUntil(
        [&] { return qobject_cast<TransferResultWindow *>(f.window.feedbackWindow()) != nullptr; }, 20000));
    auto *result = qobject_cast<TransferResultWindow *>(f.window.feedbackWindow());
    EXPECT_FALSE(result->summaryText().isEmpty());
    const QStringList exported = filesBelow(f.exportDir.path());
    // Every chosen still must be among the exported files; other files may be there too.
    for (const QString &name : chosen)
        EXPECT_TRUE(exported.contains(name)) << name.toStdString();
    result->close();
}

TEST(Transfers, ThePreviewOpensOnADoubleClickAndExportsTheShownPictureThroughTheResultWindow)
{
    TransferFixture f;
    ASSERT_FALSE(::testing::Test::HasFailure());
    PictureGrid *grid = f.roll()->gridView();
    int row = 0;
    // Finds the first kind 0 picture, since a video does not open the preview.
    while (row < f.roll()->list()->size() && f.roll()->list()->at(row)->photoKind != 0)
        ++row;
    ASSERT_LT(row, f.roll()->list()->size());
    const PhotoRecordPtr photo = f.roll()->list()->at(row);
    const QPoint at = grid->visualRect(grid->model()->index(row, 0)).center();
    // A click first selects the row; the double-click at the same centre point opens the preview.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
    QPointer<PreviewWindow> preview = f.window.browser()->previewWindow();
    ASSERT_FALSE(preview.isNull());
    EXPECT_EQ(preview->shownPhoto(), photo);
    ASSERT_TRUE(spinUntil([&] { return !preview->isLoading(); }, 20000));
    // Once loading is over, the displayed picture must be the one double-clicked.
    ASSERT_EQ(preview->displayedPhoto(), photo);

    PictureButton *exportButton = preview->button(PreviewWindow::Tool::Export);
    ASSERT_TRUE(exportButton->isEnabled());
    exportButton->click();
    ASSERT_NE(qobject_cast<TransferProgressWindow *>(f.window.feedbackWindow()), nullptr);
    ASSERT_TRUE(spinUntil(
        [&] { return qobject_cast<TransferResultWindow *>(f.window.feedbackWindow()) != nullptr; }, 20000));
    // Exactly one file comes out, named as the shown picture.
    EXPECT_EQ(filesBelow(f.exportDir.path()), QStringList{photo->photoName});
    f.window.feedbackWindow()->close();

    // The device leaving closes the preview with everything else.
    f.devices.detach(f.device);
    expectBackToNoDevice(&f.window);
    EXPECT_TRUE(spinUntil([&] { return preview.isNull(); }, 5000));
}

TEST(Transfers, AVideoOpensANoticeInsteadOfThePreviewAndThePreviewStepsOverVideos)
{
    DeviceOptions options;
    options.cameraRoll = 12;
    TransferFixture f(options);
    ASSERT_FALSE(::testing::Test::HasFailure());
    const PhotoList list = f.roll()->list();
    PhotoRecordPtr video, still;
    for (const PhotoRecordPtr &p : std::as_const(*list)) {
        // The reference binds to video or still by kind, and only the first of each is kept.
        PhotoRecordPtr &first = p->photoKind == 1 ? video : still;
        if (!first)
            first = p;
    }
    ASSERT_TRUE(video && still) << "the generated Camera Roll should hold a video";
    // A video gets no preview; a message box child of the browser appears instead.
    EXPECT_EQ(f.window.browser()->openPreview(video, list), nullptr);
    EXPECT_EQ(f.window.browser()->previewWindow(), nullptr);
    auto *notice = f.window.browser()->findChild<QMessageBox *>();
    ASSERT_NE(notice, nullptr);
    notice->close();
    PreviewWindow *preview = f.window.browser()->openPreview(still, list);
    ASSERT_NE(preview, nullptr);
    for (const PhotoRecordPtr &p : preview->pictures())
        EXPECT_EQ(p->photoKind, 0);
    EXPECT_LT(preview->pictures().size(), list->size());
    preview->close();
}

TEST(Transfers, ADepartureDuringTheExportClosesTheProgressWindowAndShowsNoResult)
{
    DeviceOptions slow;
    slow.cameraRoll = 40;
    // 40 pictures with 20 ms per file request keep the export running long enough for the detach.
    slow.link.requestLatency = std::chrono::milliseconds(20);
    TransferFixture f(slow);
    ASSERT_FALSE(::testing::Test::HasFailure());
    f.roll()->selectAll();
    f.roll()->button(CategoryView::Action::Export)->click();
    QPointer<FeedbackWindow> progress = f.window.feedbackWindow();
    ASSERT_FALSE(progress.isNull());
    // A 100 ms pause lets the export get under way before the device leaves.
    spinUntil([] { return false; }, 100);
    f.devices.detach(f.device);
    expectBackToNoDevice(&f.window);
    EXPECT_TRUE(spinUntil([&] { return progress.isNull() || !progress->isVisible(); }, 10000));
    // After a further 200 ms pause, no result window may have come late.
    spinUntil([] { return false; }, 200);
    EXPECT_EQ(qobject_cast<TransferResultWindow *>(f.window.feedbackWindow()), nullptr);
}

TEST(Transfers, CameraRollDeletionAsksRemovesTheChosenFilesByFolderAndNameAndUpdatesTheList)
{
    TransferFixture f;
    ASSERT_FALSE(::testing::Test::HasFailure());
    // The count before deletion; two checked rows must leave before minus 2.
    const int before = int(f.roll()->list()->size());
    f.check(1);
    f.check(3);
    const auto chosen = f.roll()->selectedPhotos();
    ASSERT_EQ(chosen.size(), 2);
    // The Delete key on the grid starts the deletion; the confirmer has already answered yes when
    // the question is checked.
    QTest::keyClick(f.roll()->gridView(), Qt::Key_Delete);
    // The question is the localized text with the count 2 filled in.
    EXPECT_EQ(f.question, text("MSG_COM_Confirm_Remove_Item").arg(2));
    ASSERT_NE(qobject_cast<CameraRollDeletionWindow *>(f.window.feedbackWindow()), nullptr);
    // The list is re-read each time, since the update may replace the view.
    ASSERT_TRUE(spinUntil([&] { return f.roll() && f.roll()->list()->size() == before - 2; }, 20000));
    EXPECT_FALSE(f.window.browser()->isUpdating());
    for (const auto &p : chosen) {
        // A picture's file is found at folder/Media/photoPath/photoName, and it must be gone from
        // the device folder.
        EXPECT_FALSE(QFile::exists(f.folder + "/Media/" + p->photoPath + "/" + p->photoName)) << p->photoName.toStdString();
        for (const auto &left : *f.roll()->list())
            EXPECT_NE(left->photoZpk, p->photoZpk);
    }
    // The menu count follows the list: before minus 2.
    EXPECT_EQ(f.window.browser()->menuEntry(PhotoCategory::CameraRoll)->count(), before - 2);
}

// A locked device attached at the start is an alert over the start window;
// nothing usable is there, so the no-device view opens and says it again.
TEST(StartWindow, ALockedDeviceAtTheStartIsAnAlertAndTheNoDeviceViewOpensWithIt)
{
    Devices devices;
    // The program starts listening itself: the locked device is reported
    // to the controller when it subscribes.
    DeviceRegistry::singleton().stopListen();
    DeviceOptions locked;
    locked.passcodeLocked = true;
    SimulatedDeviceHub::instance().attach(devices.make(QStringLiteral("LOCKEDSTART"), locked));
    // Zero grace, as in the no-device start: the report of the devices present decides.
    ProgramController app(0);
    app.start();
    ASSERT_TRUE(spinUntil([&] { return app.mainWindow()->isVisible(); }, 10000));
    EXPECT_EQ(app.takenDevice(), nullptr);
    EXPECT_EQ(app.mainWindow()->currentView(), MainWindow::View::NoDevice);
    // The start window's alert goes with the start window.
    EXPECT_TRUE(spinUntil([&] { return app.alert() == nullptr; })); // went with the start window
    ASSERT_TRUE(spinUntil([&] { return app.mainWindow()->alert() && app.mainWindow()->alert()->isVisible(); }));
    EXPECT_EQ(app.mainWindow()->alert()->text(), text("NoconectView_Need_Passcode"));
}

// A library read only in part (its write-ahead log cannot be used) is shown
// with a notice that says so and why, never as if it were whole.
TEST(MainWindow, ALibraryReadOnlyInPartComesWithANotice)
{
    Devices devices;
    MainWindow window;
    window.show();
    window.startTakingDevices();
    const QString folder = devices.make(QStringLiteral("PARTIAL"));
    {
        QFile wal(folder + "/Media/PhotoData/Photos.sqlite-wal");
        ASSERT_TRUE(wal.open(QIODevice::ReadWrite));
        // 32 bytes of the letter x written as the database's write-ahead log, which makes the log
        // unusable.
        ASSERT_EQ(wal.write(QByteArray(32, 'x')), 32);
    }
    devices.attach(folder);
    ASSERT_TRUE(spinUntil([&] { return showsOverview(&window); }, 20000));
    ASSERT_TRUE(spinUntil([&] { return window.alert() && window.alert()->isVisible(); }, 10000));
    EXPECT_EQ(window.alert()->text(), text("NVXLibrary_May_Be_Incomplete"));
    // The notice names the log file, so the user learns why the library is incomplete.
    EXPECT_TRUE(window.alert()->informativeText().contains("Photos.sqlite-wal")) << window.alert()->informativeText().toStdString();
}

// The export folder dialog starts in the Pictures folder the first time and
// then where the last export went.
TEST(Transfers, TheExportFolderDialogStartsWhereTheLastExportWent)
{
    TempDir folders;
    const QString pictures = folders.file("Pictures"), chosen = folders.file("chosen");
    ASSERT_TRUE(QDir().mkpath(pictures) && QDir().mkpath(chosen));
    // XDG_CONFIG_HOME comes from the test environment; a user-dirs.dirs written there points the
    // Pictures folder at the temporary one.
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    QDir().mkpath(config);
    {
        QFile dirs(config + "/user-dirs.dirs");
        ASSERT_TRUE(dirs.open(QIODevice::WriteOnly | QIODevice::Truncate));
        dirs.write("XDG_PICTURES_DIR=\"" + pictures.toUtf8() + "\"\n");
    }
    // The remembered export folder "gone" is never created, so the first dialog must fall back to
    // Pictures.
    ProductInfo::singleton().rememberFolder(ProductInfo::FolderPurpose::Export, folders.file("gone"));

    Devices devices;
    FeedbackWindow::setClosePause(0);
    MainWindow window;
    window.resize(1000, 680);
    window.show();
    window.startTakingDevices();
    DeviceOptions o;
    o.cameraRoll = 3;
    devices.attach(devices.make(QStringLiteral("DIALOG"), o));
    ASSERT_TRUE(opensBrowser(&window));
    // No folder chooser is set here, so the Export button opens a real file dialog as a child of
    // the window.
    auto openDialog = [&]() -> QFileDialog * {
        CategoryView *roll = window.browser()->currentView();
        QAbstractItemView *grid = roll->gridView();
        grid->selectionModel()->select(grid->model()->index(0, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        roll->button(CategoryView::Action::Export)->click();
        QFileDialog *shown = nullptr;
        // The last visible dialog found is kept; waiting ends as soon as one is seen.
        spinUntil([&] {
            for (QFileDialog *d : window.findChildren<QFileDialog *>())
                if (d->isVisible())
                    shown = d;
            return shown != nullptr;
        });
        return shown;
    };
    QFileDialog *first = openDialog();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->directory().absolutePath(), pictures);
    first->selectFile(chosen);
    // Accepting through QDialog stands for the Choose button.
    static_cast<QDialog *>(first)->accept(); // as its Choose button does
    ASSERT_TRUE(spinUntil(
        [&] { return qobject_cast<TransferResultWindow *>(window.feedbackWindow()) != nullptr; }, 20000));
    // The export goes into a "Snapvale export" folder inside the chosen one.
    EXPECT_TRUE(QFileInfo::exists(chosen + "/Snapvale export"));
    // Closes whatever feedback window is shown until none is left, so the second export starts
    // clean.
    ASSERT_TRUE(spinUntil([&] {
        if (FeedbackWindow *w = window.feedbackWindow())
            w->close();
        return window.feedbackWindow() == nullptr;
    }));

    QFileDialog *second = openDialog();
    ASSERT_NE(second, nullptr);
    // The second dialog starts in the folder chosen last time, not in Pictures.
    EXPECT_EQ(second->directory().absolutePath(), chosen);
    // Rejected, so nothing is exported a second time.
    static_cast<QDialog *>(second)->reject();
}
