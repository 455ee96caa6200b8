#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <utility>

// Where the items of a grid stand in a view of a given width: as many
// columns of `item`-sized cells as fit with at least `minGap` between them
// and at the sides (at least one column), and the width left over spread
// evenly over the gaps, so no column is cut and no wide empty margin stays
// on one side. Rows follow `rowGap` apart from a top margin of `rowGap`.
// The picture grids use square tiles of one of tileSizes(); the albums grid
// uses its cards. A value type of pure functions, tested on its own.
class PictureGridLayout {
public:
    static constexpr int kMinGap = 16;
    static constexpr int kRowGap = 20;
    static constexpr int kDefaultTile = 128;

    // The tile sizes a picture grid offers, smallest first.
    static const QList<int> &tileSizes();
    // The offered size nearest to `size` (the default for 0 or less).
    static int nearestTileSize(int size);
    // The offered size `steps` steps bigger (negative: smaller) than
    // `size`, clamped to the smallest and biggest.
    static int steppedTileSize(int size, int steps);

    // A picture grid of square tiles.
    explicit PictureGridLayout(int width = 0, int tile = kDefaultTile);
    PictureGridLayout(int width, QSize item, int minGap, int rowGap);

    int width() const { return width_; }
    QSize item() const { return item_; }
    int columns() const { return columns_; }
    int rowPitch() const { return item_.height() + rowGap_; }
    int top() const { return rowGap_; }

    int columnX(int column) const;
    QRect tileRect(int index) const;
    int documentHeight(int count) const;
    // The tile under `point` (document coordinates), or -1 for the space
    // between and around tiles.
    int indexAt(const QPoint &point, int count) const;
    // The first and last index of tiles meeting the document rows from
    // `top` to `bottom` (inclusive; first > last when none).
    std::pair<int, int> indexesInRows(int top, int bottom, int count) const;
    // The tiles whose rectangles meet `rect` (document coordinates), in
    // reading order (a rubber band).
    QList<int> indexesIn(const QRect &rect, int count) const;

private:
    int width_;
    QSize item_;
    int minGap_;
    int rowGap_;
    int columns_;
};
