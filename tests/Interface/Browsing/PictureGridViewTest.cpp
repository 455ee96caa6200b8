#include "NVXDisplayPictureView.h"
#include "NotificationCenter.h"
#include "PhotoListModel.h"
#include "ShownWindow.h"
#include "ThumbnailLoader.h"
#include "WidgetTestSupport.h"
#include "TempDir.h"

#include <QAction>
#include <QMainWindow>
#include <QScrollBar>
#include <QTest>

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

// A grid of `count` pictures in a window, shown offscreen.
struct GridFixture {
    explicit GridFixture(int count, const QString &mark = QStringLiteral("LIBRARY"))
    {
        model.setList(makeRecords(count, 5));
        grid = new NVXDisplayPictureView(&window);
        grid->setWhich(mark);
        grid->setPhotoModel(&model);
        window.setCentralWidget(grid);
        window.resize(846, 502);
        EXPECT_TRUE(showActive(&window));
        grid->setFocus();
    }
    QPoint centreOf(int row) const { return grid->visualRect(model.index(row, 0)).center(); }
    void click(int row) { QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centreOf(row)); }

    QMainWindow window;
    PhotoListModel model;
    NVXDisplayPictureView *grid = nullptr;
};

// Counts the posts of one notification name with their "Which".
struct PostLog {
    explicit PostLog(const QString &name)
    {
        NotificationCenter::defaultCenter().addObserver(this, name, nullptr, [this](const Notification &n) {
            whiches.append(n.userInfo.value(QStringLiteral("Which")).toString());
        });
    }
    ~PostLog() { NotificationCenter::defaultCenter().removeObserver(this); }
    QStringList whiches;
};

} // namespace

TEST(PictureGridView, TilesStandWhereTheLayoutPutsThem)
{
    GridFixture f(7);
    // The grid is centred in its view; the offset is the same for every tile.
    const QPoint offset = f.grid->visualRect(f.model.index(0, 0)).topLeft() - QPoint(25, 20);
    EXPECT_EQ(f.grid->visualRect(f.model.index(6, 0)).topLeft() - offset, QPoint(25, 144));
    EXPECT_EQ(f.grid->visualRect(f.model.index(5, 0)).topLeft() - offset, QPoint(695, 20));
    EXPECT_EQ(f.grid->indexAt(f.centreOf(6)).row(), 6);
}

TEST(PictureGridView, KeysMoveFromTheFirstTileWhenNoneIsCurrent)
{
    GridFixture f(20);
    // Gaining the focus makes the first tile current (not the second), and
    // the arrows move from there.
    EXPECT_EQ(f.grid->currentIndex().row(), 0);
    QTest::keyClick(f.grid, Qt::Key_Right);
    EXPECT_EQ(f.grid->currentIndex().row(), 1);
    QTest::keyClick(f.grid, Qt::Key_Down);
    EXPECT_EQ(f.grid->currentIndex().row(), 7);
    QTest::keyClick(f.grid, Qt::Key_End);
    EXPECT_EQ(f.grid->currentIndex().row(), 19);
    QTest::keyClick(f.grid, Qt::Key_Home);
    EXPECT_EQ(f.grid->currentIndex().row(), 0);
}

TEST(PictureGridView, ClicksToggleTilesAndEmptySpaceClearsThem)
{
    GridFixture f(12);
    PostLog clickView(QStringLiteral("Click_View"));
    f.click(2);
    f.click(4);
    EXPECT_EQ(f.grid->selectedRows(), QList<int>({2, 4}));
    f.click(2);
    EXPECT_EQ(f.grid->selectedRows(), QList<int>({4}));

    // A double click on an unselected tile opens the preview and leaves the
    // tile unselected (each press toggles).
    int opened = -1;
    QObject::connect(f.grid, &NVXDisplayPictureView::pictureActivated, [&](const QModelIndex &i) { opened = i.row(); });
    for (bool secondPress : {false, true}) {
        opened = -1;
        doubleClick(f.grid->viewport(), f.centreOf(7), secondPress);
        EXPECT_EQ(opened, 7);
        EXPECT_EQ(f.grid->selectedRows(), QList<int>({4}));
    }

    // Between two tiles is empty space.
    const QRect a = f.grid->visualRect(f.model.index(0, 0));
    QTest::mouseClick(f.grid->viewport(), Qt::LeftButton, {}, QPoint(a.right() + 10, a.center().y()));
    EXPECT_TRUE(f.grid->selectedRows().isEmpty());
    EXPECT_EQ(clickView.whiches, QStringList({"LIBRARY"}));
}

TEST(PictureGridView, CtrlASelectsAllAndOtherShortcutsReachTheWindow)
{
    GridFixture f(9);
    PostLog selectAll(QStringLiteral("All_Select_Photo"));
    int quits = 0, windowSelectAll = 0;
    auto *quit = new QAction(&f.window);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    QObject::connect(quit, &QAction::triggered, [&] { ++quits; });
    f.window.addAction(quit);
    auto *menuSelectAll = new QAction(&f.window);
    menuSelectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    QObject::connect(menuSelectAll, &QAction::triggered, [&] { ++windowSelectAll; });
    f.window.addAction(menuSelectAll);

    QTest::keyClick(f.grid, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(f.grid->selectedRows().isEmpty()) << "Ctrl+Shift+A is not select-all";

    QTest::keyClick(f.grid, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(f.grid->selectedRows().size(), 9);
    EXPECT_EQ(selectAll.whiches, QStringList({"LIBRARY"}));
    EXPECT_EQ(windowSelectAll, 0) << "the grid owns Ctrl+A while it has the focus";

    QTest::keyClick(f.grid, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits, 1) << "Ctrl+Q must reach the window";
}

TEST(PictureGridView, SelectionMessagesActOnlyOnGridsOfTheirMark)
{
    GridFixture library(6, QStringLiteral("LIBRARY"));
    GridFixture camera(6, QStringLiteral("CAMERA"));
    camera.click(1);
    library.click(3);

    // Posted from a worker thread, as another part may do.
    std::thread([] {
        NotificationCenter::defaultCenter().post(QStringLiteral("All_Select_Photo"), nullptr,
                                                 {{QStringLiteral("Which"), QStringLiteral("LIBRARY")}});
    }).join();
    ASSERT_TRUE(waitUntil([&] { return library.grid->selectedRows().size() == 6; }));
    EXPECT_EQ(camera.grid->selectedRows(), QList<int>({1}));

    NotificationCenter::defaultCenter().post(QStringLiteral("Click_View"), nullptr,
                                             {{QStringLiteral("Which"), QStringLiteral("CAMERA")}});
    ASSERT_TRUE(waitUntil([&] { return camera.grid->selectedRows().isEmpty(); }));
    EXPECT_EQ(library.grid->selectedRows().size(), 6);

    // Without user information nothing happens.
    NotificationCenter::defaultCenter().post(QStringLiteral("Click_View"));
    QTest::qWait(20);
    EXPECT_EQ(library.grid->selectedRows().size(), 6);

    // A grid's own select-all leaves the other category alone.
    camera.click(0);
    library.grid->clearTileSelection();
    QTest::keyClick(library.grid, Qt::Key_A, Qt::ControlModifier);
    QTest::qWait(20);
    EXPECT_EQ(camera.grid->selectedRows(), QList<int>({0}));
}

namespace {

// Writes one small picture per record, on the loader's threads.
class GeneratedFetcher : public ThumbnailFetcher {
public:
    explicit GeneratedFetcher(QString dir) : dir_(std::move(dir)) {}
    QString fetch(const NVXPhotoDataPtr &photo) override
    {
        const QString path = dir_ + QStringLiteral("/%1.png").arg(photo->photoZpk);
        QImage image(80, 60, QImage::Format_RGB32);
        image.fill(QColor::fromHsv((photo->photoZpk * 37) % 360, 140, 220));
        image.save(path);
        return path;
    }

private:
    QString dir_;
};

} // namespace

TEST(PictureGridView, ThumbnailsAreFetchedForVisibleTilesOnlyAndRepaintTheirTile)
{
    TempDir dir;
    ThumbnailLoader loader(
        [dir = dir.path()](const NVXPhotoData &p) { return dir + QStringLiteral("/%1.png").arg(p.photoZpk); },
        [dir = dir.path()] { return std::make_unique<GeneratedFetcher>(dir); }, 2);
    GridFixture f(0);
    f.model.setThumbnailLoader(&loader);
    f.model.setList(makeRecords(3000));
    f.grid->viewport()->repaint();
    ASSERT_TRUE(waitUntil([&] { return loader.pendingCount() == 0 && loader.fetchCount() > 0; }));
    const auto [first, last] = f.grid->visibleRange();
    EXPECT_EQ(first, 0);
    EXPECT_LE(loader.fetchCount(), last + 1) << "only tiles on screen ask for thumbnails";
    ASSERT_TRUE(waitUntil([&] { return !f.model.thumbnail(0).isNull(); }));

    // The delivered thumbnail is painted in its tile: the tile's centre is
    // no longer the placeholder grey.
    f.grid->viewport()->repaint();
    const QImage shown = f.grid->viewport()->grab().toImage();
    const QPoint centre = f.centreOf(0) * shown.devicePixelRatio();
    EXPECT_NE(shown.pixelColor(centre), QColor(236, 238, 240));

    // Scrolling to the end fetches the last screen, not the 3,000 between.
    const int before = loader.fetchCount();
    f.grid->verticalScrollBar()->setValue(f.grid->verticalScrollBar()->maximum());
    f.grid->viewport()->repaint();
    ASSERT_TRUE(waitUntil([&] { return loader.pendingCount() == 0; }));
    EXPECT_LE(loader.fetchCount() - before, 6 * 6);
}
