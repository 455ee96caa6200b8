/*
 * Computes where fixed-size cells stand in a grid across a given width, and offers static helpers
 * for the allowed tile sizes. The constructor fixes the column count once; every other method
 * derives positions from it, rowPitch() and top(), so each query is arithmetic on a value type.
 */
#include "PictureGridLayout.h"

#include <algorithm>
#include <cstdlib>

const QList<int> &PictureGridLayout::tileSizes()
{
    static const QList<int> sizes{96, 128, 160, 208, 256};
    return sizes;
}

// Only a strictly closer size replaces best, so ties keep the smaller one: 112 is 16 from both 96
// and 128 and gives 96.
int PictureGridLayout::nearestTileSize(int size)
{
    if (size <= 0)
        return kDefaultTile;
    int best = tileSizes().first();
    for (int s : tileSizes())
        if (std::abs(s - size) < std::abs(best - size))
            best = s;
    return best;
}

int PictureGridLayout::steppedTileSize(int size, int steps)
{
    const QList<int> &sizes = tileSizes();
    // Snapping first means a size that is not offered steps from its nearest offered one.
    const int at = int(sizes.indexOf(nearestTileSize(size)));
    return sizes.at(std::clamp(at + steps, 0, int(sizes.size()) - 1));
}

PictureGridLayout::PictureGridLayout(int width, int tile)
    : PictureGridLayout(width, QSize(tile, tile), kMinGap, kRowGap)
{
}

// Gaps are floored at 0 and the item at 1x1, so the column division never divides by zero. For
// example, width 800, tile 128, gap 16 gives (800 − 16) / 144 = 5 columns; a narrower view still
// gets 1.
PictureGridLayout::PictureGridLayout(int width, QSize item, int minGap, int rowGap)
    : width_(std::max(width, 0)), item_(item.expandedTo(QSize(1, 1))), minGap_(std::max(minGap, 0)),
      rowGap_(std::max(rowGap, 0))
{
    // n columns need n items and n + 1 gaps of at least minGap.
    columns_ = std::max(1, (width_ - minGap_) / (item_.width() + minGap_));
}

int PictureGridLayout::columnX(int column) const
{
    // The spare width is shared by the n + 1 gaps; integer steps keep every
    // gap within one pixel of the others.
    const int spare = std::max(width_ - columns_ * item_.width(), 2 * minGap_);
    // For example, width 800 with 5 tiles of 128 leaves 160 spread over 6 gaps: column 0 at 26,
    // column 1 at 53 + 128 = 181. When the tiles overflow the width, spare falls back to two gaps.
    return (column + 1) * spare / (columns_ + 1) + column * item_.width();
}

QRect PictureGridLayout::tileRect(int index) const
{
    if (index < 0)
        return {};
    return QRect(QPoint(columnX(index % columns_), top() + (index / columns_) * rowPitch()), item_);
}

int PictureGridLayout::documentHeight(int count) const
{
    // Rows round up: 11 tiles in 5 columns need 3. The top margin is added above and below.
    const int rows = (std::max(count, 0) + columns_ - 1) / columns_;
    return top() + rows * rowPitch() + top();
}

int PictureGridLayout::indexAt(const QPoint &point, int count) const
{
    if (point.y() < top() || count <= 0)
        return -1;
    // Only the row under the point is searched; a point in a gap, or beside the last partial row,
    // gives -1.
    const int row = (point.y() - top()) / rowPitch();
    for (int column = 0; column < columns_; ++column) {
        const int index = row * columns_ + column;
        if (index >= count)
            return -1;
        if (tileRect(index).contains(point))
            return index;
    }
    return -1;
}

std::pair<int, int> PictureGridLayout::indexesInRows(int top, int bottom, int count) const
{
    if (count <= 0 || bottom < top)
        return {0, -1};
    const int tileBottom = this->top() + item_.height(); // first row's bottom edge, exclusive
    // The first row whose tiles reach below `top`, the last starting above `bottom`.
    const int firstRow = top < tileBottom ? 0 : (top - tileBottom) / rowPitch() + 1;
    const int lastRow = std::max(0, (bottom - this->top()) / rowPitch());
    const int first = firstRow * columns_;
    const int last = std::min(count - 1, (lastRow + 1) * columns_ - 1);
    return {first, last};
}

QList<int> PictureGridLayout::indexesIn(const QRect &rect, int count) const
{
    QList<int> out;
    const QRect r = rect.normalized();
    const auto [first, last] = indexesInRows(r.top(), r.bottom(), count);
    for (int index = first; index <= last; ++index)
        if (tileRect(index).intersects(r))
            out.append(index);
    return out;
}
