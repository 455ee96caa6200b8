#include "PictureGrid.h"
#include "PhotoListModel.h"
#include "ShownWindow.h"
#include "ThumbnailLoader.h"
#include "WidgetTestSupport.h"
#include "TempDir.h"

#include <QAction>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

// A grid of `count` pictures in a window, shown offscreen.
struct GridFixture {
    explicit GridFixture(int count, const QString &mark = QStringLiteral("LIBRARY"))
    {
        model.setList(makeRecords(count, 5));
        grid = new PictureGrid(&window);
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
    PictureGrid *grid = nullptr;
};

} // namespace

TEST(PictureGridView, TilesFollowTheWidthAndTheTileSize)
{
    GridFixture f(200);
    QSignalSpy sized(f.grid, &PictureGrid::tileSizeChanged);
    for (int width : {700, 1100, 1600}) {
        f.window.resize(width, 502);
        ASSERT_TRUE(waitUntil([&] { return f.grid->viewport()->width() > width - 40; }));
        const PictureGridLayout grid = f.grid->gridLayout();
        SCOPED_TRACE(width);
        EXPECT_EQ(grid.width(), f.grid->viewport()->width());
        // Every tile of the first row stands inside the view, the last
        // column's right margin as wide as the first column's left one.
        const QRect first = f.grid->visualRect(f.model.index(0, 0));
        const QRect last = f.grid->visualRect(f.model.index(grid.columns() - 1, 0));
        EXPECT_LE(qAbs((f.grid->viewport()->width() - 1 - last.right()) - first.left()), 1);
        EXPECT_EQ(f.grid->visualRect(f.model.index(grid.columns(), 0)).left(), first.left()) << "a new row";
        EXPECT_EQ(f.grid->indexAt(last.center()).row(), grid.columns() - 1);
    }
    const int wide = f.grid->gridLayout().columns();

    // Ctrl+wheel forward makes the tiles bigger (fewer columns), back smaller.
    auto wheel = [&](int delta, Qt::KeyboardModifiers mods) {
        const QPointF at = f.grid->viewport()->rect().center();
        QWheelEvent e(at, f.grid->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, mods,
                      Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(f.grid->viewport(), &e);
    };
    const int before = f.grid->tileSize();
    wheel(120, Qt::ControlModifier);
    EXPECT_EQ(f.grid->tileSize(), PictureGridLayout::steppedTileSize(before, 1));
    EXPECT_LT(f.grid->gridLayout().columns(), wide);
    ASSERT_EQ(sized.size(), 1);
    EXPECT_EQ(sized[0][0].toInt(), f.grid->tileSize());
    wheel(-240, Qt::ControlModifier);
    EXPECT_EQ(f.grid->tileSize(), PictureGridLayout::steppedTileSize(before, -1));
    // Without Ctrl the wheel scrolls and leaves the size.
    wheel(-120, Qt::NoModifier);
    EXPECT_EQ(f.grid->tileSize(), PictureGridLayout::steppedTileSize(before, -1));
    EXPECT_GT(f.grid->verticalScrollBar()->value(), 0);
}

TEST(PictureGridView, KeysMoveTheCurrentTileSpaceTogglesShiftExtendsEscapeClears)
{
    GridFixture f(20);
    const int columns = f.grid->gridLayout().columns();
    // Gaining the focus makes the first tile current (not the second), and
    // the arrows move from there without changing the selection.
    EXPECT_EQ(f.grid->currentIndex().row(), 0);
    QTest::keyClick(f.grid, Qt::Key_Right);
    EXPECT_EQ(f.grid->currentIndex().row(), 1);
    QTest::keyClick(f.grid, Qt::Key_Down);
    EXPECT_EQ(f.grid->currentIndex().row(), 1 + columns);
    QTest::keyClick(f.grid, Qt::Key_End);
    EXPECT_EQ(f.grid->currentIndex().row(), 19);
    QTest::keyClick(f.grid, Qt::Key_Home);
    EXPECT_EQ(f.grid->currentIndex().row(), 0);
    EXPECT_TRUE(f.grid->selectedRows().isEmpty());

    QTest::keyClick(f.grid, Qt::Key_Space);
    QTest::keyClick(f.grid, Qt::Key_Right);
    QTest::keyClick(f.grid, Qt::Key_Right);
    QTest::keyClick(f.grid, Qt::Key_Space);
    EXPECT_EQ(f.grid->selectedRows(), (QList<int>{0, 2}));
    QTest::keyClick(f.grid, Qt::Key_Space);
    EXPECT_EQ(f.grid->selectedRows(), (QList<int>{0}));
    // Shift+arrows add the range from the anchor (the last toggled tile, 2)
    // to the marks made before; going back gives back what it took.
    QTest::keyClick(f.grid, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(f.grid, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(f.grid->selectedRows(), (QList<int>{0, 2, 3, 4}));
    QTest::keyClick(f.grid, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(f.grid->selectedRows(), (QList<int>{0, 2, 3}));
    QTest::keyClick(f.grid, Qt::Key_End);
    QTest::keyClick(f.grid, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(f.grid->selectedRows(), (QList<int>{0, 2, 3, 18, 19}));

    int opened = -1;
    QObject::connect(f.grid, &PictureGrid::pictureActivated, [&](const QModelIndex &i) { opened = i.row(); });
    QTest::keyClick(f.grid, Qt::Key_Return);
    EXPECT_EQ(opened, 18);
    QTest::keyClick(f.grid, Qt::Key_Escape);
    EXPECT_TRUE(f.grid->selectedRows().isEmpty());
}

TEST(PictureGridView, ClicksSelectAsOnTheDesktopAndEmptySpaceClears)
{
    GridFixture f(12);
    const Qt::KeyboardModifiers none, ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier;
    const struct {
        int row;
        Qt::KeyboardModifiers mods;
        QList<int> selected;
    } steps[] = {
        {2, none, {2}},
        {4, none, {4}},                         // a click selects one, clearing the others
        {2, ctrl, {2, 4}},                      // Ctrl toggles; the anchor is now 2
        {5, shift, {2, 3, 4, 5}},               // Shift: the range from the anchor
        {0, shift, {0, 1, 2}},                  // ... replacing the selection
        {9, ctrl, {0, 1, 2, 9}},                // anchor 9
        {11, ctrl | shift, {0, 1, 2, 9, 10, 11}}, // Ctrl+Shift adds the range
        {10, ctrl | shift, {0, 1, 2, 9, 10}},   // ... a range that shrinks gives back
        {1, ctrl, {0, 2, 9, 10}},
        {7, none, {7}},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(testing::Message() << "row " << step.row << " mods " << int(step.mods));
        QTest::mouseClick(f.grid->viewport(), Qt::LeftButton, step.mods, f.centreOf(step.row));
        EXPECT_EQ(f.grid->selectedRows(), step.selected);
        EXPECT_EQ(f.grid->currentIndex().row(), step.row);
    }

    // A double click selects the tile alone and opens the preview.
    int opened = -1;
    QObject::connect(f.grid, &PictureGrid::pictureActivated, [&](const QModelIndex &i) { opened = i.row(); });
    for (bool secondPress : {false, true}) {
        opened = -1;
        doubleClick(f.grid->viewport(), f.centreOf(3), secondPress);
        EXPECT_EQ(opened, 3);
        EXPECT_EQ(f.grid->selectedRows(), QList<int>({3}));
    }

    // Between two tiles is empty space: Ctrl+click there keeps the
    // selection, a click clears it.
    const QRect a = f.grid->visualRect(f.model.index(0, 0));
    const QPoint gap(a.right() + 8, a.center().y());
    ASSERT_FALSE(f.grid->indexAt(gap).isValid());
    QTest::mouseClick(f.grid->viewport(), Qt::LeftButton, ctrl, gap);
    EXPECT_EQ(f.grid->selectedRows(), QList<int>({3}));
    QTest::mouseClick(f.grid->viewport(), Qt::LeftButton, {}, gap);
    EXPECT_TRUE(f.grid->selectedRows().isEmpty());
}

TEST(PictureGridView, ARubberBandFromEmptySpaceSelectsTheTilesItMeetsAndCtrlAdds)
{
    GridFixture f(20);
    const int columns = f.grid->gridLayout().columns();
    ASSERT_GE(columns, 3);
    f.click(columns * 2); // a tile of the third row
    // From the left margin above the first row to the middle of the second
    // tile of the second row.
    const QRect first = f.grid->visualRect(f.model.index(0, 0));
    const QPoint start(first.left() / 2, first.top() / 2);
    const QPoint end = f.centreOf(columns + 1);
    QTest::mousePress(f.grid->viewport(), Qt::LeftButton, {}, start);
    QTest::mouseMove(f.grid->viewport(), (start + end) / 2);
    QTest::mouseMove(f.grid->viewport(), end);
    EXPECT_EQ(f.grid->selectedRows(), (QList<int>{0, 1, columns, columns + 1}));
    EXPECT_EQ(f.grid->rubberBand(), QRect(start, end).normalized());
    // Drawn in the highlight colour while dragging.
    f.grid->viewport()->repaint();
    const QImage shown = f.grid->viewport()->grab().toImage();
    const QPoint edge = QPoint(start.x(), (start.y() + end.y()) / 2) * shown.devicePixelRatio();
    EXPECT_EQ(shown.pixelColor(edge).rgb(), f.grid->palette().color(QPalette::Highlight).rgb());
    QTest::mouseRelease(f.grid->viewport(), Qt::LeftButton, {}, end);
    EXPECT_TRUE(f.grid->rubberBand().isNull());
    EXPECT_EQ(f.grid->selectedRows(), (QList<int>{0, 1, columns, columns + 1}));

    // With Ctrl the band adds to the selection.
    f.click(columns * 3);
    const QPoint below(first.left() / 2, f.grid->visualRect(f.model.index(columns, 0)).top() - 5);
    QTest::mousePress(f.grid->viewport(), Qt::LeftButton, Qt::ControlModifier, below);
    QTest::mouseMove(f.grid->viewport(), f.centreOf(columns * 2));
    QTest::mouseRelease(f.grid->viewport(), Qt::LeftButton, Qt::ControlModifier, f.centreOf(columns * 2));
    EXPECT_EQ(f.grid->selectedRows(), (QList<int>{columns, columns * 2, columns * 3}));
}

TEST(PictureGridView, TheCurrentTileCarriesARingInTheHighlightColourWhileFocusedAndTabLeaves)
{
    GridFixture f(8);
    auto *other = new QPushButton(QStringLiteral("next"), &f.window);
    f.window.setMenuWidget(other); // a second focusable widget in the window
    other->show();
    QPalette p = f.grid->palette();
    p.setColor(QPalette::Highlight, QColor(250, 20, 140));
    f.grid->setPalette(p);
    f.grid->setFocus();
    ASSERT_TRUE(waitUntil([&] { return f.grid->hasFocus(); }));
    QTest::keyClick(f.grid, Qt::Key_Right);
    auto ringShown = [&] {
        f.grid->viewport()->repaint();
        const QImage shown = f.grid->viewport()->grab().toImage();
        const QRect tile = f.grid->visualRect(f.model.index(1, 0));
        // The ring stands in the gap, 4 points outside the tile's left edge.
        for (int y = tile.top() + 10; y < tile.bottom() - 10; ++y)
            if (shown.pixelColor(QPoint(tile.left() - 4, y) * shown.devicePixelRatio()).rgb() == QColor(250, 20, 140).rgb())
                return true;
        return false;
    };
    EXPECT_TRUE(ringShown());
    // Tab gives the focus away (the grid does not keep it), and the ring goes.
    QTest::keyClick(f.grid, Qt::Key_Tab);
    EXPECT_FALSE(f.grid->hasFocus());
    EXPECT_TRUE(other->hasFocus());
    EXPECT_FALSE(ringShown());
}

TEST(PictureGridView, CtrlASelectsAllAndOtherShortcutsReachTheWindow)
{
    GridFixture f(9);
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
    EXPECT_EQ(windowSelectAll, 0) << "the grid owns Ctrl+A while it has the focus";

    QTest::keyClick(f.grid, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits, 1) << "Ctrl+Q must reach the window";
}

TEST(PictureGridView, ClearAndSelectAllLeaveTheOtherCategoryAlone)
{
    GridFixture library(6, QStringLiteral("LIBRARY"));
    GridFixture camera(6, QStringLiteral("CAMERA"));
    camera.click(1);
    library.click(3);

    // Ctrl+A in one grid, a click on empty space in the other.
    QTest::keyClick(library.grid, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(library.grid->selectedRows().size(), 6);
    EXPECT_EQ(camera.grid->selectedRows(), QList<int>({1}));
    const QRect a = camera.grid->visualRect(camera.model.index(0, 0));
    const QPoint gap(a.right() + 8, a.center().y());
    ASSERT_FALSE(camera.grid->indexAt(gap).isValid());
    QTest::mouseClick(camera.grid->viewport(), Qt::LeftButton, {}, gap);
    EXPECT_TRUE(camera.grid->selectedRows().isEmpty());
    EXPECT_EQ(library.grid->selectedRows().size(), 6);

    // The plain calls a category view makes.
    camera.click(0);
    library.grid->clearTileSelection();
    EXPECT_TRUE(library.grid->selectedRows().isEmpty());
    EXPECT_EQ(camera.grid->selectedRows(), QList<int>({0}));
    camera.grid->selectAllTiles();
    EXPECT_EQ(camera.grid->selectedRows().size(), 6);
    EXPECT_TRUE(library.grid->selectedRows().isEmpty());
}

namespace {

// Writes one small picture per record, on the loader's threads.
class GeneratedFetcher : public ThumbnailFetcher {
public:
    explicit GeneratedFetcher(QString dir) : dir_(std::move(dir)) {}
    QString fetch(const PhotoRecordPtr &photo) override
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
        [dir = dir.path()](const PhotoRecord &p) { return dir + QStringLiteral("/%1.png").arg(p.photoZpk); },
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
