#include "PictureGridLayout.h"

#include <gtest/gtest.h>

TEST(PictureGridLayout, ColumnsFollowTheWidthAndTheSpareSpaceIsSpreadEvenly)
{
    // The browser's content at 800, 1000 and 1600 points of window, a
    // narrow view, and the albums grid's cards.
    const struct {
        int width;
        QSize item;
        int minGap;
        int columns;
    } cases[] = {
        {630, {128, 128}, 16, 4},  {830, {128, 128}, 16, 5},  {1430, {128, 128}, 16, 9},
        {1430, {256, 256}, 16, 5}, {1430, {96, 96}, 16, 12},  {160, {128, 128}, 16, 1},
        {830, {168, 204}, 24, 4},  {1430, {168, 204}, 24, 7},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " wide, " << c.item.width() << " items");
        const PictureGridLayout grid(c.width, c.item, c.minGap, 20);
        ASSERT_EQ(grid.columns(), c.columns);
        // Gaps: before the first column, between columns, after the last.
        QList<int> gaps{grid.columnX(0)};
        for (int col = 1; col < grid.columns(); ++col)
            gaps.append(grid.columnX(col) - grid.columnX(col - 1) - c.item.width());
        gaps.append(c.width - (grid.columnX(grid.columns() - 1) + c.item.width()));
        const auto [smallest, largest] = std::minmax_element(gaps.cbegin(), gaps.cend());
        EXPECT_GE(*smallest, c.minGap) << "no column is cut or crowded";
        EXPECT_LE(*largest - *smallest, 1) << "no wide empty margin on one side";
        // One more column would not have fitted.
        EXPECT_LT(c.width, (c.columns + 1) * c.item.width() + (c.columns + 2) * c.minGap);
    }
    // A view narrower than one tile still shows one column.
    EXPECT_EQ(PictureGridLayout(50, 128).columns(), 1);
}

TEST(PictureGridLayout, RowsDocumentHeightAndHitTesting)
{
    const PictureGridLayout grid(662, 128); // 4 columns, gaps of 30, rows 148 apart
    ASSERT_EQ(grid.columns(), 4);
    EXPECT_EQ(grid.tileRect(0), QRect(30, 20, 128, 128));
    EXPECT_EQ(grid.tileRect(5), QRect(188, 168, 128, 128));
    const struct {
        int count, height;
    } heights[] = {{0, 40}, {1, 188}, {4, 188}, {5, 336}, {8, 336}, {9, 484}};
    for (const auto &h : heights)
        EXPECT_EQ(grid.documentHeight(h.count), h.height) << h.count;

    EXPECT_EQ(grid.indexAt({30, 20}, 12), 0);
    EXPECT_EQ(grid.indexAt({157, 147}, 12), 0);
    EXPECT_EQ(grid.indexAt({170, 60}, 12), -1);  // between columns
    EXPECT_EQ(grid.indexAt({60, 155}, 12), -1);  // between rows
    EXPECT_EQ(grid.indexAt({10, 60}, 12), -1);   // the left margin
    EXPECT_EQ(grid.indexAt({510, 170}, 12), 7);
    EXPECT_EQ(grid.indexAt({510, 170}, 7), -1);  // past the last tile
    EXPECT_EQ(grid.indexAt({40, 5}, 12), -1);
}

TEST(PictureGridLayout, RowsInAViewAndTilesInARubberBand)
{
    const PictureGridLayout grid(662, 128); // 4 columns, rows 148 apart from y 20
    // A 500-point window at the top of 50,000 tiles meets rows 0 to 3.
    auto [first, last] = grid.indexesInRows(0, 500, 50000);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 4 * 4 - 1);
    // Row 99 ends at 14799 (row 100 starts at 14820): from 14800 it is gone.
    std::tie(first, last) = grid.indexesInRows(14800, 15300, 50000);
    EXPECT_EQ(first, 100 * 4);
    EXPECT_EQ(last, 104 * 4 - 1); // row 104 starts at 15412, below the view
    std::tie(first, last) = grid.indexesInRows(14799, 15299, 50000);
    EXPECT_EQ(first, 99 * 4);
    std::tie(first, last) = grid.indexesInRows(0, 500, 0);
    EXPECT_GT(first, last);

    // A band from the gap left of tile 1 down into tile 6 meets tiles 1, 2,
    // 5 and 6, not 0 or 4, whichever corner it was drawn from.
    const QRect band(QPoint(170, 10), QPoint(360, 200));
    EXPECT_EQ(grid.indexesIn(band, 12), (QList<int>{1, 2, 5, 6}));
    EXPECT_EQ(grid.indexesIn(QRect(band.bottomRight(), band.topLeft()), 12), (QList<int>{1, 2, 5, 6}));
    EXPECT_EQ(grid.indexesIn(band, 6), (QList<int>{1, 2, 5}));
    EXPECT_TRUE(grid.indexesIn(QRect(0, 150, 662, 15), 12).isEmpty()) << "the gap between rows";
}

TEST(PictureGridLayout, TileSizesStepAndClampToTheOfferedSizes)
{
    const QList<int> &sizes = PictureGridLayout::tileSizes();
    ASSERT_GE(sizes.size(), 3);
    EXPECT_EQ(sizes.first(), 96);
    EXPECT_EQ(sizes.last(), 256);
    EXPECT_EQ(PictureGridLayout::nearestTileSize(0), PictureGridLayout::kDefaultTile);
    EXPECT_EQ(PictureGridLayout::nearestTileSize(-5), PictureGridLayout::kDefaultTile);
    EXPECT_EQ(PictureGridLayout::nearestTileSize(100), 96);
    EXPECT_EQ(PictureGridLayout::nearestTileSize(5000), 256);
    EXPECT_EQ(PictureGridLayout::steppedTileSize(sizes.at(1), 1), sizes.at(2));
    EXPECT_EQ(PictureGridLayout::steppedTileSize(sizes.at(1), -1), sizes.at(0));
    EXPECT_EQ(PictureGridLayout::steppedTileSize(256, 3), 256);
    EXPECT_EQ(PictureGridLayout::steppedTileSize(96, -2), 96);
}
