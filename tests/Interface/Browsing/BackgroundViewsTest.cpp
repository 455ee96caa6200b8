/*
 * Checks the background widgets. A repaint limited to the lower half of a widget must give the
 * same pixels there as a full paint, and FramedPanel keeps its border line at least one pixel
 * wide.
 */
#include "ColorPanel.h"
#include "FramedPanel.h"
#include "CategoryMenuEntry.h"
#include "TiledBackground.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>
#include <memory>

// A partial update (the lower part of a widget, as when a window above it
// moves away) must paint what a full update paints in that part.
TEST(BackgroundViews, APartialUpdatePaintsLikeAFullOne)
{
    std::vector<std::unique_ptr<QWidget>> widgets;
    widgets.push_back(std::make_unique<FramedPanel>());
    widgets.push_back(std::make_unique<TiledBackground>(QStringLiteral("btm-center")));
    widgets.push_back(std::make_unique<ColorPanel>());
    auto entry = std::make_unique<CategoryMenuEntry>(PhotoCategory::PhotoLibrary, QStringLiteral("Photo Library"), 4);
    entry->setIsHover(true);
    widgets.push_back(std::move(entry));
    for (auto &w : widgets) {
        SCOPED_TRACE(w->metaObject()->className());
        // CategoryMenuEntry keeps the size it takes for itself, while the other widgets are given
        // 200 by 90.
        if (!qobject_cast<CategoryMenuEntry *>(w.get()))
            w->resize(200, 90);
        const QImage full = renderOf(*w);
        // The lower part starts at height / 2 and takes the rest, so odd heights lose no row. For
        // 90 rows it spans y 45 to 89; for 91 rows it starts at 45 and is 46 high.
        const QRect part(0, w->height() / 2, w->width(), w->height() - w->height() / 2);
        const QImage partial = renderOf(*w, QRegion(part));
        int differing = 0;
        QPoint firstDifference(-1, -1);
        for (int y = part.top(); y <= part.bottom(); ++y)
            for (int x = part.left(); x <= part.right(); ++x)
                if (partial.pixel(x, y) != full.pixel(x, y) && differing++ == 0)
                    firstDifference = QPoint(x, y);
        EXPECT_EQ(differing, 0) << "first at " << firstDifference.x() << "," << firstDifference.y() << " partial "
                                << std::hex << partial.pixel(firstDifference) << " full " << full.pixel(firstDifference);
    }
}

TEST(BackgroundViews, BorderedPanelKeepsItsLineWidthAboveZero)
{
    FramedPanel panel;
    // A width of zero is raised to 1.0, while a fractional width above it is kept as given.
    panel.setBorderLineSize(0);
    EXPECT_EQ(panel.borderLineSize(), 1.0);
    panel.setBorderLineSize(2.5);
    EXPECT_EQ(panel.borderLineSize(), 2.5);
}
