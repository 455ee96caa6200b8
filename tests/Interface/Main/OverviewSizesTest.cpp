// The overview at every window size: the layout's arithmetic without a
// window (card scale, strip count, least size), the strip's pages when the
// count per page changes, then the main window over a device resized from
// its least size to a large screen, checking that nothing is clipped or
// overlapping.

#include "CategoryNameButton.h"
#include "CategoryPictureButton.h"
#include "PictureButton.h"
#include "NoDeviceView.h"
#include "StripPicture.h"
#include "OverviewLayout.h"
#include "OverviewWindow.h"
#include "StripPages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

// ---- the layout, without a window ---------------------------------------

namespace {

// The room of the strip beside its move buttons, as the view lays it out.
int stripRoom(const OverviewLayout &l, const OverviewLayout::Metrics &m)
{
    return l.contentWidth() - 2 * m.moveWidth - 2 * OverviewLayout::kStripSpacing;
}

int neededHeight(const OverviewLayout &l, const OverviewLayout::Metrics &m)
{
    return OverviewLayout::kMarginTop + l.panelHeight() + l.spacing() + l.columnSize().height() + l.spacing() +
           l.stripPicturesSize().height() + OverviewLayout::kPageGap + m.pageRowHeight +
           OverviewLayout::kMarginBottom;
}

} // namespace

TEST(OverviewLayout, CardsAndStripGrowWithTheSpaceAndAlwaysFitIt)
{
    const OverviewLayout::Metrics m;
    // The overview's space in a main window from its least size to a
    // large screen (band, menu and bottom band taken off).
    struct Case {
        QSize space;
        bool smallerCards; // below the natural size
        bool largest;      // at the largest scale
    };
    const Case cases[] = {
        {{683, 643}, true, false},   {{720, 423}, true, false},   {{752, 500}, true, false},
        {{1000, 583}, false, false}, {{1366, 671}, false, false}, {{1600, 800}, false, true},
        {{1920, 983}, false, true},  {{2560, 1343}, false, true}, {{3800, 700}, false, true},
    };
    OverviewLayout previous;
    QSize previousSpace;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.space.width() << "x" << c.space.height());
        const OverviewLayout l = OverviewLayout::of(c.space, m);
        EXPECT_TRUE(l.fits());
        EXPECT_EQ(l.cardScale() < 1.0, c.smallerCards);
        EXPECT_EQ(l.cardScale() == OverviewLayout::kMaximumScale, c.largest);
        // The column is centred inside the margins and stops at its maximum.
        EXPECT_LE(l.contentWidth(), c.space.width() - 2 * OverviewLayout::kMarginX);
        EXPECT_LE(l.contentWidth(), OverviewLayout::kMaximumContentWidth);
        // The four columns, the panel and the strip fit the column's width,
        // everything fits the height.
        EXPECT_LE(4 * l.columnSize().width() + 3 * OverviewLayout::kCardGap, l.contentWidth());
        EXPECT_LE(l.stripPicturesSize().width(), stripRoom(l, m));
        EXPECT_LE(neededHeight(l, m), c.space.height());
        // As many pictures as fit: one more would not.
        EXPECT_GT(l.stripPicturesSize().width() + l.tileSize() + l.tileGap(), stripRoom(l, m));
        EXPECT_EQ(l.tileX(1) - l.tileX(0), l.tileSize() + l.tileGap());
        // The card rises inside its column and its focus ring has room.
        EXPECT_GE(l.cardRect().top() - l.rise(), 0);
        EXPECT_GE(l.cardRect().left(), 3);
        EXPECT_LE(l.cardRect().right() + 3, l.columnSize().width() - 1);
        EXPECT_GT(l.nameTop(), l.cardRect().bottom());
        EXPECT_LE(l.nameTop() + m.nameHeight, l.columnSize().height());
        if (l.cardScale() < 1.0) {
            EXPECT_LT(l.panelHeight(), OverviewLayout::kPanelHeight);
        }
        // A larger space never makes anything smaller.
        if (previousSpace.isValid() && c.space.width() >= previousSpace.width() &&
            c.space.height() >= previousSpace.height()) {
            EXPECT_GE(l.cardScale(), previous.cardScale());
            EXPECT_GE(l.stripCount(), previous.stripCount());
        }
        previous = l;
        previousSpace = c.space;
    }
    // The usual window shows the cards as designed; a large screen uses its
    // room with larger cards and pictures, in a column of limited width.
    const OverviewLayout usual = OverviewLayout::of({1000, 583}, m);
    const OverviewLayout large = OverviewLayout::of({2560, 1343}, m);
    EXPECT_EQ(usual.cardScale(), 1.0);
    EXPECT_EQ(usual.panelHeight(), OverviewLayout::kPanelHeight);
    EXPECT_GT(large.cardScale(), usual.cardScale());
    EXPECT_GT(large.tileSize(), usual.tileSize());
    EXPECT_GE(large.stripCount(), usual.stripCount());
    EXPECT_EQ(large.contentWidth(), OverviewLayout::kMaximumContentWidth);
    EXPECT_GT(large.spacing(), usual.spacing());
    EXPECT_LE(large.spacing(), OverviewLayout::kLargestSpacing);
}

TEST(OverviewLayout, BelowItsLeastSizeTheContentKeepsTheSmallestCardsAndScrolls)
{
    const OverviewLayout::Metrics m;
    const OverviewLayout roomy = OverviewLayout::of({2000, 1400}, m);
    for (const QSize space : {QSize(500, 300), QSize(1200, 250), QSize(300, 1200)}) {
        SCOPED_TRACE(testing::Message() << space.width() << "x" << space.height());
        const OverviewLayout l = OverviewLayout::of(space, m);
        EXPECT_FALSE(l.fits());
        EXPECT_EQ(l.cardScale(), OverviewLayout::kMinimumScale);
        EXPECT_TRUE(l.minimumSize().width() > space.width() || l.minimumSize().height() > space.height());
        // The least size does not depend on the space given.
        EXPECT_EQ(l.minimumSize(), roomy.minimumSize());
        EXPECT_GE(l.stripCount(), 1);
        EXPECT_LE(4 * l.columnSize().width() + 3 * OverviewLayout::kCardGap,
                  l.minimumSize().width() - 2 * OverviewLayout::kMarginX);
    }
    // The least size is exactly what fits.
    EXPECT_TRUE(OverviewLayout::of(roomy.minimumSize(), m).fits());
    EXPECT_FALSE(OverviewLayout::of(roomy.minimumSize() - QSize(0, 1), m).fits());
    EXPECT_FALSE(OverviewLayout::of(roomy.minimumSize() - QSize(1, 0), m).fits());
}

TEST(OverviewLayout, WideNamesAndAWidePanelWidenTheColumns)
{
    OverviewLayout::Metrics m;
    m.nameWidth = 260;
    const OverviewLayout l = OverviewLayout::of({1600, 900}, m);
    EXPECT_GE(l.columnSize().width(), 268);
    EXPECT_LE(4 * l.columnSize().width() + 3 * OverviewLayout::kCardGap, l.contentWidth());
    // A panel wider than the space: the content scrolls instead of
    // squeezing the panel.
    m = OverviewLayout::Metrics();
    m.panelMinimumWidth = 900;
    EXPECT_FALSE(OverviewLayout::of({800, 900}, m).fits());
    EXPECT_GE(OverviewLayout::of({800, 900}, m).minimumSize().width(), 900 + 2 * OverviewLayout::kMarginX);
}

TEST(StripPages, AChangedCountPerPageKeepsThePictureShown)
{
    struct Case {
        int count, page, perPage; // before
        int keep;                 // the picture kept in view
        int newPerPage;
        int newPage, newFirst;
    };
    const Case cases[] = {
        {30, 2, 8, 8, 5, 2, 5},    // fewer per page: the page of picture 8
        {30, 3, 8, 19, 5, 4, 15},  // the focused picture 19, not the page's first
        {30, 4, 8, 24, 12, 3, 24}, // more per page
        {30, 2, 8, 8, 40, 1, 0},   // all on one page
        {7, 1, 3, 0, 1, 1, 0},
        {0, 1, 8, 0, 3, 1, 0},     // no pictures: one empty page
        {10, 1, 8, 99, 4, 3, 8},   // a picture past the end: the last page
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " pictures, keep " << c.keep);
        const StripPages before(c.count, c.page, c.perPage);
        const StripPages after = before.withPerPage(c.newPerPage, c.keep);
        EXPECT_EQ(after.perPage(), c.newPerPage);
        EXPECT_EQ(after.count(), c.count);
        EXPECT_EQ(after.page(), c.newPage);
        EXPECT_EQ(after.first(), c.newFirst);
        if (c.keep < c.count) {
            EXPECT_GE(c.keep, after.first());
            EXPECT_LT(c.keep, after.first() + after.size());
        }
    }
}

// ---- the main window at every size --------------------------------------

namespace {

QString where(const QWidget *w)
{
    QString path;
    for (const QWidget *p = w; p; p = p->parentWidget()) {
        const QString name = p->objectName().isEmpty() ? QString::fromLatin1(p->metaObject()->className())
                                                       : p->objectName();
        path = path.isEmpty() ? name : name + QLatin1Char('/') + path;
    }
    return path;
}

bool decoration(const QWidget *w)
{
    return w->testAttribute(Qt::WA_TransparentForMouseEvents);
}

// Every visible widget below `root` lies inside its parent (the scrolled
// content inside the scroll area's viewport too, unless `scrolls`); no two
// visible siblings that take the pointer overlap (decorations such as
// shadows and focus rings may); every text fits its widget.
void expectLaidOut(QWidget *root, bool scrolls = false)
{
    const QList<QWidget *> all = root->findChildren<QWidget *>();
    for (QWidget *w : all) {
        if (!w->isVisibleTo(root) || w->isWindow())
            continue;
        QWidget *parent = w->parentWidget();
        const bool scrolled = scrolls && parent->objectName() == QLatin1String("qt_scrollarea_viewport");
        if (!scrolled && !parent->rect().contains(w->geometry()))
            ADD_FAILURE() << qPrintable(where(w)) << " at " << w->geometry().x() << "," << w->geometry().y() << " "
                          << w->width() << "x" << w->height() << " is clipped by its parent of " << parent->width()
                          << "x" << parent->height();
        if (auto *label = qobject_cast<QLabel *>(w); label && !label->text().isEmpty()) {
            const QRect r = label->contentsRect();
            const QFontMetrics metrics(label->font());
            const bool fits = label->wordWrap()
                                  ? label->heightForWidth(label->width()) <= label->height()
                                  : metrics.horizontalAdvance(label->text()) <= r.width() && metrics.height() <= r.height();
            if (!fits)
                ADD_FAILURE() << qPrintable(where(w)) << " cuts its text \"" << qPrintable(label->text()) << "\" at "
                              << w->width() << "x" << w->height();
        }
        if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            const QSize hint = button->minimumSizeHint().expandedTo(button->sizeHint());
            if (button->width() < hint.width() || button->height() < hint.height())
                ADD_FAILURE() << qPrintable(where(w)) << " is " << w->width() << "x" << w->height()
                              << ", smaller than its " << hint.width() << "x" << hint.height();
        }
        if (decoration(w))
            continue;
        for (QWidget *other : all) {
            if (other == w || other->parentWidget() != parent || !other->isVisibleTo(root) || decoration(other) ||
                other->isWindow() || other < w)
                continue;
            if (w->geometry().intersects(other->geometry()))
                ADD_FAILURE() << qPrintable(where(w)) << " overlaps " << qPrintable(where(other));
        }
    }
}

// Lets posted layout requests and resizes run.
void settle()
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 20)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    settleLayouts();
}

void saveShot(QWidget *window, const QString &name)
{
    // For looking at the result: SNAPVALE_OVERVIEW_SHOTS=<folder>.
    const QString folder = qEnvironmentVariable("SNAPVALE_OVERVIEW_SHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1"));
    window->grab().save(QStringLiteral("%1/%2@%3x.png").arg(folder, name, scale));
}

} // namespace

TEST(OverviewSizes, FromTheLeastWindowToALargeScreenNothingIsClippedOrOverlapping)
{
    OverviewWindow f(DeviceOptions::demo(QStringLiteral("8.3")));
    ASSERT_FALSE(::testing::Test::HasFailure());
    MainWindow &window = *f.window;
    DeviceOverview *o = f.overview();
    const int all = int(window.session()->lists().allPhotos->size());
    // Half of a 1366 x 768 screen, the least size, small windows, usual
    // screens and a large one.
    const QSize sizes[] = {{683, 740}, {680, 520}, {720, 520}, {800, 600}, {1024, 700}, {1366, 768},
                           {1600, 900}, {1920, 1080}, {2560, 1440}, {720, 520}};
    int lastCount = 0;
    for (const QSize size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        window.resize(size);
        settle();
        ASSERT_EQ(window.size(), size) << "the window may not be this small";
        saveShot(&window, QStringLiteral("overview-%1x%2").arg(size.width()).arg(size.height()));
        // No scrolling from the least size up.
        EXPECT_FALSE(o->scrollArea()->verticalScrollBar()->isVisible());
        EXPECT_FALSE(o->scrollArea()->horizontalScrollBar()->isVisible());
        expectLaidOut(o);
        // The strip shows as many pictures as fit and its move buttons;
        // the page line tells the truth.
        const int perPage = o->layout().stripCount();
        EXPECT_EQ(o->pages().perPage(), perPage);
        EXPECT_EQ(o->stripPhotos().size(), std::min(perPage, all - o->pages().first()));
        int shown = 0;
        for (StripPicture *v : o->stripViews())
            shown += v->isVisibleTo(o) ? 1 : 0;
        EXPECT_EQ(shown, o->stripPhotos().size());
        EXPECT_TRUE(o->rightMoveButton()->isVisibleTo(o));
        EXPECT_EQ(o->pageDownText(), QString::number((all + perPage - 1) / perPage));
        // The cards never reach the device panel.
        const QRect panel(o->devicePanel()->mapTo(o, QPoint()), o->devicePanel()->size());
        for (PhotoCategory c : {PhotoCategory::CameraRoll, PhotoCategory::MyAlbums}) {
            QWidget *column = o->categoryColumn(c);
            EXPECT_FALSE(panel.intersects(QRect(column->mapTo(o, QPoint()), column->size())));
        }
        if (size.width() >= 1366) {
            EXPECT_GE(perPage, lastCount);
        }
        lastCount = perPage;
    }
}

TEST(OverviewSizes, ResizingKeepsThePageOfThePictureInViewAndTheFocusOnIt)
{
    DeviceOptions options = DeviceOptions::demo(QStringLiteral("8.3"));
    OverviewWindow f(options, QSize(1600, 900));
    ASSERT_FALSE(::testing::Test::HasFailure());
    MainWindow &window = *f.window;
    DeviceOverview *o = f.overview();
    o->rightMove();
    o->rightMove();
    const int wide = o->pages().perPage();
    ASSERT_GT(wide, 3);
    // The focus on the third picture of the third page.
    StripPicture *focused = o->stripViews().at(2);
    focused->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(focused->hasFocus());
    const PhotoRecordPtr photo = focused->photo();
    const int index = o->pages().first() + 2;

    window.resize(720, 520);
    settle();
    const int narrow = o->pages().perPage();
    ASSERT_LT(narrow, wide);
    EXPECT_EQ(o->pages().page(), index / narrow + 1);
    EXPECT_EQ(o->pageUpText(), QString::number(index / narrow + 1));
    EXPECT_TRUE(o->stripPhotos().contains(photo));
    QWidget *now = QApplication::focusWidget();
    auto *view = qobject_cast<StripPicture *>(now);
    ASSERT_NE(view, nullptr) << "the focus left the strip";
    EXPECT_EQ(view->photo(), photo);

    // Without the focus on the strip, the page's first picture stays in view.
    o->setFocus();
    const PhotoRecordPtr first = o->stripPhotos().first();
    window.resize(1920, 1080);
    settle();
    EXPECT_TRUE(o->stripPhotos().contains(first));
}

TEST(OverviewSizes, ALongDeviceNameIsCutAndTooSmallAViewScrollsInsteadOfOverlapping)
{
    DeviceOptions options = DeviceOptions::demo(QStringLiteral("8.3"));
    options.deviceName = QString(120, QLatin1Char('W'));
    OverviewWindow f(options, QSize(720, 520));
    ASSERT_FALSE(::testing::Test::HasFailure());
    DeviceOverview *o = f.overview();
    settle();
    expectLaidOut(o);
    EXPECT_EQ(o->deviceName(), options.deviceName);

    // A tiling window manager may make the window smaller than its least
    // size: the content scrolls and still nothing overlaps.
    f.window->setMinimumSize(0, 0);
    f.window->resize(560, 400);
    settle();
    ASSERT_EQ(f.window->size(), QSize(560, 400));
    saveShot(f.window.get(), QStringLiteral("overview-560x400"));
    EXPECT_TRUE(o->scrollArea()->verticalScrollBar()->isVisible());
    EXPECT_TRUE(o->scrollArea()->horizontalScrollBar()->isVisible());
    expectLaidOut(o, true);
}

TEST(OverviewSizes, TheNoDeviceViewFitsTheLeastWindow)
{
    MainWindow window;
    window.noConnectView()->setServiceProblem(QStringLiteral("The USB device service is not running, so devices "
                                                             "plugged in cannot be seen. Start it, then try again."));
    window.resize(window.minimumSize());
    window.show();
    settle();
    EXPECT_LE(window.minimumWidth(), 720);
    EXPECT_LE(window.minimumHeight(), 520);
    EXPECT_EQ(window.size(), window.minimumSize());
    // Its own least size fits too: it never holds the window wider.
    EXPECT_LE(window.noConnectView()->minimumSizeHint().width(), window.minimumWidth());
    EXPECT_LE(window.noConnectView()->minimumSizeHint().height(), window.minimumHeight());
    saveShot(&window, QStringLiteral("no-device-least"));
    expectLaidOut(window.noConnectView());
}
