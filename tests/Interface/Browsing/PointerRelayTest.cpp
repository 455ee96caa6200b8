// The overview's background relays pointer moves that land on a category's
// own widgets (its area, picture button and name button, all below the
// background) to every category. The moves here go through the window, the
// way a real pointer's do, so they reach the child under the pointer first.

#include "CategoryNameButton.h"
#include "OverviewBackground.h"
#include "CategoryPictureButton.h"
#include "WidgetTestSupport.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

// Two categories laid out as the overview lays them: an area per category
// holding its picture button and, below it, its name button.
struct Categories {
    OverviewBackground background;
    QWidget *area[2];
    CategoryPictureButton *picture[2];
    CategoryNameButton *name[2];

    Categories()
    {
        background.resize(460, 260);
        const PhotoCategory kinds[2] = {PhotoCategory::PhotoLibrary, PhotoCategory::MyAlbums};
        for (int i = 0; i < 2; ++i) {
            area[i] = new QWidget(&background);
            area[i]->setGeometry(20 + 220 * i, 20, 190, 220);
            picture[i] = new CategoryPictureButton(kinds[i], area[i]);
            picture[i]->setGeometry(20, 18, 150, 124);
            picture[i]->setDurationScale(0.05);
            picture[i]->settle();
            name[i] = new CategoryNameButton(kinds[i], QStringLiteral("Category %1").arg(i), 2, area[i]);
            name[i]->setGeometry(20, 170, 150, 30);
            background.addCategory(area[i], picture[i], name[i]);
        }
    }

    // Which category shows the pointer (-1: none); fails when a picture
    // button and its name button disagree.
    int lit() const
    {
        int which = -1;
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(picture[i]->isRaised(), name[i]->isHovered()) << "category " << i;
            if (picture[i]->isRaised())
                which = i;
        }
        return which;
    }

    int litNow() const
    {
        for (int i = 0; i < 2; ++i)
            if (picture[i]->isRaised())
                return i;
        return -1;
    }

    bool settled() const { return !picture[0]->isAnimating() && !picture[1]->isAnimating(); }
};

} // namespace

TEST(PointerRelay, MovesOverACategorysOwnWidgetsLightThatCategoryOnly)
{
    Categories c;
    c.background.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&c.background));

    struct Case {
        const char *where;
        QWidget *widget;
        QPoint at; // in `widget`
        int lit;
    };
    const Case cases[] = {
        {"second picture button", c.picture[1], QPoint(75, 60), 1},
        {"first name button", c.name[0], QPoint(40, 15), 0},
        {"first area, beside its buttons", c.area[0], QPoint(5, 5), 0},
        {"second area, between its buttons", c.area[1], QPoint(95, 160), 1},
        {"background between the areas", &c.background, QPoint(220, 130), -1},
        {"first picture button", c.picture[0], QPoint(75, 60), 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.where);
        // The target is fixed in background coordinates before the move: a
        // raised button has moved up by then.
        const QPoint target = k.widget->mapTo(&c.background, k.at);
        // A report that comes during a running move is dropped by design, and
        // under a real X server a move arrives a little later: the pointer
        // keeps moving by a point until the state has settled where expected.
        QDeadlineTimer deadline(5000);
        for (int nudge = 0; !deadline.hasExpired(); ++nudge) {
            QTest::mouseMove(&c.background, target + QPoint(nudge % 2, 0));
            if (waitUntil([&] { return c.settled() && c.litNow() == k.lit; }, 100))
                break;
        }
        EXPECT_EQ(c.lit(), k.lit);
    }
}
