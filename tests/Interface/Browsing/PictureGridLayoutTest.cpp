#include "PictureGridLayout.h"

#include <gtest/gtest.h>

TEST(PictureGridLayout, DocumentHeightAndLastTileFollowTheRowRule)
{
    struct Case {
        int count;
        int height;
        QPoint lastTile;
    };
    const Case cases[] = {
        {0, 130, {}},
        {5, 130, {561, 20}},
        {6, 254, {695, 20}},
        {7, 254, {25, 144}},
        {12, 378, {695, 144}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(PictureGridLayout::documentHeight(c.count), c.height);
        if (c.count > 0) {
            EXPECT_EQ(PictureGridLayout::tileRect(c.count - 1).topLeft(), c.lastTile);
        }
    }
}

TEST(PictureGridLayout, ColumnsStandAtTheirPlacesAndTilesAre104Square)
{
    const int xs[] = {25, 159, 293, 427, 561, 695};
    for (int column = 0; column < 6; ++column) {
        EXPECT_EQ(PictureGridLayout::tileRect(column), QRect(xs[column], 20, 104, 104));
        EXPECT_EQ(PictureGridLayout::tileRect(12 + column).topLeft(), QPoint(xs[column], 268));
    }
    EXPECT_LE(PictureGridLayout::tileRect(5).right(), PictureGridLayout::kDocumentWidth);
}

TEST(PictureGridLayout, HitTestingFindsTilesAndNotTheGapsBetweenThem)
{
    EXPECT_EQ(PictureGridLayout::indexAt({25, 20}, 12), 0);
    EXPECT_EQ(PictureGridLayout::indexAt({128, 123}, 12), 0);
    EXPECT_EQ(PictureGridLayout::indexAt({140, 60}, 12), -1);  // between columns
    EXPECT_EQ(PictureGridLayout::indexAt({60, 130}, 12), -1);  // between rows
    EXPECT_EQ(PictureGridLayout::indexAt({700, 150}, 12), 11);
    EXPECT_EQ(PictureGridLayout::indexAt({700, 150}, 10), -1); // past the last tile
    EXPECT_EQ(PictureGridLayout::indexAt({30, 5}, 12), -1);
}

TEST(PictureGridLayout, RowsInAViewCoverExactlyTheTilesMeetingIt)
{
    // A 502-point window at the top of 50,000 tiles meets rows 0 to 3.
    auto [first, last] = PictureGridLayout::indexesInRows(0, 502, 50000);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 4 * 6 - 1);
    // Scrolled to row 100 (y 12420): rows 100 to 104; row 99 ends above.
    std::tie(first, last) = PictureGridLayout::indexesInRows(12420, 12922, 50000);
    EXPECT_EQ(first, 100 * 6);
    EXPECT_EQ(last, 105 * 6 - 1);
    // One point higher, row 99's last line shows.
    std::tie(first, last) = PictureGridLayout::indexesInRows(12399, 12901, 50000);
    EXPECT_EQ(first, 99 * 6);
    EXPECT_EQ(last, 104 * 6 - 1); // row 104 starts at 12916, below the view
    std::tie(first, last) = PictureGridLayout::indexesInRows(0, 502, 0);
    EXPECT_GT(first, last);
}
