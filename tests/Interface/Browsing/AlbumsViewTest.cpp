// My Albums over lists: one card per album in the device's order, then the
// pseudo albums Video and Panoramas when there are any; counts and title;
// the empty state; selection by click, ground click and Ctrl+A; opening by
// double click and Enter; and keys the grid does not own going on to the
// window.

#include "Localization.h"
#include "AlbumCardLabel.h"
#include "AlbumCardTile.h"
#include "AlbumGrid.h"
#include "PictureButton.h"
#include "AlbumsView.h"
#include "AlbumCard.h"
#include "PhotoCategory.h"
#include "WidgetTestSupport.h"
#include "ShownWindow.h"

#include <QAction>
#include <QKeyEvent>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

PhotoRecordPtr makeAlbum(int key, int kind, const QString &title)
{
    auto a = std::make_shared<PhotoRecord>();
    a->albumZpk = key;
    a->albumKind = kind;
    a->albumTitle = title;
    return a;
}

// Three albums (a synced one with 3 pictures, a device-made one with 1, an
// empty synced one) over 8 pictures, two of them videos and one a panorama.
struct AlbumsFixture {
    AlbumsFixture()
    {
        all = makeRecords(8, 4); // pictures 4 and 8 are videos
        all->at(1)->photoKindSubtype = 1;
        albums = makePhotoList();
        albums->append(makeAlbum(20, 1550, QStringLiteral("Trip")));
        albums->append(makeAlbum(21, 2, QStringLiteral("Made on the phone")));
        albums->append(makeAlbum(22, 1550, QStringLiteral("Empty")));
        PhotoList trip = makePhotoList();
        trip->append({all->at(0), all->at(1), all->at(2)});
        PhotoList phone = makePhotoList();
        phone->append(all->at(5));
        members.insert(20, trip);
        members.insert(21, phone);
        view.resize(900, 560);
        view.setLists(albums, members, all);
        EXPECT_TRUE(showActive(&view)); // the keyboard needs an active window
    }
    AlbumCardTile *tile(int key) const { return view.card(key)->albumView(); }

    PhotoList all;
    PhotoList albums;
    QMap<int, PhotoList> members;
    AlbumsView view{nullptr};
};

} // namespace

TEST(AlbumsView, CardsFollowTheAlbumsAndThePseudoAlbumsComeLast)
{
    AlbumsFixture f;
    const auto cards = f.view.cards();
    ASSERT_EQ(cards.size(), 5);
    const struct {
        int key, kind, count;
        QString title;
    } expected[] = {{20, 1550, 3, "Trip"},
                    {21, 2, 1, "Made on the phone"},
                    {22, 1550, 0, "Empty"},
                    {-100, 2, 2, Localization::text("NVXAlbums_Video")},
                    {-101, 2, 1, Localization::text("NVXAlbums_Panoramas")}};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cards[i]->albumZpk(), expected[i].key);
        EXPECT_EQ(cards[i]->albumKind(), expected[i].kind);
        EXPECT_EQ(cards[i]->photoCounts(), expected[i].count);
        EXPECT_EQ(cards[i]->title(), expected[i].title);
        EXPECT_EQ(cards[i]->nameLabel()->text().isEmpty(), false);
        // Cards are laid out in rows, left to right, without overlapping.
        if (i > 0) {
            EXPECT_FALSE(cards[i]->geometry().intersects(cards[i - 1]->geometry()));
        }
    }
    EXPECT_EQ(f.view.card(20)->countLabel()->title(), Localization::text("NVXAlbums_Count").arg(3));
    EXPECT_EQ(f.view.card(21)->countLabel()->title(), Localization::text("NVXAlbums_Count_Single"));
    EXPECT_NE(Localization::text("NVXAlbums_Panoramas"), QString());
    // The newest picture is the cover that is asked for.
    EXPECT_EQ(f.view.card(20)->coverPhoto(), f.all->at(0));
    EXPECT_EQ(f.view.card(22)->coverPhoto(), nullptr);
    // The title counts the albums (as the sidebar and the overview do), not
    // the Video and Panoramas cards.
    EXPECT_EQ(f.view.titleText(), Localization::text("NVXBrowser_Title_Count")
                                      .arg(PhotoCategories::displayName(PhotoCategory::MyAlbums))
                                      .arg(3));
    EXPECT_FALSE(f.view.isShowingEmptyState());

    // Without videos and panoramas only the albums show; without albums,
    // the empty state.
    f.view.setLists(f.albums, f.members, makeRecords(3));
    EXPECT_EQ(f.view.cards().size(), 3);
    f.view.setLists(makePhotoList(), {}, makeRecords(3));
    EXPECT_TRUE(f.view.cards().isEmpty());
    EXPECT_TRUE(f.view.isShowingEmptyState());
    EXPECT_EQ(f.view.titleText(), Localization::text("NVXBrowser_Title_Count")
                                      .arg(PhotoCategories::displayName(PhotoCategory::MyAlbums))
                                      .arg(0));
}

TEST(AlbumsView, ClicksSelectAsOnTheDesktopTheGroundClearsAndButtonsFollowTheSelection)
{
    AlbumsFixture f;
    QSignalSpy asked(&f.view, &AlbumsView::actionRequested);
    using A = AlbumsView::Action;
    for (A a : {A::Rename, A::Export, A::Delete})
        EXPECT_FALSE(f.view.button(a)->isEnabled());
    for (A a : {A::Refresh, A::NewAlbum, A::Import})
        EXPECT_TRUE(f.view.button(a)->isEnabled());

    // A click selects one card, Ctrl+click toggles, Shift+click selects
    // the cards from the anchor.
    QTest::mouseClick(f.tile(20), Qt::LeftButton, {}, QPoint(80, 80));
    QTest::mouseClick(f.tile(22), Qt::LeftButton, {}, QPoint(80, 80));
    EXPECT_EQ(f.view.selectedKeys(), (QList<int>{22}));
    for (A a : {A::Rename, A::Export, A::Delete})
        EXPECT_TRUE(f.view.button(a)->isEnabled());
    // With the Video card in the selection, Rename and Delete are not offered.
    QTest::mouseClick(f.tile(-100), Qt::LeftButton, Qt::ControlModifier, QPoint(80, 80));
    EXPECT_EQ(f.view.selectedKeys(), (QList<int>{22, -100}));
    EXPECT_TRUE(f.view.button(A::Export)->isEnabled());
    for (A a : {A::Rename, A::Delete})
        EXPECT_FALSE(f.view.button(a)->isEnabled());
    QTest::mouseClick(f.tile(20), Qt::LeftButton, Qt::ShiftModifier, QPoint(80, 80));
    EXPECT_EQ(f.view.selectedKeys(), (QList<int>{20, 21, 22, -100})) << "from the anchor -100 back to 20";
    QTest::mouseClick(f.tile(21), Qt::LeftButton, Qt::ControlModifier, QPoint(80, 80));
    QTest::mouseClick(f.tile(20), Qt::LeftButton, Qt::ControlModifier, QPoint(80, 80));
    QTest::mouseClick(f.tile(22), Qt::LeftButton, Qt::ControlModifier, QPoint(80, 80));
    EXPECT_EQ(f.view.selectedKeys(), (QList<int>{-100}));

    f.view.button(A::Export)->click();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0][0].value<A>(), A::Export);
    EXPECT_EQ(asked[0][1].value<QList<int>>(), (QList<int>{-100}));

    // A click on the ground between the cards, or on a card's name, is not
    // a click on a tile: only the ground clears the selection.
    QWidget *document = f.view.albumGrid()->widget();
    QTest::mouseClick(f.view.card(20)->nameLabel(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(f.view.selectedKeys(), (QList<int>{-100}));
    QTest::mouseClick(document, Qt::LeftButton, Qt::ControlModifier, QPoint(5, 5));
    EXPECT_EQ(f.view.selectedKeys(), (QList<int>{-100})) << "Ctrl keeps the selection";
    QTest::mouseClick(document, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(f.view.selectedKeys().isEmpty());
    EXPECT_FALSE(f.view.button(A::Delete)->isEnabled());

    // The selection of cards still there survives new lists.
    f.view.selectKeys({21, 22});
    f.view.setLists(f.albums, f.members, f.all);
    EXPECT_EQ(f.view.selectedKeys(), (QList<int>{21, 22}));
}

TEST(AlbumsView, DoubleClickAndEnterOpenTheCardCtrlAOwnedOtherKeysGoOn)
{
    for (bool secondPress : {false, true}) {
        AlbumsFixture f;
        QSignalSpy opened(&f.view, &AlbumsView::openRequested);
        doubleClick(f.tile(22), QPoint(80, 80), secondPress);
        ASSERT_EQ(opened.size(), 1) << secondPress;
        EXPECT_EQ(opened[0][0].toInt(), 22); // an empty album opens too
        EXPECT_EQ(f.view.selectedKeys(), (QList<int>{22}));
    }

    // The view inside a window with its own shortcut: the grid takes
    // Ctrl+A and Enter, and lets everything else reach the window.
    QMainWindow window;
    auto *view = new AlbumsView(nullptr, &window);
    AlbumsFixture data;
    view->setLists(data.albums, data.members, data.all);
    window.setCentralWidget(view);
    int windowShortcut = 0;
    auto *action = new QAction(&window);
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    QObject::connect(action, &QAction::triggered, &window, [&] { ++windowShortcut; });
    window.addAction(action);
    window.resize(900, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    view->albumGrid()->setFocus();
    ASSERT_TRUE(waitUntil([&] { return view->albumGrid()->hasFocus(); }));

    QSignalSpy opened(view, &AlbumsView::openRequested);
    QTest::keyClick(view->albumGrid(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(view->selectedKeys().size(), view->cards().size());
    QTest::keyClick(view->albumGrid(), Qt::Key_Return);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0][0].toInt(), 20);

    QTest::keyClick(view->albumGrid(), Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(windowShortcut, 1);
    // A key the grid does not own is left unaccepted for its parents.
    QKeyEvent other(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QCoreApplication::sendEvent(view->albumGrid(), &other);
    EXPECT_FALSE(other.isAccepted());
}

TEST(AlbumsView, TheDeviceMadeMarkTheHoverAndTheSelectionAreDrawn)
{
    AlbumsFixture f;
    // Same cover (none) for both tiles: a device-made album differs from a
    // computer one only by its mark in the top right corner.
    AlbumCardTile synced(1, 1550, 0), made(2, 2, 0);
    const QImage plain = renderOf(synced), marked = renderOf(made);
    const QRect mark(126, 12, 22, 22);
    EXPECT_NE(plain.copy(mark), marked.copy(mark));
    EXPECT_EQ(plain.copy(0, 40, 168, 128), marked.copy(0, 40, 168, 128));
    // The hover look and the selection look each change the picture.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&synced, &enter);
    EXPECT_TRUE(synced.isEntered());
    const QImage hovered = renderOf(synced);
    EXPECT_NE(hovered, plain);
    synced.setDown(true);
    EXPECT_NE(renderOf(synced), hovered);
}

TEST(AlbumsView, TheKeyboardMovesAmongTheCardsAndTheGridFitsTheWidth)
{
    AlbumsFixture f;
    AlbumGrid *grid = f.view.albumGrid();
    QSignalSpy opened(&f.view, &AlbumsView::openRequested);
    grid->setFocus();
    ASSERT_TRUE(waitUntil([&] { return grid->hasFocus(); }));
    EXPECT_EQ(grid->currentCard(), 0);
    QTest::keyClick(grid, Qt::Key_Right);
    QTest::keyClick(grid, Qt::Key_Right);
    EXPECT_EQ(grid->currentCard(), 2);
    EXPECT_TRUE(f.view.selectedKeys().isEmpty()) << "the arrows move, they do not select";
    QTest::keyClick(grid, Qt::Key_Space);
    QTest::keyClick(grid, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(f.view.selectedKeys(), (QList<int>{22, -100}));
    QTest::keyClick(grid, Qt::Key_Return);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0][0].toInt(), -100) << "Enter opens the current card";
    QTest::keyClick(grid, Qt::Key_Escape);
    EXPECT_TRUE(f.view.selectedKeys().isEmpty());

    // The current card's ring in the palette's highlight colour.
    QPalette p = grid->palette();
    p.setColor(QPalette::Highlight, QColor(250, 20, 140));
    grid->setPalette(p);
    const QImage shown = grid->widget()->grab().toImage();
    const QRect card = f.view.card(-100)->geometry();
    bool ring = false;
    for (int y = card.top() + 20; y < card.bottom() - 20 && !ring; ++y)
        ring = shown.pixelColor(QPoint(card.left() - 4, y) * shown.devicePixelRatio()).rgb() ==
               QColor(250, 20, 140).rgb();
    EXPECT_TRUE(ring);

    // As many cards a row as fit, the spare width spread on both sides.
    for (int width : {700, 1300}) {
        f.view.resize(width, 560);
        ASSERT_TRUE(waitUntil([&] { return grid->viewport()->width() > width - 40; }));
        const int columns = grid->columns();
        EXPECT_EQ(columns, grid->gridLayout().columns());
        const QRect first = f.view.cards().at(0)->geometry();
        const QRect last = f.view.cards().at(qMin(columns, 5) - 1)->geometry();
        if (columns <= 5) {
            EXPECT_LE(qAbs((grid->viewport()->width() - 1 - last.right()) - first.left()), 1) << width;
        }
        EXPECT_GE(first.left(), AlbumGrid::kMinGap);
    }
}
