/*
 * Works out the overview's geometry from numbers alone. at() builds a layout for one card scale
 * and a content width. of() walks the scales from kMaximumScale down to kMinimumScale in 20ths,
 * keeps the first whose needed width and height fit the space, and otherwise falls back to the
 * smallest scale marked as not fitting.
 */
#include "OverviewLayout.h"

#include <algorithm>
#include <cmath>

namespace {

// Halves round away from zero: 150 × 0.65 = 97.5 gives 98.
int scaled(int value, double scale)
{
    return int(std::lround(value * scale));
}

// The scales tried, largest first, in steps of 0.05 (20ths, so that no
// rounding of a running sum can skip one).
constexpr int kSteps = 20;

} // namespace

OverviewLayout OverviewLayout::at(double scale, int contentWidth, const Metrics &metrics)
{
    OverviewLayout l;
    l.scale_ = scale;
    const QSize card(scaled(kCardSize.width(), scale), scaled(kCardSize.height(), scale));
    // The column is at least 8 px wider than both the name and the card. At scale 0.6 this is
    // max(102, 138, 98), so 138 with the default name width.
    const int columnWidth = std::max({scaled(kColumnWidth, scale), metrics.nameWidth + 8, card.width() + 8});
    l.rise_ = scaled(kRise, scale);
    // The card is centred in the column: (138 − 90) / 2 = 24 at scale 0.6.
    l.card_ = QRect(QPoint((columnWidth - card.width()) / 2, scaled(kCardTop, scale)), card);
    l.shadow_ = QRect(l.card_.x(), l.card_.bottom() + 1 - scaled(kShadowOverlap, scale), card.width(),
                      std::max(4, scaled(kShadowHeight, scale)));
    l.nameTop_ = l.shadow_.bottom() + 1 + scaled(kNameGap, scale);
    l.column_ = QSize(columnWidth, l.nameTop_ + metrics.nameHeight + kNameBottom);

    // The panel never grows past 162 and never drops below panelMinimum: at scale 0.6, max(132,
    // min(162, 97)) = 132.
    l.panelHeight_ = std::max(metrics.panelMinimum, std::min(kPanelHeight, scaled(kPanelHeight, scale)));
    // Tiles grow only above scale 1 and are capped at 100: 1.3 gives 91, while 0.6 gives 42, which
    // is clamped to 70.
    l.tile_ = std::clamp(scaled(kTile, scale), kTile, kLargestTile);
    // The gap keeps its ratio to the tile: 91 × 26 / 70 = 33 with integer division.
    l.tileGap_ = l.tile_ * 26 / kTile;
    l.contentWidth_ = contentWidth;
    const int room = contentWidth - 2 * metrics.moveWidth - 2 * kStripSpacing - 2 * kTileMargin;
    // n tiles need n·tile + (n−1)·gap. For a content width of 1000, room = 900, and (900 + 26) /
    // 96 = 9 tiles, which take 838 px. Room that is zero or negative still gives 1.
    l.stripCount_ = std::max(1, (room + l.tileGap_) / (l.tile_ + l.tileGap_));
    return l;
}

int OverviewLayout::neededWidth() const
{
    // The width is either four columns with three gaps, or a strip of a single tile with its
    // margins and spacing, whichever is wider.
    return std::max(4 * column_.width() + 3 * kCardGap, tile_ + 2 * kTileMargin + 2 * kStripSpacing);
}

int OverviewLayout::neededHeight(const Metrics &metrics) const
{
    return kMarginTop + panelHeight_ + kSpacing + column_.height() + kSpacing + tile_ + 2 * kTileMargin + kPageGap +
           metrics.pageRowHeight + kMarginBottom;
}

OverviewLayout OverviewLayout::of(const QSize &space, const Metrics &metrics)
{
    // The content never gets wider than 1200, however wide the space.
    const int available = std::min(space.width() - 2 * kMarginX, kMaximumContentWidth);
    const int stripMinimum = 2 * metrics.moveWidth + 2 * kStripSpacing + kTile + 2 * kTileMargin;
    const int widthFloor = std::max(metrics.panelMinimumWidth, stripMinimum);

    // The content at the smallest scale says how small the overview can be.
    const OverviewLayout smallest = at(kMinimumScale, 0, metrics);
    // The smallest layout is built with a content width of 0, since only its needed sizes are
    // used.
    const QSize minimum(std::max(smallest.neededWidth(), widthFloor) + 2 * kMarginX,
                        smallest.neededHeight(metrics));

    // The steps run from 26 (1.3) down to 12 (0.6).
    const int largest = int(std::lround(kMaximumScale * kSteps));
    const int least = int(std::lround(kMinimumScale * kSteps));
    // Scales above space width / 1050 are skipped, but never below 1, so scales up to 1.0 are
    // always tried.
    const double widest = std::max(1.0, double(space.width() - 2 * kMarginX) / kNaturalWidth);
    for (int step = largest; step >= least; --step) {
        if (double(step) / kSteps > widest)
            continue;
        OverviewLayout l = at(double(step) / kSteps, available, metrics);
        const int height = l.neededHeight(metrics);
        // If the available width is below the panel or strip floor, no scale passes and the
        // fallback is used.
        if (available >= widthFloor && l.neededWidth() <= available && height <= space.height()) {
            l.minimum_ = minimum;
            // The spacing grows by a quarter of the spare height, capped at 56: 100 spare gives
            // 35, 400 spare gives 56.
            l.spacing_ = kSpacing + std::min((space.height() - height) / 4, kLargestSpacing - kSpacing);
            return l;
        }
    }
    // Too small even for the smallest cards: the content keeps its least
    // size and scrolls.
    OverviewLayout l = at(kMinimumScale, std::max(available, minimum.width() - 2 * kMarginX), metrics);
    l.minimum_ = minimum;
    l.fits_ = false;
    return l;
}

QSize OverviewLayout::stripPicturesSize() const
{
    // The row is n tiles, n − 1 gaps and a margin on each side.
    return QSize(stripCount_ * tile_ + (stripCount_ - 1) * tileGap_ + 2 * kTileMargin, tile_ + 2 * kTileMargin);
}

int OverviewLayout::tileX(int index) const
{
    // With 70-px tiles and 26-px gaps, tile 2 sits at 4 + 2 × 96 = 196.
    return kTileMargin + index * (tile_ + tileGap_);
}
