// The browser with the keyboard and the window's menus, with a simulated
// device: the Tab order through the Back button, the category menu, the
// function bar, the pictures and the status line; the arrows within the
// menu; the menu entries, their shortcuts, where they apply and that they
// act through the views' own buttons; the focus coming back after a
// refresh, an edit's question and wait window, and the preview; names for
// assistive tools; the tile size kept in the settings.

#include "DeviceEvents.h"
#include "DeviceGenerator.h"
#include "FeedbackWindow.h"
#include "FocusKeeper.h"
#include "CategoryView.h"
#include "DeviceOverview.h"
#include "PhotoBrowser.h"
#include "AlbumGrid.h"
#include "PictureGrid.h"
#include "PictureButton.h"
#include "DeviceRegistry.h"
#include "CategoryMenuEntry.h"
#include "MainWindow.h"
#include "AlbumsView.h"
#include "PreviewWindow.h"
#include "AlbumCard.h"
#include "ProductInfo.h"
#include "PictureGridLayout.h"
#include "PropertyList.h"
#include "SimulatedDeviceHub.h"
#include "SimulatedImageCapture.h"
#include "TempDir.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Command = MainWindow::Command;

// A main window showing the browser on the Camera Roll of an attached
// device (6 pictures, 4 in the library, no photo stream, 2 albums), its
// window active; the deletion question is answered yes at once and the
// export folder is asked of nobody.
struct KeyboardFixture {
    KeyboardFixture()
    {
        MobileDevice::setBackend(&SimulatedDeviceHub::instance());
        SimulatedImageCapture::install(); // the Camera Roll deletion
        DeviceRegistry::singleton().startListen();
        window.resize(1000, 680);
        window.setConfirmer([](QWidget *, const QString &, std::function<void()> yes) { yes(); });
        window.setFolderChooser([this](QWidget *, std::function<void(const QString &)>) { ++foldersAsked; });
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        window.startTakingDevices();
        DeviceOptions options;
        options.serialNumber = QStringLiteral("KEYBOARD");
        options.cameraRoll = 6;
        options.library = 4;
        options.stream = 0;
        options.albums = 2;
        folder = dir.path() + QStringLiteral("/device");
        QString error;
        EXPECT_TRUE(DeviceGenerator::write(options, folder, &error)) << error.toStdString();
        device = SimulatedDeviceHub::instance().attach(folder);
        EXPECT_TRUE(spinUntil([&] { return window.currentView() == MainWindow::View::Overview; }, 20000));
        EXPECT_TRUE(window.overview() && window.overview()->openCategory(PhotoCategory::CameraRoll));
        EXPECT_TRUE(spinUntil([&] { return browser() && browser()->currentView(); }, 20000));
    }
    ~KeyboardFixture()
    {
        detachAllSimulatedDevices();
        DeviceRegistry::singleton().applicationWillTerminate();
        MobileDevice::setBackend(nullptr);
    }
    PhotoBrowser *browser() const { return window.browser(); }
    CategoryView *view() const { return browser()->currentView(); }
    QWidget *focus() const { return QApplication::focusWidget(); }
    void press(int key, Qt::KeyboardModifiers mods = {})
    {
        QTest::keyClick(focus() ? focus() : static_cast<QWidget *>(&window), Qt::Key(key), mods);
    }
    // Whether the entry is on now (the window keeps the entries current:
    // asked again, the answer must not change).
    bool enabled(Command c)
    {
        const bool shown = window.command(c)->isEnabled();
        window.updateCommands();
        EXPECT_EQ(window.command(c)->isEnabled(), shown) << "entry " << int(c) << " was not kept current";
        return shown;
    }

    TempDir dir;
    QString folder;
    MainWindow window;
    std::shared_ptr<SimulatedDevice> device;
    int foldersAsked = 0;
};

} // namespace

TEST(BrowserKeyboard, TabGoesThroughBackMenuBarPicturesAndStatusAndTheArrowsMoveInTheMenu)
{
    FeedbackWindow::setClosePause(0);
    KeyboardFixture f;
    ASSERT_FALSE(::testing::Test::HasFailure());
    CategoryView *roll = f.view();
    // The browser opens with the focus on the pictures.
    ASSERT_TRUE(spinUntil([&] { return f.focus() == roll->gridView(); }));
    roll->selectAll(); // Delete and Export take the focus only when usable

    using A = CategoryView::Action;
    const QList<QWidget *> cycle{roll->sizeSlider(),
                                 f.browser()->backButton(),
                                 f.browser()->menuEntry(PhotoCategory::CameraRoll),
                                 roll->button(A::Refresh),
                                 roll->button(A::Delete),
                                 roll->button(A::Export),
                                 roll->modeButton(false),
                                 roll->gridView()};
    for (QWidget *expected : cycle) {
        f.press(Qt::Key_Tab);
        ASSERT_EQ(f.focus(), expected) << (f.focus() ? f.focus()->metaObject()->className() : "nothing")
                                       << " instead of " << expected->metaObject()->className();
    }
    // Shift+Tab goes the same way back.
    for (int i = int(cycle.size()) - 2; i >= 0; --i) {
        f.press(Qt::Key_Backtab, Qt::ShiftModifier);
        ASSERT_EQ(f.focus(), cycle.at(i)) << i;
    }

    // In the menu the arrows move (over the empty Photo Stream) and Enter
    // opens; the focus stays in the menu, and the entry shown is the stop.
    ASSERT_EQ(f.focus(), roll->sizeSlider());
    f.press(Qt::Key_Tab);
    f.press(Qt::Key_Tab);
    ASSERT_EQ(f.focus(), f.browser()->menuEntry(PhotoCategory::CameraRoll));
    f.press(Qt::Key_Down);
    EXPECT_EQ(f.focus(), f.browser()->menuEntry(PhotoCategory::PhotoLibrary));
    f.press(Qt::Key_Down);
    EXPECT_EQ(f.focus(), f.browser()->menuEntry(PhotoCategory::MyAlbums));
    f.press(Qt::Key_Down);
    EXPECT_EQ(f.focus(), f.browser()->menuEntry(PhotoCategory::MyAlbums)) << "the end of the menu";
    f.press(Qt::Key_Up);
    EXPECT_EQ(f.focus(), f.browser()->menuEntry(PhotoCategory::PhotoLibrary));
    EXPECT_EQ(f.browser()->shownCategory(), PhotoCategory::CameraRoll) << "moving does not open";
    f.press(Qt::Key_Return);
    EXPECT_EQ(f.browser()->shownCategory(), PhotoCategory::PhotoLibrary);
    EXPECT_EQ(f.focus(), f.browser()->menuEntry(PhotoCategory::PhotoLibrary));
    f.press(Qt::Key_Tab);
    EXPECT_EQ(f.focus(), f.view()->button(A::Refresh));
    f.press(Qt::Key_Right);
    EXPECT_EQ(f.focus(), f.view()->button(A::Import)) << "the arrows move along the bar";
    f.press(Qt::Key_Backtab, Qt::ShiftModifier);
    f.press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(f.focus(), f.browser()->menuEntry(PhotoCategory::PhotoLibrary));

    // My Albums opened with Space: Tab reaches its bar and then its cards.
    f.press(Qt::Key_Down);
    f.press(Qt::Key_Space);
    ASSERT_TRUE(f.browser()->showsAlbums());
    for (int i = 0; i < 12 && f.focus() != f.browser()->albumsView()->albumGrid(); ++i)
        f.press(Qt::Key_Tab);
    EXPECT_EQ(f.focus(), f.browser()->albumsView()->albumGrid());
}

TEST(BrowserKeyboard, MenuEntriesApplyWhereTheirFunctionsDoAndActThroughTheButtons)
{
    FeedbackWindow::setClosePause(0);
    KeyboardFixture f;
    ASSERT_FALSE(::testing::Test::HasFailure());
    const struct {
        Command command;
        QKeySequence keys;
    } shortcuts[] = {{Command::Import, QKeySequence(Qt::CTRL | Qt::Key_I)},
                     {Command::Export, QKeySequence(Qt::CTRL | Qt::Key_E)},
                     {Command::NewAlbum, QKeySequence(Qt::CTRL | Qt::Key_N)},
                     {Command::SelectAll, QKeySequence(Qt::CTRL | Qt::Key_A)},
                     {Command::SelectNone, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A)},
                     {Command::Delete, QKeySequence(Qt::Key_Delete)},
                     {Command::Rename, QKeySequence(Qt::Key_F2)},
                     {Command::CameraRoll, QKeySequence(Qt::CTRL | Qt::Key_1)},
                     {Command::MyAlbums, QKeySequence(Qt::CTRL | Qt::Key_4)},
                     {Command::Grid, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G)},
                     {Command::List, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L)},
                     {Command::Bigger, QKeySequence(Qt::CTRL | Qt::Key_Plus)},
                     {Command::Smaller, QKeySequence(Qt::CTRL | Qt::Key_Minus)},
                     {Command::Refresh, QKeySequence(Qt::Key_F5)},
                     {Command::Overview, QKeySequence(Qt::ALT | Qt::Key_Left)}};
    for (const auto &s : shortcuts) {
        ASSERT_NE(f.window.command(s.command), nullptr);
        EXPECT_EQ(f.window.command(s.command)->shortcut(), s.keys) << int(s.command);
        EXPECT_FALSE(f.window.command(s.command)->text().isEmpty());
    }

    // The Camera Roll in the grid, nothing selected.
    const QList<Command> offWithoutSelection{Command::Export, Command::Delete, Command::SelectNone};
    for (Command c : offWithoutSelection)
        EXPECT_FALSE(f.enabled(c)) << int(c);
    for (Command c : {Command::Import, Command::NewAlbum, Command::Rename, Command::Grid, Command::PhotoStream})
        EXPECT_FALSE(f.enabled(c)) << int(c);
    for (Command c : {Command::SelectAll, Command::Refresh, Command::Overview, Command::List, Command::Bigger,
                      Command::Smaller, Command::PhotoLibrary, Command::MyAlbums})
        EXPECT_TRUE(f.enabled(c)) << int(c);

    // Ctrl+A from the menu (the focus in the category menu), then Ctrl+E:
    // the view's Export button asks for the export of the selection.
    f.browser()->menuEntry(PhotoCategory::CameraRoll)->setFocus();
    f.press(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(f.view()->selectedPhotos().size(), 6);
    for (Command c : offWithoutSelection)
        EXPECT_TRUE(f.enabled(c)) << int(c);
    QSignalSpy asked(f.view(), &CategoryView::actionRequested);
    f.press(Qt::Key_E, Qt::ControlModifier);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0][0].value<CategoryView::Action>(), CategoryView::Action::Export);
    EXPECT_EQ(asked[0][1].value<QList<PhotoRecordPtr>>().size(), 6);
    EXPECT_EQ(f.foldersAsked, 1);
    f.press(Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(f.view()->selectedPhotos().isEmpty());

    // The list and the grid; the tile size only for the grid, kept in the
    // settings.
    f.press(Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(f.view()->isView());
    EXPECT_FALSE(f.enabled(Command::Bigger));
    EXPECT_TRUE(f.enabled(Command::Grid));
    f.press(Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(f.view()->isView());
    const int size = f.browser()->tileSize();
    f.window.command(Command::Bigger)->trigger();
    EXPECT_EQ(f.view()->tileSize(), PictureGridLayout::steppedTileSize(size, 1));
    EXPECT_EQ(ProductInfo::singleton().thumbnailSize(), f.view()->tileSize());
    EXPECT_EQ(PropertyList::readFile(ProductInfo::singleton().settingsPath()).toMap().value("ThumbnailSize").toInt(),
              f.view()->tileSize());
    f.window.command(Command::Smaller)->trigger();
    EXPECT_EQ(f.view()->tileSize(), size);

    // The Photo Library takes imports; My Albums makes albums, its entries
    // following its buttons.
    f.press(Qt::Key_2, Qt::ControlModifier);
    ASSERT_EQ(f.browser()->shownCategory(), PhotoCategory::PhotoLibrary);
    EXPECT_TRUE(f.enabled(Command::Import));
    EXPECT_FALSE(f.enabled(Command::NewAlbum));
    f.press(Qt::Key_4, Qt::ControlModifier);
    ASSERT_TRUE(f.browser()->showsAlbums());
    AlbumsView *albums = f.browser()->albumsView();
    using AA = AlbumsView::Action;
    const std::pair<Command, AA> albumEntries[] = {{Command::Import, AA::Import}, {Command::Export, AA::Export},
                                                   {Command::NewAlbum, AA::NewAlbum}, {Command::Delete, AA::Delete},
                                                   {Command::Rename, AA::Rename}, {Command::Refresh, AA::Refresh}};
    for (bool selected : {false, true}) {
        albums->selectKeys(selected ? QList<int>{albums->cards().first()->albumZpk()} : QList<int>{});
        for (const auto &[command, action] : albumEntries)
            EXPECT_EQ(f.enabled(command), albums->button(action)->isEnabled()) << int(command) << " " << selected;
    }
    for (Command c : {Command::Grid, Command::List, Command::Bigger})
        EXPECT_FALSE(f.enabled(c)) << int(c);
    QSignalSpy albumAsked(albums, &AlbumsView::actionRequested);
    f.press(Qt::Key_F2);
    ASSERT_EQ(albumAsked.size(), 1);
    EXPECT_EQ(albumAsked[0][0].value<AA>(), AA::Rename);
    QTest::qWait(50);
    if (QWidget *dialog = QApplication::activeModalWidget())
        dialog->close();
    f.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window));

    // Back to the overview with Alt+Left: its own functions and categories
    // only; Ctrl+1 opens the browser again.
    f.browser()->focusContent();
    f.press(Qt::Key_Left, Qt::AltModifier);
    ASSERT_TRUE(spinUntil([&] { return f.window.currentView() == MainWindow::View::Overview; }));
    for (Command c : {Command::Import, Command::Export, Command::Refresh, Command::CameraRoll, Command::MyAlbums})
        EXPECT_TRUE(f.enabled(c)) << int(c);
    for (Command c : {Command::SelectAll, Command::Delete, Command::Overview, Command::Grid, Command::PhotoStream})
        EXPECT_FALSE(f.enabled(c)) << int(c);
    f.window.command(Command::CameraRoll)->trigger();
    ASSERT_TRUE(spinUntil([&] { return f.window.currentView() == MainWindow::View::Browser; }));
    EXPECT_EQ(f.browser()->shownCategory(), PhotoCategory::CameraRoll);

    // No device: nothing applies.
    SimulatedDeviceHub::instance().detach(f.device);
    ASSERT_TRUE(spinUntil([&] { return f.window.currentView() == MainWindow::View::NoDevice; }, 10000));
    for (auto &s : shortcuts)
        EXPECT_FALSE(f.enabled(s.command)) << int(s.command);
}

TEST(BrowserKeyboard, TheFocusComesBackAfterARefreshAnEditsQuestionAndWaitWindowAndThePreview)
{
    FeedbackWindow::setClosePause(0);
    KeyboardFixture f;
    ASSERT_FALSE(::testing::Test::HasFailure());
    PictureGrid *grid = f.view()->gridView();
    ASSERT_TRUE(spinUntil([&] { return f.focus() == grid; }));
    f.press(Qt::Key_Right);
    f.press(Qt::Key_Right);

    // F5: the browser is disabled under the wait window while the device is
    // read again, then the grid has the focus again, on the same tile.
    f.press(Qt::Key_F5);
    ASSERT_TRUE(f.browser()->isUpdating());
    ASSERT_TRUE(spinUntil([&] { return !f.browser()->isUpdating(); }, 20000));
    ASSERT_TRUE(spinUntil([&] { return f.window.focusWidget() == grid; }));
    EXPECT_EQ(grid->currentIndex().row(), 2);
    f.window.activateWindow();
    ASSERT_TRUE(spinUntil([&] { return f.focus() == grid; }));
    QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(f.view()->selectedPhotos().size(), 6) << "Ctrl+A acts at once";

    // Delete: the question, the wait window, the update; then the grid.
    QTest::keyClick(grid, Qt::Key_Escape);
    QTest::keyClick(grid, Qt::Key_Space);
    QTest::keyClick(grid, Qt::Key_Delete);
    ASSERT_TRUE(spinUntil([&] { return f.view() && f.view()->list()->size() == 5 && !f.browser()->isUpdating(); },
                          20000));
    ASSERT_TRUE(spinUntil([&] { return f.window.focusWidget() == grid; }));

    // The preview opened with Enter, then closed.
    f.window.activateWindow();
    ASSERT_TRUE(spinUntil([&] { return f.focus() == grid; }));
    int row = 0;
    while (f.view()->list()->at(row)->photoKind != 0)
        ++row;
    grid->selectionModel()->setCurrentIndex(grid->model()->index(row, 0), QItemSelectionModel::NoUpdate);
    QTest::keyClick(grid, Qt::Key_Return);
    QPointer<PreviewWindow> preview = f.browser()->previewWindow();
    ASSERT_FALSE(preview.isNull());
    preview->activateWindow();
    spinUntil([&] { return preview->isActiveWindow(); }, 1000);
    preview->close();
    f.window.activateWindow();
    ASSERT_TRUE(spinUntil([&] { return f.focus() == grid; }));
    EXPECT_EQ(f.window.focusKeeper()->remembered(), grid);
}

TEST(BrowserKeyboard, TheMenuEntriesAreNamedForAssistiveToolsAndTheTileSizeOutlivesTheBrowser)
{
    FeedbackWindow::setClosePause(0);
    KeyboardFixture f;
    ASSERT_FALSE(::testing::Test::HasFailure());
    for (PhotoCategory c : {PhotoCategory::CameraRoll, PhotoCategory::PhotoLibrary, PhotoCategory::PhotoStream,
                            PhotoCategory::MyAlbums}) {
        CategoryMenuEntry *entry = f.browser()->menuEntry(c);
        QAccessibleInterface *access = QAccessible::queryAccessibleInterface(entry);
        ASSERT_NE(access, nullptr);
        EXPECT_EQ(access->text(QAccessible::Name), PhotoCategories::displayName(c));
        EXPECT_TRUE(access->text(QAccessible::Description).contains(QString::number(entry->count())));
    }
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(f.browser()->backButton())->text(QAccessible::Name).isEmpty());
    EXPECT_FALSE(
        QAccessible::queryAccessibleInterface(f.browser()->albumsView()->albumGrid())->text(QAccessible::Name).isEmpty());

    // A size chosen in one browser is the size of the next one's grids.
    f.browser()->setTileSize(PictureGridLayout::tileSizes().last());
    f.browser()->backButton()->click();
    ASSERT_TRUE(spinUntil([&] { return f.window.currentView() == MainWindow::View::Overview; }));
    ASSERT_TRUE(f.window.overview()->openCategory(PhotoCategory::PhotoLibrary));
    ASSERT_TRUE(spinUntil([&] { return f.window.currentView() == MainWindow::View::Browser; }));
    EXPECT_EQ(f.view()->tileSize(), PictureGridLayout::tileSizes().last());
    EXPECT_EQ(f.view()->gridView()->tileSize(), PictureGridLayout::tileSizes().last());
    f.browser()->setTileSize(PictureGridLayout::kDefaultTile);
}
