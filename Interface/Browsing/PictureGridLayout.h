#pragma once

#include <QPoint>
#include <QRect>

// Where the tiles of a picture grid stand: six 104-point tiles to a row,
// columns at x 25, 159, 293, 427, 561 and 695, rows 124 points apart from
// y 20, in a document 822 points wide whose height is 130 plus 124 for
// every full row. Pure functions, so the rule is tested on its own.
class PictureGridLayout {
public:
    PictureGridLayout() = delete;

    static constexpr int kTile = 104;
    static constexpr int kColumns = 6;
    static constexpr int kRowPitch = 124;
    static constexpr int kTop = 20;
    static constexpr int kDocumentWidth = 822;

    static int columnX(int column);
    static QRect tileRect(int index);
    static int documentHeight(int count);
    // The tile under `point` (document coordinates), or -1 for the space
    // between and around tiles.
    static int indexAt(const QPoint &point, int count);
    // The first and last index of tiles meeting the document rows from
    // `top` to `bottom` (inclusive; first > last when none).
    static std::pair<int, int> indexesInRows(int top, int bottom, int count);
};
