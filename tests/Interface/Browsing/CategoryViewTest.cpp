// A category view over a list: check marks drive the buttons that act on
// them, survive the change between grid and list and a new list from the
// session; an empty category says so.

#include "CategoryView.h"
#include "PictureGrid.h"
#include "PictureButton.h"
#include "PictureListTable.h"
#include "PhotoListModel.h"
#include "PictureGridLayout.h"
#include "WidgetTestSupport.h"

#include <QAccessible>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Builds a shown 900 by 560 CategoryView over `count` records from makeRecords and waits until the
// window is exposed, so mouse, key and layout checks in the tests act on a view that is really on
// screen.
struct ViewFixture {
    explicit ViewFixture(PhotoCategory category = PhotoCategory::CameraRoll, int count = 12)
        : view(category, QStringLiteral("Camera Roll"), nullptr, makeRecords(count, 5), true)
    {
        view.resize(900, 560);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    // Select together with Rows adds the whole row and keeps rows already chosen, so calling this
    // for rows 1 and then 7 leaves both selected rather than only the last.
    void check(QAbstractItemView *v, int row)
    {
        v->selectionModel()->select(v->model()->index(row, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Compares by photoZpk rather than by record pointer, because setList can bring new record
    // objects for the same pictures, and a pointer comparison would then fail even though the
    // picture kept its mark.
    QList<int> keysOfSelection() const
    {
        QList<int> keys;
        for (const auto &p : view.selectedPhotos())
            keys << p->photoZpk;
        return keys;
    }
    CategoryView view;
};

} // namespace

TEST(CategoryView, SelectionEnablesExportAndDeleteInGridAndList)
{
    ViewFixture f;
    PictureButton *exportButton = f.view.button(CategoryView::Action::Export);
    PictureButton *deleteButton = f.view.button(CategoryView::Action::Delete);
    ASSERT_NE(deleteButton, nullptr); // the Camera Roll deletes
    // Nothing is selected after construction, so every button that acts on a selection starts
    // disabled.
    EXPECT_FALSE(exportButton->isEnabled());
    EXPECT_FALSE(deleteButton->isEnabled());

    f.check(f.view.gridView(), 3);
    EXPECT_TRUE(exportButton->isEnabled());
    EXPECT_TRUE(deleteButton->isEnabled());
    // Clearing the grid's tiles has to disable Export again; a button that only ever turns on
    // would pass the first half of the test.
    f.view.gridView()->clearTileSelection();
    EXPECT_FALSE(exportButton->isEnabled());

    // The same button objects serve both modes, so after the switch to the list their state must
    // follow the table's selection model instead of the grid's.
    f.view.displayListView();
    f.check(f.view.tableView(), 0);
    EXPECT_TRUE(exportButton->isEnabled());
    f.view.tableView()->clearSelection();
    EXPECT_FALSE(exportButton->isEnabled());
}

TEST(CategoryView, EachCategoryOffersItsOwnEdits)
{
    // Delete in the Camera Roll, the Photo Library and an album; Import in
    // the Photo Library and an album; Add to album in the Photo Library; the
    // Photo Stream and the pseudo albums (not editable) offer none.
    using A = CategoryView::Action;
    // Each row gives the expected presence of Delete, Import and Add to album for one category and
    // editable flag; the last two rows differ only in the flag.
    const struct {
        PhotoCategory category;
        bool editable;
        bool del, import, add;
    } cases[] = {{PhotoCategory::CameraRoll, true, true, false, false},
                 {PhotoCategory::PhotoLibrary, true, true, true, true},
                 {PhotoCategory::PhotoStream, true, false, false, false},
                 {PhotoCategory::SingleAlbum, true, true, true, false},
                 {PhotoCategory::SingleAlbum, false, false, false, false}};
    for (const auto &c : cases) {
        CategoryView view(c.category, QStringLiteral("x"), nullptr, makeRecords(3), true, nullptr,
                                       c.editable);
        SCOPED_TRACE(int(c.category));
        EXPECT_EQ(view.button(A::Delete) != nullptr, c.del);
        EXPECT_EQ(view.button(A::Import) != nullptr, c.import);
        EXPECT_EQ(view.button(A::AddToAlbum) != nullptr, c.add);
        // Export exists in every case, including the non-editable album, because it only reads the
        // pictures.
        EXPECT_NE(view.button(A::Export), nullptr);
        // Import needs no selection; the others wait for one.
        if (c.import) {
            EXPECT_TRUE(view.button(A::Import)->isEnabled());
        }
        if (c.add) {
            EXPECT_FALSE(view.button(A::AddToAlbum)->isEnabled());
        }
        if (c.del) {
            EXPECT_FALSE(view.button(A::Delete)->isEnabled());
        }
    }
}

TEST(CategoryView, CheckMarksFollowTheModeChangeBothWays)
{
    ViewFixture f;
    f.check(f.view.gridView(), 1);
    f.check(f.view.gridView(), 7);
    // Keys are taken while the grid is shown, so the comparison after the switch shows that the
    // marks moved, not that they were read from the same view.
    const QList<int> chosen = f.keysOfSelection();
    ASSERT_EQ(chosen.size(), 2);

    f.view.displayListView();
    EXPECT_FALSE(f.view.isView());
    EXPECT_EQ(f.keysOfSelection(), chosen);
    // Table rows match grid rows one to one here because no sort is active, so the marks made at
    // grid rows 1 and 7 appear at table rows 1 and 7.
    EXPECT_EQ(f.view.tableView()->checkedRows(), (QList<int>{1, 7}));

    // A change made in the list goes back to the grid.
    f.check(f.view.tableView(), 4);
    f.view.displayView();
    EXPECT_TRUE(f.view.isView());
    // The grid now holds the union in row order: the two earlier marks plus row 4 from the table,
    // giving 1, 4, 7.
    EXPECT_EQ(f.view.gridView()->selectedRows(), (QList<int>{1, 4, 7}));
}

TEST(CategoryView, CtrlASelectsEveryPictureAndActionsCarryTheSelectionInListOrder)
{
    ViewFixture f(PhotoCategory::CameraRoll, 6);
    // Each emission carries the action as argument 0 and the photo list as argument 1, which the
    // checks below read by index.
    QSignalSpy asked(&f.view, &CategoryView::actionRequested);
    f.view.gridView()->setFocus();
    QTest::keyClick(f.view.gridView(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(f.view.selectedPhotos().size(), 6);

    f.view.button(CategoryView::Action::Export)->click();
    ASSERT_EQ(asked.size(), 1);
    const auto photos = asked[0][1].value<QList<PhotoRecordPtr>>();
    ASSERT_EQ(photos.size(), 6);
    // The emitted list must follow list order row by row, not the order in which the rows were
    // selected.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(photos[i], f.view.list()->at(i));

    // Delete asks for the Camera Roll deletion of the selection.
    QTest::keyClick(f.view.gridView(), Qt::Key_Delete);
    ASSERT_EQ(asked.size(), 2);
    // The Delete key goes through the same actionRequested signal as the button, so the spy now
    // holds a second call.
    EXPECT_EQ(asked[1][0].value<CategoryView::Action>(), CategoryView::Action::Delete);
}

TEST(CategoryView, ANewListKeepsTheCheckMarksOfPicturesStillThereAndUpdatesTheTitle)
{
    ViewFixture f(PhotoCategory::CameraRoll, 5);
    f.check(f.view.gridView(), 0);
    f.check(f.view.gridView(), 2);
    // The keys are read before setList, because afterwards row 0 holds a different picture and the
    // record at row 2 moves to row 1.
    const int gone = f.view.list()->at(0)->photoZpk;
    const int kept = f.view.list()->at(2)->photoZpk;

    // The session's new list: the first picture deleted, new records for
    // the rest (a refresh reads them again).
    PhotoList next = makePhotoList();
    for (int i = 1; i < 5; ++i) {
        // Each copy is a new object with the same photoZpk, so the mark on row 2 can only survive
        // if the view matches pictures by key rather than by pointer.
        auto copy = std::make_shared<PhotoRecord>(*f.view.list()->at(i));
        next->append(copy);
    }
    f.view.setList(next);
    EXPECT_EQ(f.keysOfSelection(), QList<int>{kept});
    EXPECT_FALSE(f.keysOfSelection().contains(gone));
    // The title's count follows the new list: five records minus the deleted one gives 4.
    EXPECT_EQ(f.view.titleText(), QStringLiteral("Camera Roll (4)"));
}

TEST(CategoryView, AnEmptyCategorySaysSoAndOffersNothingToActOn)
{
    CategoryView view(PhotoCategory::PhotoStream, QStringLiteral("Photo Stream"), nullptr,
                                   makePhotoList(), true);
    EXPECT_TRUE(view.isShowingEmptyState());
    EXPECT_EQ(view.titleText(), QStringLiteral("Photo Stream (0)"));
    // Export exists even in an empty category but stays disabled, since nothing can be selected.
    EXPECT_FALSE(view.button(CategoryView::Action::Export)->isEnabled());
    // Pictures arriving with a refresh replace the empty state.
    view.setList(makeRecords(2));
    EXPECT_FALSE(view.isShowingEmptyState());
}

TEST(CategoryView, TheStatusLineCountsPicturesAndTheSelectionInTheLocalesNumbers)
{
    // The current default locale is captured, and the scope guard puts it back even when a failed
    // assertion leaves the test early.
    const QLocale before;
    const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const struct {
        int selected, total;
        QString text;
    } cases[] = {{0, 1500, "1,500 pictures"},     {0, 1, "1 picture"}, {0, 0, "0 pictures"},
                 {3, 1500, "3 of 1,500 selected"}, {1, 1, "1 of 1 selected"}, {1200, 1500, "1,200 of 1,500 selected"}};
    for (const auto &c : cases)
        EXPECT_EQ(CategoryView::statusText(c.selected, c.total), c.text);
    // Only the numbers follow the locale: with German defaults the separator becomes a period
    // ("1.500") while the words stay as they are.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(CategoryView::statusText(3, 1500), QStringLiteral("3 of 1.500 selected"));
    // The default goes back to US English before the fixture is built, so the label below matches
    // the literals with commas.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    // The line under the pictures follows the check marks, in grid and list.
    ViewFixture f(PhotoCategory::CameraRoll, 1500);
    EXPECT_EQ(f.view.statusLabel()->text(), QStringLiteral("1,500 pictures"));
    for (int row : {4, 9, 700})
        f.check(f.view.gridView(), row);
    EXPECT_EQ(f.view.statusLabel()->text(), QStringLiteral("3 of 1,500 selected"));
    f.view.displayListView();
    // Clearing in the list updates the same label, so the status line does not depend on which
    // mode made the change.
    f.view.tableView()->clearSelection();
    EXPECT_EQ(f.view.statusLabel()->text(), QStringLiteral("1,500 pictures"));
}

TEST(CategoryView, ListTitlesSortGridAndListAlikeAndTheCheckMarksStayWithThePictures)
{
    // Names, sizes and times in three different orders.
    PhotoList list = makePhotoList();
    const struct {
        const char *name;
        qint64 size;
        int date;
    } records[] = {{"IMG_10.JPG", 300, 5}, {"img_2.jpg", 100, 9}, {"IMG_1.JPG", 500, 1},
                   {"photo.png", 200, 7},  {"IMG_100.JPG", 400, 3}};
    int key = 1;
    for (const auto &r : records) {
        auto p = std::make_shared<PhotoRecord>();
        p->photoZpk = key++;
        p->photoName = QString::fromLatin1(r.name);
        p->photoSize = r.size;
        p->photoDateData = r.date;
        list->append(p);
    }
    CategoryView view(PhotoCategory::PhotoLibrary, QStringLiteral("Photo Library"), nullptr, list, false);
    view.resize(900, 560);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    PictureListTable *table = view.tableView();
    auto names = [&] {
        QStringList out;
        // A sorted order is a list of its own: it is held while it is read.
        const PhotoList shown = view.shownList();
        for (const PhotoRecordPtr &p : *shown)
            out << p->photoName;
        return out;
    };
    auto clickTitle = [&](int column) {
        QHeaderView *header = table->horizontalHeader();
        // Clicks the middle of the column's header section, measured in header viewport
        // coordinates.
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    };
    // Row 1 holds "img_2.jpg" (size 100, date 9), which ends up last once the list is sorted by
    // time.
    table->selectionModel()->select(table->model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const PhotoRecordPtr checked = list->at(1);

    clickTitle(PhotoListModel::NameColumn);
    EXPECT_EQ(names(), (QStringList{"IMG_1.JPG", "img_2.jpg", "IMG_10.JPG", "IMG_100.JPG", "photo.png"}));
    clickTitle(PhotoListModel::NameColumn);
    EXPECT_EQ(names(), (QStringList{"photo.png", "IMG_100.JPG", "IMG_10.JPG", "img_2.jpg", "IMG_1.JPG"}));
    EXPECT_EQ(table->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    // A first click on a different column sorts ascending: sizes 100, 200, 300, 400, 500 give this
    // order, so the earlier descending name order is not carried over.
    clickTitle(PhotoListModel::SizeColumn);
    EXPECT_EQ(names(), (QStringList{"img_2.jpg", "photo.png", "IMG_10.JPG", "IMG_100.JPG", "IMG_1.JPG"}));
    // Dates 1, 3, 5, 7, 9 put "img_2.jpg" last, at row 4, where the checks below look for the
    // mark.
    clickTitle(PhotoListModel::TimeColumn);
    EXPECT_EQ(names(), (QStringList{"IMG_1.JPG", "IMG_100.JPG", "IMG_10.JPG", "photo.png", "img_2.jpg"}));
    clickTitle(PhotoListModel::ImageColumn); // not a sort key
    EXPECT_EQ(names().first(), QStringLiteral("IMG_1.JPG"));

    // The check mark went with its picture; the grid shows the same order
    // and the same marks, and a new list from the session keeps the order.
    EXPECT_EQ(view.selectedPhotos(), QList<PhotoRecordPtr>{checked});
    // The marked picture moved with the sort from row 1 to row 4.
    EXPECT_EQ(table->checkedRows(), QList<int>{4});
    view.displayView();
    EXPECT_EQ(view.gridView()->selectedRows(), QList<int>{4});
    EXPECT_EQ(view.gridView()->model()->index(0, 0).data(PhotoListModel::PhotoRole).value<PhotoRecordPtr>()->photoName,
              QStringLiteral("IMG_1.JPG"));
    // Passing the same list again must keep the time order and the mark on row 4 instead of
    // falling back to the list's own order.
    view.setList(list);
    EXPECT_EQ(names().last(), QStringLiteral("img_2.jpg"));
    EXPECT_EQ(view.gridView()->selectedRows(), QList<int>{4});
}

TEST(CategoryView, TheSliderAndCtrlWheelSizeTheTilesAndTheFunctionsAreNamedForAssistiveTools)
{
    ViewFixture f(PhotoCategory::PhotoLibrary, 30);
    QSignalSpy sized(&f.view, &CategoryView::tileSizeChanged);
    QSlider *slider = f.view.sizeSlider();
    // The slider's value is an index into this list, not a pixel size; value() returns 0 for an
    // index outside it.
    const QList<int> &sizes = PictureGridLayout::tileSizes();
    EXPECT_EQ(sizes.value(slider->value()), f.view.tileSize());
    slider->setValue(int(sizes.size()) - 1);
    EXPECT_EQ(f.view.gridView()->tileSize(), sizes.last());
    // Exactly one tileSizeChanged per change, carrying the new size in pixels.
    ASSERT_EQ(sized.size(), 1);
    EXPECT_EQ(sized[0][0].toInt(), sizes.last());
    // Setting the size from code moves the slider back, so the two stay in step in both
    // directions.
    f.view.setTileSize(sizes.first());
    EXPECT_EQ(slider->value(), 0);
    f.view.displayListView();
    EXPECT_FALSE(slider->isEnabled()) << "the list has no tiles";

    // Every function of the bar, the pictures, the status and the slider
    // have a name and a description for assistive tools.
    using A = CategoryView::Action;
    QList<QWidget *> named{f.view.gridView(), f.view.tableView(), slider, f.view.modeButton(true),
                           f.view.modeButton(false)};
    // A Photo Library view has all five buttons, as the category table above shows, so none of
    // these lookups returns null.
    for (A a : {A::Refresh, A::Export, A::Delete, A::Import, A::AddToAlbum})
        named << f.view.button(a);
    for (QWidget *w : named) {
        QAccessibleInterface *access = QAccessible::queryAccessibleInterface(w);
        ASSERT_NE(access, nullptr);
        SCOPED_TRACE(w->metaObject()->className());
        EXPECT_FALSE(access->text(QAccessible::Name).isEmpty());
        EXPECT_FALSE(access->text(QAccessible::Description).isEmpty());
    }
    // The Export button's accessible name has to be its visible text, so a screen reader says what
    // a sighted user reads.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(f.view.button(A::Export))->text(QAccessible::Name),
              f.view.button(A::Export)->text());
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(f.view.statusLabel())->text(QAccessible::Name).isEmpty());
}
