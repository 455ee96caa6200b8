#pragma once

#include <QRect>
#include <QSize>

// The sizes of the device overview for the space it is given, worked out
// without a window.
//
// The overview stacks the device panel, the row of four category cards and
// the picture strip (with its "Page n / m" line) in one centred column. The
// cards are drawn at a scale: the largest one (in steps of 0.05, between
// kMinimumScale and kMaximumScale) at which the column fits both the width
// and the height. The device panel shrinks to its content's height when the
// cards are below their natural size; the strip's pictures grow with the
// cards above it. The strip shows as many pictures as fit beside its two
// move buttons, at least one. On large windows the column stops at
// kMaximumContentWidth and is centred, and the room between panel, cards
// and strip grows up to kLargestSpacing; what is left is shared above and
// below the whole (the content is centred in the height too).
//
// When even the smallest scale does not fit, the layout keeps that scale
// and minimumSize() says how large the content is: the overview scrolls.
class OverviewLayout {
public:
    // What the widgets themselves need, measured from their fonts.
    struct Metrics {
        int nameWidth = 130;      // the widest category name button
        int nameHeight = 24;      // a category name button's height
        int panelMinimum = 132;   // the device panel's smallest height
        int panelMinimumWidth = 560; // the device panel's smallest width
        int pageRowHeight = 17;   // the "Page n / m" line
        int moveWidth = 32;       // one move button beside the strip
    };

    // The card's picture button at scale 1 and the column of its category
    // (room to rise above, the shadow and the name button below).
    static constexpr QSize kCardSize{150, 124};
    static constexpr int kColumnWidth = 170;
    static constexpr int kCardTop = 18;      // above the card: it rises into it
    static constexpr int kRise = 15;
    static constexpr int kShadowHeight = 16;
    static constexpr int kShadowOverlap = 4; // the shadow peeks from under the card
    static constexpr int kNameGap = 12;      // between the shadow and the name
    static constexpr int kNameBottom = 4;
    static constexpr int kCardGap = 24;      // between two category columns

    static constexpr int kTile = 70;         // a strip picture at scale 1
    static constexpr int kLargestTile = 100;
    static constexpr int kStripSpacing = 14; // between the move buttons and the pictures
    static constexpr int kPageGap = 8;       // above the "Page n / m" line
    static constexpr int kTileMargin = 4;    // room for a focus ring around the pictures

    static constexpr int kPanelHeight = 162;
    static constexpr int kMarginX = 24;
    static constexpr int kMarginTop = 16;
    static constexpr int kMarginBottom = 12;
    static constexpr int kSpacing = 10;      // the least room between panel, cards and strip
    static constexpr int kLargestSpacing = 56;
    static constexpr int kMaximumContentWidth = 1200;

    static constexpr double kMinimumScale = 0.6;
    static constexpr double kMaximumScale = 1.3;
    static constexpr int kNaturalWidth = 1050;

    static OverviewLayout of(const QSize &space, const Metrics &metrics);

    double cardScale() const { return scale_; }
    // The category's column and, inside it, the card, its shadow and the
    // name button's top (the name is centred across the column).
    QSize columnSize() const { return column_; }
    QRect cardRect() const { return card_; }
    QRect shadowRect() const { return shadow_; }
    int nameTop() const { return nameTop_; }
    int rise() const { return rise_; }

    int panelHeight() const { return panelHeight_; }
    // The room between the panel and the cards and between the cards and
    // the strip.
    int spacing() const { return spacing_; }
    // The width of the centred column holding panel, cards and strip.
    int contentWidth() const { return contentWidth_; }

    int tileSize() const { return tile_; }
    int tileGap() const { return tileGap_; }
    int stripCount() const { return stripCount_; }
    // The pictures' row: `stripCount` tiles with their gaps and margins.
    QSize stripPicturesSize() const;
    // The x of tile `index` inside that row.
    int tileX(int index) const;

    // The least size of the whole content (margins included); larger than
    // the space given when the overview has to scroll.
    QSize minimumSize() const { return minimum_; }
    bool fits() const { return fits_; }

private:
    static OverviewLayout at(double scale, int contentWidth, const Metrics &metrics);
    int neededWidth() const;
    int neededHeight(const Metrics &metrics) const;

    double scale_ = 1.0;
    QSize column_;
    QRect card_;
    QRect shadow_;
    int nameTop_ = 0;
    int rise_ = kRise;
    int panelHeight_ = kPanelHeight;
    int spacing_ = kSpacing;
    int contentWidth_ = 0;
    int tile_ = kTile;
    int tileGap_ = 26;
    int stripCount_ = 1;
    QSize minimum_;
    bool fits_ = true;
};
