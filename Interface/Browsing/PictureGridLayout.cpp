#include "PictureGridLayout.h"

#include <algorithm>
#include <utility>

int PictureGridLayout::columnX(int column)
{
    // The first column stands 25 in; each later one 30 points after the
    // previous tile, the second one 55 after the first tile's left edge.
    return column == 0 ? 25 : kTile + 55 + (column - 1) * (kTile + 30);
}

QRect PictureGridLayout::tileRect(int index)
{
    if (index < 0)
        return {};
    return QRect(columnX(index % kColumns), kTop + (index / kColumns) * kRowPitch, kTile, kTile);
}

int PictureGridLayout::documentHeight(int count)
{
    return 130 + (std::max(count, 0) / kColumns) * kRowPitch;
}

int PictureGridLayout::indexAt(const QPoint &point, int count)
{
    if (point.y() < kTop || count <= 0)
        return -1;
    const int row = (point.y() - kTop) / kRowPitch;
    for (int column = 0; column < kColumns; ++column) {
        const int index = row * kColumns + column;
        if (index >= count)
            return -1;
        if (tileRect(index).contains(point))
            return index;
    }
    return -1;
}

std::pair<int, int> PictureGridLayout::indexesInRows(int top, int bottom, int count)
{
    if (count <= 0 || bottom < top)
        return {0, -1};
    // The first row whose tiles reach below `top`.
    const int firstRow = top < kTop + kTile ? 0 : (top - kTop - kTile) / kRowPitch + 1;
    const int lastRow = std::max(0, (bottom - kTop) / kRowPitch);
    const int first = firstRow * kColumns;
    const int last = std::min(count - 1, (lastRow + 1) * kColumns - 1);
    return {first, last};
}
