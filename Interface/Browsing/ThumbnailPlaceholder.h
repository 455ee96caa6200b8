#pragma once

#include "ThumbnailState.h"

#include <QColor>
#include <QRectF>

class QPainter;
class QPalette;

// What every view paints where a picture's thumbnail is not at hand, so the
// two reasons look different everywhere: "loading" is a plain neutral tile
// (the thumbnail is on its way), "no picture" the same tile with a
// broken-picture glyph (the picture has none and never will). Colours come
// from the palette, so both looks follow light and dark themes; the glyph is
// drawn from its vector picture at the painter's device pixel ratio.
class ThumbnailPlaceholder {
public:
    ThumbnailPlaceholder() = delete;

    // Paints the look of `state` into `rect` with corners of `radius`
    // (Ready paints the loading look: the image is not at hand yet). The
    // glyph is centred in `glyphArea` (inside `rect`; the whole of it when
    // empty), for a tile partly hidden under other drawings.
    static void paint(QPainter *painter, const QRectF &rect, ThumbnailState state, const QPalette &palette,
                      qreal radius = 4, const QRectF &glyphArea = QRectF());

    static QColor tileColour(const QPalette &palette);
    static QColor glyphColour(const QPalette &palette);
    // The glyph's side in a rectangle of `side` points.
    static int glyphSide(qreal side);
};
