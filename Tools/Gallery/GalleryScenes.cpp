/*
 * Renders a fixed series of scenes of the application's windows, sheets and dialogs, and hands
 * each one to a presenter under a name. run() first generates a demo device in a scratch folder
 * and attaches it through simulated backends. It then waits for the registry to report the device,
 * loads it in a DeviceSession and requests every thumbnail before the scenes that use those lists.
 * The main-window browser scene runs only after that session has been destroyed. The helpers read
 * the presenter and window size from globals that run() sets, and they wait by pumping the event
 * loop in short slices rather than by blocking.
 */
#include "GalleryScenes.h"

// (1000x680 unless told); --dark renders under a dark palette.

#include "Artwork.h"
#include "ButtonPictures.h"
#include "DeviceBackends.h"
#include "DeviceGenerator.h"
#include "DeviceSession.h"
#include "FeedbackWindow.h"
#include "InterfaceStyle.h"
#include "Localization.h"
#include "AboutWindow.h"
#include "AddToAlbumDialog.h"
#include "CategoryNameButton.h"
#include "OverviewBackground.h"
#include "AlbumsView.h"
#include "PictureEditFlows.h"
#include "AlbumCard.h"
#include "AlbumCardTile.h"
#include "FramedPanel.h"
#include "CategoryView.h"
#include "DeviceOverview.h"
#include "PhotoBrowser.h"
#include "PreviewCanvas.h"
#include "PreviewWindow.h"
#include "MainWindow.h"
#include "NoDeviceView.h"
#include "StartView.h"
#include "CategoryPictureButton.h"
#include "UpdateWindow.h"
#include "CameraRollDeletionWindow.h"
#include "ImportPicker.h"
#include "ExportOptionsDialog.h"
#include "ImportOptionsDialog.h"
#include "AlbumNameDialog.h"
#include "PictureGrid.h"
#include "PictureButton.h"
#include "PictureListTable.h"
#include "DeviceRegistry.h"
#include "CategoryMenuEntry.h"
#include "TransferProgressWindow.h"
#include "DiagnosticsDialog.h"
#include "DiagnosticsWaitWindow.h"
#include "TiledBackground.h"
#include "TransferResultWindow.h"
#include "TransferResultDetailWindow.h"
#include "StretchedPicture.h"
#include "EditWaitWindow.h"
#include "RefreshWaitWindow.h"
#include "OperationEvents.h"
#include "PhotoCategory.h"
#include "PhotoListModel.h"
#include "PaletteFollower.h"
#include "PickerRecordModel.h"
#include "ReleaseFamily.h"
#include "ThumbnailLoader.h"
#include "TransferResultList.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QMessageBox>
#include <QSemaphore>
#include <QVBoxLayout>

#include <cstdio>


namespace {

// Set by run() before the first scene and cleared at its end. Every shoot() goes through it, so
// the free helper functions need no GalleryScenes pointer.
GalleryScenes::Presenter g_present;
// The main window's size; the overview alone gets the part of it between
// the menu and the status bar.
QSize g_windowSize = GalleryScenes::defaultWindowSize();
// Takes 60 pixels of height off the window for the menu and status bar; a 1000x680 window, for
// example, gives a 1000x620 overview.
QSize overviewSize() { return g_windowSize - QSize(0, 60); }

// Pumps the event loop in 10 ms slices until done() holds or `ms` milliseconds pass, then checks
// done() once more so that a condition met in the last slice still counts. Most callers ignore the
// result and carry on with whatever state has been reached.
template <typename Pred> bool spin(Pred done, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Pumps events for a fixed time with no condition, so that pending layouts, paints and queued
// signals are applied before a picture is taken.
void settle(int ms = 60)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// A presenter may close or delete the widget it is given, so callers that hold QPointers check
// them again after each call.
void shoot(QWidget *w, const QString &name)
{
    if (!w->isVisible())
        w->show();
    settle();
    g_present(w, name);
}

// A synthetic enter event at (2,2) makes the widget draw its hover look without a real pointer.
void hover(QWidget *w)
{
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(w, &enter);
}

// A sheet around `content`, on the ground of a list (white on a light
// theme) unless told.
QWidget *page(QWidget *content, const PaletteFollower::Derivation &background =
                                    [](const QPalette &p) { return p.color(QPalette::Base); })
{
    auto *frame = new QWidget;
    PaletteFollower::follow(frame, QPalette::Window, background);
    // Without auto-fill the followed Window colour would not be painted behind the content.
    frame->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(content);
    return frame;
}

// A null PhotoList counts as zero instead of being dereferenced.
int countOf(const PhotoList &list)
{
    return list ? int(list->size()) : 0;
}

// ---- sheets --------------------------------------------------------------

void shootArtwork()
{
    auto *sheet = new QWidget;
    auto *grid = new QGridLayout(sheet);
    grid->setSpacing(10);
    QStringList names;
    // Walks the :/images resource folder. completeBaseName drops only the last suffix, so two
    // resources that differ only in extension appear as two identical names.
    QDirIterator it(QStringLiteral(":/images"));
    while (it.hasNext())
        names << QFileInfo(it.next()).completeBaseName();
    names.sort();
    const int columns = 8;
    for (int i = 0; i < names.size(); ++i) {
        auto *cell = new QWidget;
        auto *v = new QVBoxLayout(cell);
        v->setContentsMargins(2, 2, 2, 2);
        auto *picture = new QLabel;
        QSize size = Artwork::naturalSize(names[i]);
        // Only pictures larger than 150x130 are shrunk, and their proportions are kept: a 300x130
        // picture becomes 150x65, while a 40x40 one stays at its natural size.
        if (size.width() > 150 || size.height() > 130)
            size.scale(150, 130, Qt::KeepAspectRatio);
        // Rendered at the sheet's device pixel ratio so that the picture stays sharp on
        // high-density screens.
        picture->setPixmap(Artwork::pixmap(names[i], size, sheet->devicePixelRatioF()));
        picture->setAlignment(Qt::AlignCenter);
        picture->setMinimumHeight(60);
        auto *label = new QLabel(names[i]);
        label->setAlignment(Qt::AlignCenter);
        QFont f = label->font();
        f.setPointSizeF(7.5);
        label->setFont(f);
        v->addWidget(picture, 1);
        v->addWidget(label);
        // Row and column come from the index: with 8 columns, index 10 goes to row 1, column 2.
        grid->addWidget(cell, i / columns, i % columns);
    }
    QWidget *framed = page(sheet);
    shoot(framed, QStringLiteral("artwork"));
    // The frame owns the sheet and every cell through their layouts, so this one delete frees them
    // all.
    delete framed;
}

void shootButtons()
{
    auto *panel = new QWidget;
    auto *rows = new QVBoxLayout(panel);
    // functions and titles are parallel arrays: entry i of one goes with entry i of the other. The
    // inner loop's bound of 9 relies on both arrays having that length.
    const char *functions[] = {"refresh", "import", "export", "delete", "new", "rename", "add", "view-big", "view-list"};
    const char *titles[] = {"Refresh", "Import", "Export", "Delete", "New Album", "Rename", "Add to Album", "Thumbnails",
                            "List"};
    // One row per look, in the caption order: 0 normal, 1 hover, 2 pressed, 3 disabled.
    for (int look = 0; look < 4; ++look) {
        auto *row = new QHBoxLayout;
        auto *caption = new QLabel(QStringList{"normal", "hover", "pressed", "disabled"}[look]);
        caption->setFixedWidth(70);
        row->addWidget(caption);
        for (int i = 0; i < 9; ++i) {
            auto *b = new PictureButton(ButtonPictures::function(QString::fromLatin1(functions[i])),
                                         QString::fromLatin1(titles[i]));
            if (look == 1)
                hover(b);
            // setDown draws the pressed look without a click, so no click signal is emitted.
            if (look == 2)
                b->setDown(true);
            if (look == 3)
                b->setEnabled(false);
            row->addWidget(b);
        }
        row->addStretch();
        rows->addLayout(row);
    }
    // A last row of buttons from the other ButtonPictures factories, shown in their normal look
    // only.
    auto *other = new QHBoxLayout;
    other->addWidget(new PictureButton(ButtonPictures::back(QStringLiteral("back"))));
    other->addWidget(new PictureButton(ButtonPictures::move(QStringLiteral("left-botton"))));
    other->addWidget(new PictureButton(ButtonPictures::move(QStringLiteral("right-botton"))));
    other->addWidget(new PictureButton(ButtonPictures::browse(), QStringLiteral("Choose…")));
    for (const char *p : {"zoom", "narrow", "one", "optimal", "left-whirl", "right-whirl", "pre", "next", "play"})
        other->addWidget(new PictureButton(ButtonPictures::function(QString::fromLatin1(p))));
    other->addStretch();
    rows->addLayout(other);
    QWidget *framed = page(panel);
    shoot(framed, QStringLiteral("buttons"));
    delete framed;
}

void shootMenu(const DeviceLists &lists)
{
    auto *menu = new QWidget;
    menu->setFixedWidth(154);
    auto *column = new QVBoxLayout(menu);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The first four counts come from the demo device's lists; the My Albums count is the number
    // of album records.
    const std::pair<PhotoCategory, int> entries[] = {
        {PhotoCategory::CameraRoll, countOf(lists.cameraRoll)},
        {PhotoCategory::PhotoLibrary, countOf(lists.photoLibrary)},
        {PhotoCategory::PhotoStream, countOf(lists.photoStream)},
        {PhotoCategory::MyAlbums, countOf(lists.albums)},
    };
    for (const auto &[category, count] : entries) {
        auto *entry = new CategoryMenuEntry(category, PhotoCategories::displayName(category), count);
        // Only the Photo Library entry is marked as hovered, so the same picture shows both the
        // normal and the hover look.
        entry->setIsHover(category == PhotoCategory::PhotoLibrary);
        column->addWidget(entry);
    }
    // An empty Photo Stream, for its disabled look.
    column->addWidget(new CategoryMenuEntry(PhotoCategory::PhotoStream,
                                        PhotoCategories::displayName(PhotoCategory::PhotoStream), 0));
    // This sheet takes the side colour instead of the list ground that page() uses by default.
    QWidget *framed = page(menu, &InterfaceStyle::sideColour);
    shoot(framed, QStringLiteral("category-menu"));
    delete framed;
}

// A generated device, attached and loaded through a session of its own,
// shown in the device overview the size the main window gives it.
void shootOverviewOf(DeviceBackends &backends, DeviceOptions options, const QString &folder, const QString &name)
{
    QString error;
    // If the folder cannot be written, only this scene is skipped, with a message; the run goes
    // on.
    if (!DeviceGenerator::write(options, folder, &error)) {
        std::fprintf(stderr, "could not make the %s device: %s\n", qPrintable(name), qPrintable(error));
        return;
    }
    auto device = backends.attach(folder);
    // The record appears only once the registry has handled the arrival, so it is polled by serial
    // number for up to 20 s.
    if (!device || !spin([&] { return DeviceRegistry::singleton().hasRecord(options.serialNumber); })) {
        std::fprintf(stderr, "the %s device did not arrive\n", qPrintable(name));
        return;
    }
    {
        // The inner block makes sure the session and the overview are destroyed before the device
        // is detached below.
        DeviceSession session(DeviceRegistry::singleton().recordForKey(options.serialNumber));
        bool done = false;
        // A failed load also ends the wait, and its overview is still pictured.
        QObject::connect(&session, &DeviceSession::loaded, [&] { done = true; });
        QObject::connect(&session, &DeviceSession::failed, [&] { done = true; });
        session.load();
        // Up to 60 s for the load; whether it timed out is not checked.
        spin([&] { return done; }, 60000);
        DeviceOverview overview(&session);
        overview.setExportAvailable(true); // as the main window offers it
        overview.resize(overviewSize());
        overview.show();
        settle();
        // The wait for the thumbnail queue comes after show() and settle(), so it also covers
        // whatever the shown overview has asked for.
        if (ThumbnailLoader *loader = session.thumbnails())
            spin([&] { return loader->pendingCount() == 0; });
        shoot(&overview, name);
    }
    backends.detach(device);
    // Up to 5 s for the record to leave the registry, so that the next overview starts without
    // this device registered.
    spin([&] { return !DeviceRegistry::singleton().hasRecord(options.serialNumber); }, 5000);
}

void shootOverviews(DeviceBackends &backends, const QString &home)
{
    // The two devices need distinct serial numbers because each wait looks for its own. `30LL <<
    // 30` is 30 GiB, since the shift multiplies by 2^30.
    DeviceOptions empty;
    empty.serialNumber = QStringLiteral("GALLERYEMPTY");
    empty.deviceName = QStringLiteral("Empty iPod touch");
    empty.productType = QStringLiteral("iPod5,1");
    empty.cameraRoll = empty.library = empty.stream = empty.albums = 0;
    empty.freeBytes = 30LL << 30;
    empty.totalBytes = 32LL << 30;
    shootOverviewOf(backends, empty, home + QStringLiteral("/empty-device"), QStringLiteral("overview-empty-device"));
    // A device with pictures in two categories and 0 bytes free out of 16 GiB.
    DeviceOptions full;
    full.serialNumber = QStringLiteral("GALLERYFULL");
    full.deviceName = QStringLiteral("Full iPad");
    full.productType = QStringLiteral("iPad4,1");
    full.cameraRoll = 20;
    full.library = 9;
    full.stream = 0;
    full.freeBytes = 0;
    full.totalBytes = 16LL << 30;
    shootOverviewOf(backends, full, home + QStringLiteral("/full-device"), QStringLiteral("overview-full-device"));
}

void shootGrid(const DeviceLists &lists, ThumbnailLoader *loader)
{
    PhotoListModel model;
    model.setThumbnailLoader(loader);
    // The Camera Roll list goes to a model that asks the shared loader for its thumbnails.
    model.setList(lists.cameraRoll);
    PictureGrid grid;
    grid.setWhich(PhotoCategories::mark(PhotoCategory::CameraRoll));
    grid.setPhotoModel(&model);
    grid.resize(846, 502);
    grid.show();
    // Painted once before the wait on the loader, so the first paint has already happened when the
    // queue is drained.
    grid.viewport()->repaint();
    spin([&] { return loader->pendingCount() == 0; });
    // Rows 1, 4 and 8 are selected, with gaps, so that selected and unselected cells sit side by
    // side. A row past the end gives an invalid index, which selects nothing.
    for (int row : {1, 4, 8})
        grid.selectionModel()->select(model.index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    shoot(&grid, QStringLiteral("picture-grid"));
}

void shootList(const DeviceLists &lists, ThumbnailLoader *loader)
{
    PhotoListModel model;
    model.setThumbnailLoader(loader);
    model.setList(lists.photoLibrary);
    PictureListTable table;
    table.setPhotoModel(&model);
    table.resize(846, 420);
    table.show();
    table.viewport()->repaint();
    spin([&] { return loader->pendingCount() == 0; });
    // A second repaint after the wait draws the thumbnails that arrived in between.
    table.viewport()->repaint();
    for (int row : {0, 2})
        table.selectionModel()->select(model.index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    shoot(&table, QStringLiteral("picture-list"));
    // The same table with every row selected, for a second picture.
    table.selectAll();
    shoot(&table, QStringLiteral("picture-list-all"));
}

// An operation that announces what the scene makes it say.
struct SceneOperation {
    // The FeedbackOperation made by operation() only points at this object. Each scene block
    // therefore declares the SceneOperation before the window, so the operation is destroyed last.
    OperationEvents events;
    FeedbackOperation operation() const
    {
        FeedbackOperation f;
        f.events = &events;
        return f;
    }
};

void shootFeedback()
{
    FeedbackWindow::setClosePause(60000); // keep finished windows on screen for their picture
    {
        SceneOperation op;
        TransferProgressWindow progress(op.operation(), 5, 3);
        progress.show();
        settle();
        // The events are emitted by hand, as a running operation would emit them, to put the
        // window into the state that is pictured.
        emit op.events.itemStarted(7, 24, QStringLiteral("IMG_0042.JPG"));
        emit op.events.progressChanged(37.5);
        // A short settle lets the window's slots run before the picture.
        settle(30);
        shoot(&progress, QStringLiteral("progress-window"));
        progress.close(); // asks for confirmation
        settle();
        // Present only if closing the window raised a confirmation; otherwise that picture is
        // skipped.
        if (QMessageBox *box = progress.cancelConfirmation())
            shoot(box, QStringLiteral("progress-cancel-confirmation"));
    }
    {
        SceneOperation op;
        TransferProgressWindow progress(op.operation(), 4, 5);
        progress.show();
        settle();
        emit op.events.progressChanged(62.0);
        // The failure is given a message key here; the camera-roll scene below passes already
        // translated text instead.
        emit op.events.failed(QStringLiteral("MSG_SystemError_Unknown_Error"));
        settle(30);
        shoot(&progress, QStringLiteral("progress-window-failed"));
    }
    {
        SceneOperation op;
        EditWaitWindow wait{op.operation()};
        wait.show();
        settle();
        emit op.events.statusChanged(QStringLiteral("MSG_COM_Sync_SendMessage"));
        settle(30);
        shoot(&wait, QStringLiteral("wait-edit"));
    }
    {
        SceneOperation op;
        CameraRollDeletionWindow wait{op.operation()};
        wait.show();
        settle();
        emit op.events.statusChanged(QStringLiteral("MSG_COM_Deleting"));
        settle(30);
        shoot(&wait, QStringLiteral("wait-camera-roll"));
        // The same wait window, shown a second time after the failure.
        emit op.events.failed(Localization::text("MSG_COM_Wait_TimedOut"));
        settle(30);
        shoot(&wait, QStringLiteral("wait-camera-roll-timed-out"));
    }
    {
        SceneOperation op;
        RefreshWaitWindow wait{op.operation()};
        wait.show();
        settle();
        emit op.events.statusChanged(QStringLiteral("MSG_COM_Load"));
        settle(30);
        shoot(&wait, QStringLiteral("wait-refresh"));
    }
    const QString ok = QStringLiteral("Transferred");
    const QString cancelled = QStringLiteral("Cancelled before it was copied");
    {
        // Two lists of (name, status) pairs: all three go in the first, and the second is empty.
        TransferResultList result({{"IMG_0001.JPG", ok}, {"IMG_0002.JPG", ok}, {"IMG_0003.JPG", ok}}, {});
        TransferResultWindow window(result);
        shoot(&window, QStringLiteral("result-all-succeeded"));
    }
    {
        TransferResultList result({{"IMG_0001.JPG", ok}, {"IMG_0002.JPG", ok}}, {{"IMG_0003.JPG", cancelled}});
        TransferResultWindow window(result);
        shoot(&window, QStringLiteral("result-some-skipped"));
        // Opens the detail window the way following the link with target "succeed" would.
        window.openLink(QUrl(QStringLiteral("succeed")));
        settle();
        // Pictured only if the link actually opened a detail window.
        if (window.detailWindow())
            shoot(window.detailWindow(), QStringLiteral("result-detail"));
    }
    {
        // Default-constructed, with both lists empty.
        TransferResultList result;
        TransferResultWindow window(result);
        shoot(&window, QStringLiteral("result-empty"));
    }
}

// The update window in each state, the about window and the diagnostics
// dialog and its wait window.
void shootSoftwareWindows(const QString &scratch)
{
    {
        UpdateWindow window;
        shoot(&window, QStringLiteral("update-waiting"));
        // Each status code is followed by a picture of the state it sets: 0, then -1 here with no
        // update info, and 1 with an UpdateInfo in the next block.
        window.UpdaterStatus(0, nullptr);
        shoot(&window, QStringLiteral("update-up-to-date"));
        window.UpdaterStatus(-1, nullptr);
        shoot(&window, QStringLiteral("update-failed"));
    }
    {
        auto info = std::make_shared<UpdateInfo>();
        info->softwareVersion = QStringLiteral("1.2.0");
        info->releaseDateTime = QDateTime(QDate(2015, 5, 2), QTime(0, 0));
        // Four notes in "en", the language set just below; the fourth note's text says it is not
        // shown.
        info->updateLogArray = {{"en", "", true, "Imports keep the pictures' dates."},
                                {"en", "", true, "Albums with long names are shown in full."},
                                {"en", "", true, "Exports of many pictures are faster."},
                                {"en", "", true, "A fourth note that is not shown."}};
        UpdateWindow window(info);
        window.setLanguage(QStringLiteral("en"));
        window.UpdaterStatus(1, info);
        shoot(&window, QStringLiteral("update-new-version"));
    }
    {
        AboutWindow window;
        shoot(&window, QStringLiteral("about-window"));
    }
    {
        // Creates the parent folders first. A file that cannot be opened is skipped without a
        // message.
        auto write = [](const QString &path, const QByteArray &bytes) {
            QDir().mkpath(QFileInfo(path).path());
            QFile f(path);
            if (f.open(QIODevice::WriteOnly))
                f.write(bytes);
        };
        const QString work = scratch + QStringLiteral("/diagnostics/Session/DEMO");
        // Filler files of known sizes: 3 MiB, 20 KiB, 900 bytes and 180 KiB.
        write(work + QStringLiteral("/Photos.sqlite"), QByteArray(3 * 1024 * 1024, 'x'));
        write(work + QStringLiteral("/PhotoLibrary.plist"), QByteArray(20 * 1024, 'x'));
        write(scratch + QStringLiteral("/diagnostics/NVXSoftware-Info.plist"), QByteArray(900, 'x'));
        write(scratch + QStringLiteral("/diagnostics/LogsFolder/Snapvale.log"), QByteArray(180 * 1024, 'x'));
        DiagnosticsPackage::Options options;
        options.settingsFile = scratch + QStringLiteral("/diagnostics/NVXSoftware-Info.plist");
        options.logsFolder = scratch + QStringLiteral("/diagnostics/LogsFolder");
        options.devices = {{"iPhone", "F2LMN0Q1GH12", "", "iPhone", "8.3", false, false, work}};
        // The destination shown in the dialog's pictures; the packing below uses a destination in
        // the scratch folder instead.
        options.destinationFolder = QDir::homePath() + QStringLiteral("/Documents/NorvixSendLogs");
        DiagnosticsDialog dialog(options);
        shoot(&dialog, QStringLiteral("diagnostics-dialog"));
        // Ticking the database box gives the second dialog picture.
        dialog.databaseCheckBox()->setChecked(true);
        shoot(&dialog, QStringLiteral("diagnostics-dialog-database"));
        // The wait window while packing (held until its picture is taken).
        auto release = std::make_shared<QSemaphore>();
        options.destinationFolder = scratch + QStringLiteral("/diagnostics/Documents");
        options.scratchRoot = scratch + QStringLiteral("/diagnostics/tmp");
        // The semaphore starts at zero, so opening the archive blocks until release() below. That
        // keeps the wait window in its packing state for the first picture. A file that fails to
        // open is returned as null.
        options.openArchive = [release](const QString &path) -> std::unique_ptr<QIODevice> {
            release->acquire();
            auto file = std::make_unique<QFile>(path);
            return file->open(QIODevice::WriteOnly) ? std::move(file) : nullptr;
        };
        // A long close pause keeps the finished wait window on screen for the "packed" picture.
        FeedbackWindow::setClosePause(60000);
        DiagnosticsWaitWindow wait(options);
        shoot(&wait, QStringLiteral("diagnostics-packing"));
        // Lets the held archive open, then waits up to 10 s for the packing to end before the
        // finished picture.
        release->release();
        spin([&] { return wait.hasEnded(); }, 10000);
        shoot(&wait, QStringLiteral("diagnostics-packed"));
    }
}

void shootStartWindow()
{
    StartView start;
    start.setAttribute(Qt::WA_TranslucentBackground);
    start.setStatus(Localization::text("MSG_Product_Start_Load_Connected_Device"));
    shoot(&start, QStringLiteral("start-window"));
}

void shootNoDeviceView()
{
    MainWindow window;
    // The main window is sized from the global that run() sets.
    window.resize(g_windowSize);
    shoot(&window, QStringLiteral("main-no-device"));
    // The no-device view's text is replaced with a service problem, and the same window is shot
    // again.
    window.noConnectView()->setServiceProblem(
        QStringLiteral("The USB device service (usbmuxd) is not running: real devices cannot be seen. "
                       "Start it with \"sudo systemctl start usbmuxd\"."));
    shoot(&window, QStringLiteral("main-no-device-service-problem"));
    // The Help menu with the update, diagnostics and about entries.
    const QList<QAction *> menus = window.menuBar()->actions();
    if (!menus.isEmpty())
        if (QMenu *help = menus.last()->menu()) {
            // Popped up at the window's top-left corner, mapped to global coordinates.
            help->popup(window.mapToGlobal(QPoint(0, 0)));
            shoot(help, QStringLiteral("main-help-menu"));
            help->close();
        }
}

// The main window takes the demo device the way the program does: its
// overview (also with the pointer over a category, and on the strip's
// second page), then the browser on each category as grid and as list.
void shootBrowser()
{
    MainWindow window;
    window.resize(g_windowSize);
    window.show();
    // The window takes the demo device that run() left attached. The overview appearing within 60
    // s is the sign that loading reached it.
    window.startTakingDevices();
    if (!spin([&] { return window.overview() != nullptr; }, 60000)) {
        std::fprintf(stderr, "the overview did not open\n");
        return;
    }
    DeviceOverview *overview = window.overview();
    settle();
    if (ThumbnailLoader *loader = window.session()->thumbnails())
        spin([&] { return loader->pendingCount() == 0; });
    shoot(&window, QStringLiteral("main-overview"));
    // The hover is faked through the OverviewBackground two parents above the button, which relays
    // pointer positions. The button's centre is mapped into that widget's coordinates. If the
    // grandparent is some other type, the cast gives null and the hover pictures are skipped.
    if (CategoryPictureButton *button = overview->pictureButton(PhotoCategory::PhotoLibrary)) {
        auto *relay = qobject_cast<OverviewBackground *>(button->parentWidget()->parentWidget());
        if (relay) {
            relay->relayPointer(button->mapTo(relay, button->rect().center()));
            spin([&] { return !button->isAnimating(); }, 2000);
            shoot(&window, QStringLiteral("main-overview-hover"));
            // (-1,-1) takes the relayed pointer off every button. The wait lets the hover
            // animation run back out before the next picture.
            relay->relayPointer(QPoint(-1, -1));
            spin([&] { return !button->isAnimating(); }, 2000);
        }
    }
    // Moves the category strip to its second page; newly shown thumbnails are waited for before
    // the picture.
    overview->rightMove();
    if (ThumbnailLoader *loader = window.session()->thumbnails())
        spin([&] { return loader->pendingCount() == 0; });
    shoot(&window, QStringLiteral("main-overview-page-2"));
    // Opening the Camera Roll creates the browser; after that the same browser switches between
    // categories.
    if (!window.displayPhotoView(PhotoCategory::CameraRoll) ||
        !spin([&] { return window.browser() && window.browser()->currentView(); }, 60000)) {
        std::fprintf(stderr, "the browser did not open\n");
        return;
    }
    PhotoBrowser *browser = window.browser();
    const std::pair<PhotoCategory, const char *> categories[] = {{PhotoCategory::CameraRoll, "camera-roll"},
                                                                 {PhotoCategory::PhotoLibrary, "photo-library"},
                                                                 {PhotoCategory::PhotoStream, "photo-stream"}};
    for (const auto &[category, name] : categories) {
        // A category the browser refuses to enter is skipped, with no pictures.
        if (!browser->enterCategory(category))
            continue;
        CategoryView *view = browser->currentView();
        view->displayView();
        // Rows 0 and 3 are selected only if they exist, since the check is against the list's
        // size.
        for (int row : {0, 3})
            if (row < view->list()->size())
                view->gridView()->selectionModel()->select(view->gridView()->model()->index(row, 0),
                                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        settle();
        if (ThumbnailLoader *loader = window.session()->thumbnails())
            spin([&] { return loader->pendingCount() == 0; });
        shoot(&window, QStringLiteral("browser-%1-grid").arg(QString::fromLatin1(name)));
        // The same category in list form, with the thumbnail wait repeated because the list asks
        // for its own.
        view->displayListView();
        settle();
        if (ThumbnailLoader *loader = window.session()->thumbnails())
            spin([&] { return loader->pendingCount() == 0; });
        shoot(&window, QStringLiteral("browser-%1-list").arg(QString::fromLatin1(name)));
    }
    if (browser->enterCategory(PhotoCategory::MyAlbums)) {
        AlbumsView *albums = browser->albumsView();
        settle();
        if (ThumbnailLoader *loader = window.session()->thumbnails())
            spin([&] { return loader->pendingCount() == 0; });
        settle();
        shoot(&window, QStringLiteral("browser-albums"));
        // A selected card and one under the pointer.
        if (albums->cards().size() > 1) {
            // The first card is selected and the second gets a synthetic enter. A matching leave
            // and an empty selection afterwards restore both cards before the single-album
            // picture.
            albums->selectKeys({albums->cards().at(0)->albumZpk()});
            QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
            QCoreApplication::sendEvent(albums->cards().at(1)->albumView(), &enter);
            settle();
            shoot(&window, QStringLiteral("browser-albums-selected-hover"));
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(albums->cards().at(1)->albumView(), &leave);
            albums->selectKeys({});
        }
        // Opens the first card's album, if there is a card.
        if (!albums->cards().isEmpty() && browser->openSingleAlbum(albums->cards().first()->albumZpk())) {
            settle();
            if (ThumbnailLoader *loader = window.session()->thumbnails())
                spin([&] { return loader->pendingCount() == 0; });
            shoot(&window, QStringLiteral("browser-single-album-grid"));
        }
    }
    // Each question and alert of the edits, as the default dialogs ask it.
    if (PictureEditFlows *flows = window.flows()) {
        // Shoots and closes every visible message box under the window. QPointer guards against a
        // presenter deleting a box, and the visibility check skips a box that is already closed.
        auto shootBox = [&](const QString &name) {
            settle();
            const QList<QMessageBox *> boxes = window.findChildren<QMessageBox *>();
            for (const QPointer<QMessageBox> box : boxes) {
                if (!box || !box->isVisible())
                    continue;
                shoot(box, name);
                if (box)
                    box->close();
                settle();
            }
        };
        const DeviceLists &lists = browser->lists();
        // Copied into a QList so that mid() can take the first one or three pictures.
        QList<PhotoRecordPtr> library(lists.photoLibrary->cbegin(), lists.photoLibrary->cend());
        PhotoRecordPtr synced;
        // Only the first synced album found is kept.
        for (const PhotoRecordPtr &a : std::as_const(*lists.albums))
            if (a->isSyncedAlbum() && !synced)
                synced = a;
        // More than two pictures are needed so that both the one-picture and the three-picture
        // questions can be raised.
        if (library.size() > 2) {
            // A null album asks about deleting from the library itself. Each call raises a box
            // that shootBox pictures and closes before the next call.
            flows->deletePictures(nullptr, library.mid(0, 1));
            shootBox(QStringLiteral("confirm-delete-library-picture"));
            flows->deletePictures(nullptr, library.mid(0, 3));
            shootBox(QStringLiteral("confirm-delete-library-pictures"));
        }
        if (synced) {
            const PhotoList members = browser->albumPhotos(synced->albumZpk);
            QList<PhotoRecordPtr> inAlbum(members->cbegin(), members->cend());
            if (!inAlbum.isEmpty()) {
                // The same questions, asked about the synced album's own pictures.
                flows->deletePictures(synced, inAlbum.mid(0, 1));
                shootBox(QStringLiteral("confirm-delete-album-picture"));
                flows->deletePictures(synced, inAlbum);
                shootBox(QStringLiteral("confirm-delete-album-pictures"));
            }
            flows->deleteAlbums({synced->albumZpk});
            shootBox(QStringLiteral("confirm-delete-album"));
            QList<int> all;
            for (const PhotoRecordPtr &a : std::as_const(*lists.albums))
                if (a->isSyncedAlbum())
                    all << a->albumZpk;
            // The many-album question is raised only when there are at least two synced albums.
            if (all.size() > 1) {
                flows->deleteAlbums(all);
                shootBox(QStringLiteral("confirm-delete-albums"));
            }
            // An empty key list, for the rename alert.
            flows->renameAlbum({});
            shootBox(QStringLiteral("alert-rename-one-album"));
            // With PhotoLibrary::kVideosKey, for the alert that the scene's name gives.
            flows->deleteAlbums({PhotoLibrary::kVideosKey});
            shootBox(QStringLiteral("alert-delete-not-from-computer"));
        }
    }
    // My Albums without albums.
    {
        // A standalone view with no parent, given empty lists.
        AlbumsView empty(nullptr);
        empty.resize(845, 600);
        empty.setLists(makePhotoList(), {}, makePhotoList());
        empty.show();
        settle();
        shoot(&empty, QStringLiteral("albums-empty"));
    }
    // The preview window over the Camera Roll, opened the way a double
    // click opens it: fitted, zoomed in, and turned a quarter right.
    if (browser->enterCategory(PhotoCategory::CameraRoll) && browser->currentView()->list()->size() > 4) {
        CategoryView *view = browser->currentView();
        // The fifth picture (index 4), which the size check above guarantees exists. The preview
        // may delete itself, so every use below checks the QPointer again.
        QPointer<PreviewWindow> preview = browser->openPreview(view->list()->at(4), view->list());
        if (!preview) {
            std::fprintf(stderr, "the preview did not open\n");
            return;
        }
        preview->resize(900, 720);
        // Ends when loading finishes or the window is gone, whichever comes first, within 60 s.
        spin([&] { return !preview || !preview->isLoading(); }, 60000);
        if (ThumbnailLoader *loader = window.session()->thumbnails())
            spin([&] { return loader->pendingCount() == 0; });
        // A presenter may have closed it (the window deletes itself).
        if (preview)
            shoot(preview, QStringLiteral("preview-fit"));
        if (preview) {
            // Six zoom-in steps from the fitted view.
            for (int i = 0; i < 6; ++i)
                preview->pictureView()->zoomIn();
            shoot(preview, QStringLiteral("preview-zoomed"));
        }
        if (preview) {
            // Fitted again first, so the turned picture starts from the fitted view and not the
            // zoomed one.
            preview->pictureView()->fit();
            preview->pictureView()->turnRight();
            shoot(preview, QStringLiteral("preview-turned"));
        }
        if (preview)
            preview->close();
        settle();
    }
}

// The choice dialogs, each opened the way its caller opens it.
void shootDialogs(const DeviceLists &lists, const QString &home)
{
    // Every dialog is a child of this widget, so any dialog still open is destroyed with it when
    // the function returns.
    QWidget owner;
    owner.resize(900, 700);
    {
        // The dialogs delete themselves when closed, which a presenter may do.
        QPointer<ImportOptionsDialog> dialog = new ImportOptionsDialog(&owner);
        dialog->open();
        shoot(dialog, QStringLiteral("dialog-import-options"));
        if (dialog) {
            // Clicking the folder box gives the dialog's second state for its picture.
            dialog->folderBox()->click();
            shoot(dialog, QStringLiteral("dialog-import-options-folder"));
        }
        if (dialog)
            dialog->close();
    }
    {
        // A few generated pictures of different shapes to pick from.
        const QString folder = home + QStringLiteral("/Pictures to import");
        // Trip is created here because two of the names put their picture in it, and QImage::save
        // does not create folders.
        QDir().mkpath(folder + QStringLiteral("/Trip"));
        const struct {
            const char *name;
            QSize size;
            QColor from, to;
        } pictures[] = {{"Beach.jpg", {1600, 1200}, QColor(255, 196, 120), QColor(40, 120, 200)},
                        {"Trip/Mountains with a rather long name.JPG", {1200, 1800}, QColor(230, 240, 255), QColor(60, 90, 60)},
                        {"Trip/Panorama.png", {3000, 800}, QColor(250, 120, 90), QColor(40, 20, 90)},
                        {"Leaves.jpeg", {800, 800}, QColor(200, 230, 120), QColor(20, 90, 40)}};
        // Each picture is a diagonal gradient with a translucent white ellipse whose radii are a
        // sixth of each side. For the 3000x800 panorama that is 500 by 133 pixels, with integer
        // division.
        for (const auto &p : pictures) {
            QImage image(p.size, QImage::Format_RGB32);
            QPainter painter(&image);
            QLinearGradient gradient(0, 0, p.size.width(), p.size.height());
            gradient.setColorAt(0, p.from);
            gradient.setColorAt(1, p.to);
            painter.fillRect(image.rect(), gradient);
            painter.setBrush(QColor(255, 255, 255, 120));
            painter.setPen(Qt::NoPen);
            painter.drawEllipse(image.rect().center(), p.size.width() / 6, p.size.height() / 6);
            painter.end();
            // The file format follows each name's suffix.
            image.save(folder + u'/' + QString::fromUtf8(p.name));
        }
        QPointer<ImportPicker> picker = ImportPicker::forFolder(folder, &owner);
        picker->open();
        // Waits up to 20 s for the picker to finish loading its pictures, or to be gone.
        spin([&] { return !picker || !picker->isLoading(); });
        if (picker)
            shoot(picker, QStringLiteral("dialog-import-picker"));
        if (picker) {
            // Row 1 is unticked through the model's check-state role, as a click on its box would
            // do.
            picker->recordModel()->setData(picker->recordModel()->index(1, 0), Qt::Unchecked, Qt::CheckStateRole);
            shoot(picker, QStringLiteral("dialog-import-picker-one-unticked"));
        }
        if (picker)
            picker->close();
    }
    {
        const QString folder = home + QStringLiteral("/Exports/From the phone");
        QDir().mkpath(folder);
        QPointer<ExportOptionsDialog> dialog = new ExportOptionsDialog(
            countOf(lists.photoLibrary), countOf(lists.photoStream), countOf(lists.cameraRoll), &owner);
        dialog->setOutputPath(folder);
        dialog->carBox()->setChecked(true);
        dialog->open();
        shoot(dialog, QStringLiteral("dialog-export-options"));
        if (dialog)
            dialog->close();
    }
    {
        QPointer<AlbumNameDialog> dialog =
            new AlbumNameDialog(QStringLiteral("Summer holiday"), &owner);
        dialog->open();
        shoot(dialog, QStringLiteral("dialog-name"));
        if (dialog) {
            // A name with a slash is submitted with OK; the next picture is taken under the
            // "refused" name.
            dialog->nameField()->setText(QStringLiteral("a/b"));
            dialog->okButton()->click();
            shoot(dialog, QStringLiteral("dialog-name-refused"));
        }
        if (dialog)
            dialog->close();
    }
    {
        // Built for release 8.3, the same version as the demo device made in run().
        QPointer<AddToAlbumDialog> dialog =
            new AddToAlbumDialog(lists.albums, ReleaseFamily(QStringLiteral("8.3")), &owner);
        // A device with no album only produces a warning; the dialog is still pictured.
        if (!dialog->hasAlbums())
            std::fprintf(stderr, "the demo device has no album to add to\n");
        if (!dialog->albumBoxes().isEmpty())
            dialog->albumBoxes().first()->setChecked(true);
        dialog->open();
        shoot(dialog, QStringLiteral("dialog-add-to-album"));
        if (dialog) {
            dialog->okButton()->setFocus();
            dialog->close();
        }
    }
    settle();
}

} // namespace

GalleryScenes::GalleryScenes(const QString &scratch, Presenter presenter)
    : scratch_(scratch), presenter_(std::move(presenter))
{
}

int GalleryScenes::run()
{
    // Copied into the globals that the helpers read, and cleared again at the end.
    g_present = presenter_;
    g_windowSize = windowSize_;
    // The demo device, loaded the way the application loads it.
    const QString folder = scratch_ + "/demo-device";
    QString error;
    const DeviceOptions options = DeviceOptions::demo(QStringLiteral("8.3"));
    if (!DeviceGenerator::write(options, DeviceGenerator::describe(options), folder, &error)) {
        std::fprintf(stderr, "could not make the demo device: %s\n", qPrintable(error));
        return 1;
    }
    // Simulated devices only; what is attached is detached, and the device
    // calls left without a backend, when the scenes end.
    DeviceBackends backends;
    // Listening and the connection below are set up before the attach, so that the arrival is
    // caught.
    DeviceRegistry::singleton().startListen();
    QString key;
    QObject arrivals; // the context of the connection below
    QObject::connect(&DeviceRegistry::singleton(), &DeviceRegistry::deviceArrived, &arrivals,
                     [&](const QString &arrivedKey) { key = arrivedKey; });
    auto device = backends.attach(folder);
    spin([&] { return !key.isEmpty(); });
    // Disconnected at once, so that the devices attached later by the overview scenes do not
    // overwrite `key`.
    DeviceRegistry::singleton().disconnect(&arrivals);
    const DeviceRecordPtr record = key.isEmpty() ? nullptr : DeviceRegistry::singleton().recordForKey(key);
    if (!record) {
        std::fprintf(stderr, "the demo device did not arrive\n");
        return 1;
    }
    int status = 0;
    {
        // The session lives in this block so that it is destroyed before shootBrowser, whose main
        // window uses a session of its own.
        DeviceSession session(record);
        bool loaded = false;
        QString failure;
        QObject::connect(&session, &DeviceSession::loaded, [&] { loaded = true; });
        QObject::connect(&session, &DeviceSession::failed, [&](const QString &why) { failure = why; });
        session.load();
        spin([&] { return loaded || !failure.isEmpty(); }, 120000);
        if (!loaded) {
            std::fprintf(stderr, "the demo device could not be loaded: %s\n", qPrintable(failure));
            status = 1;
        } else {
            const DeviceLists lists = session.lists();
            ThumbnailLoader *loader = session.thumbnails();
            // Every record's thumbnail is requested up front, and the queue is drained for up to
            // 120 s before the first scene.
            for (const PhotoRecordPtr &p : lists.everyRecord())
                loader->request(p);
            spin([&] { return loader->pendingCount() == 0; }, 120000);

            // The scenes run in this order. shootOverviews attaches and detaches its own devices
            // while the demo device stays attached.
            shootArtwork();
            shootButtons();
            shootMenu(lists);
            shootOverviews(backends, scratch_);
            shootGrid(lists, loader);
            shootList(lists, loader);
            shootFeedback();
            shootSoftwareWindows(scratch_);
            shootStartWindow();
            shootNoDeviceView();
            shootDialogs(lists, scratch_);
        }
    }
    // The browser scene runs only if the demo device loaded.
    if (status == 0)
        shootBrowser();
    backends.detach(device);
    // Up to 5 s for every device to leave the registry before it is told that the application is
    // terminating.
    spin([] { return DeviceRegistry::singleton().getConnectedDeviceCount() == 0; }, 5000);
    DeviceRegistry::singleton().applicationWillTerminate();
    g_present = nullptr;
    return status;
}

QPalette GalleryScenes::darkPalette()
{
    // Set from three base colours (window, base and text) plus a grey for disabled text.
    QPalette p;
    const QColor window(45, 47, 50), base(32, 33, 36), text(232, 234, 237), disabled(128, 130, 134);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, disabled);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::red);
    // The shades derive from the window colour: lighter(150) multiplies its brightness by 1.5, and
    // darker(120) divides it by 1.2.
    p.setColor(QPalette::Light, window.lighter(150));
    p.setColor(QPalette::Midlight, window.lighter(125));
    p.setColor(QPalette::Mid, window.darker(120));
    p.setColor(QPalette::Dark, window.darker(150));
    p.setColor(QPalette::Shadow, Qt::black);
    p.setColor(QPalette::Link, QColor(96, 170, 255));
    p.setColor(QPalette::Highlight, QColor(42, 130, 218));
    p.setColor(QPalette::HighlightedText, Qt::white);
    // setColor without a group sets every group, so only these three text roles get a separate
    // disabled colour.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabled);
    return p;
}
