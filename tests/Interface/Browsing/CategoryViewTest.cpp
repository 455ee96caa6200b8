// A category view over a list: check marks drive the buttons that act on
// them, survive the change between grid and list and a new list from the
// session; an empty category says so.

#include "NVXCategoryViewController.h"
#include "NVXDisplayPictureView.h"
#include "NVXImageButton.h"
#include "NVXImageTableView.h"
#include "WidgetTestSupport.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct ViewFixture {
    explicit ViewFixture(PhotoCategory category = PhotoCategory::CameraRoll, int count = 12)
        : view(category, QStringLiteral("Camera Roll"), nullptr, makeRecords(count, 5), true)
    {
        view.resize(900, 560);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    void check(QAbstractItemView *v, int row)
    {
        v->selectionModel()->select(v->model()->index(row, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    QList<int> keysOfSelection() const
    {
        QList<int> keys;
        for (const auto &p : view.selectedPhotos())
            keys << p->photoZpk;
        return keys;
    }
    NVXCategoryViewController view;
};

} // namespace

TEST(CategoryView, SelectionEnablesExportAndDeleteInGridAndList)
{
    ViewFixture f;
    NVXImageButton *exportButton = f.view.button(NVXCategoryViewController::Action::Export);
    NVXImageButton *deleteButton = f.view.button(NVXCategoryViewController::Action::Delete);
    ASSERT_NE(deleteButton, nullptr); // the Camera Roll deletes
    EXPECT_FALSE(exportButton->isEnabled());
    EXPECT_FALSE(deleteButton->isEnabled());

    f.check(f.view.gridView(), 3);
    EXPECT_TRUE(exportButton->isEnabled());
    EXPECT_TRUE(deleteButton->isEnabled());
    f.view.gridView()->clearTileSelection();
    EXPECT_FALSE(exportButton->isEnabled());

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
    using A = NVXCategoryViewController::Action;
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
        NVXCategoryViewController view(c.category, QStringLiteral("x"), nullptr, makeRecords(3), true, nullptr,
                                       c.editable);
        SCOPED_TRACE(int(c.category));
        EXPECT_EQ(view.button(A::Delete) != nullptr, c.del);
        EXPECT_EQ(view.button(A::Import) != nullptr, c.import);
        EXPECT_EQ(view.button(A::AddToAlbum) != nullptr, c.add);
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
    const QList<int> chosen = f.keysOfSelection();
    ASSERT_EQ(chosen.size(), 2);

    f.view.displayListView();
    EXPECT_FALSE(f.view.isView());
    EXPECT_EQ(f.keysOfSelection(), chosen);
    EXPECT_EQ(f.view.tableView()->checkedRows(), (QList<int>{1, 7}));

    // A change made in the list goes back to the grid.
    f.check(f.view.tableView(), 4);
    f.view.displayView();
    EXPECT_TRUE(f.view.isView());
    EXPECT_EQ(f.view.gridView()->selectedRows(), (QList<int>{1, 4, 7}));
}

TEST(CategoryView, CtrlASelectsEveryPictureAndActionsCarryTheSelectionInListOrder)
{
    ViewFixture f(PhotoCategory::CameraRoll, 6);
    QSignalSpy asked(&f.view, &NVXCategoryViewController::actionRequested);
    f.view.gridView()->setFocus();
    QTest::keyClick(f.view.gridView(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(f.view.selectedPhotos().size(), 6);

    f.view.button(NVXCategoryViewController::Action::Export)->click();
    ASSERT_EQ(asked.size(), 1);
    const auto photos = asked[0][1].value<QList<NVXPhotoDataPtr>>();
    ASSERT_EQ(photos.size(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(photos[i], f.view.list()->at(i));

    // Delete asks for the Camera Roll deletion of the selection.
    QTest::keyClick(f.view.gridView(), Qt::Key_Delete);
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[1][0].value<NVXCategoryViewController::Action>(), NVXCategoryViewController::Action::Delete);
}

TEST(CategoryView, ANewListKeepsTheCheckMarksOfPicturesStillThereAndUpdatesTheTitle)
{
    ViewFixture f(PhotoCategory::CameraRoll, 5);
    f.check(f.view.gridView(), 0);
    f.check(f.view.gridView(), 2);
    const int gone = f.view.list()->at(0)->photoZpk;
    const int kept = f.view.list()->at(2)->photoZpk;

    // The session's new list: the first picture deleted, new records for
    // the rest (a refresh reads them again).
    NVXPhotoList next = makePhotoList();
    for (int i = 1; i < 5; ++i) {
        auto copy = std::make_shared<NVXPhotoData>(*f.view.list()->at(i));
        next->append(copy);
    }
    f.view.setList(next);
    EXPECT_EQ(f.keysOfSelection(), QList<int>{kept});
    EXPECT_FALSE(f.keysOfSelection().contains(gone));
    EXPECT_EQ(f.view.titleText(), QStringLiteral("Camera Roll (4)"));
}

TEST(CategoryView, AnEmptyCategorySaysSoAndOffersNothingToActOn)
{
    NVXCategoryViewController view(PhotoCategory::PhotoStream, QStringLiteral("Photo Stream"), nullptr,
                                   makePhotoList(), true);
    EXPECT_TRUE(view.isShowingEmptyState());
    EXPECT_EQ(view.titleText(), QStringLiteral("Photo Stream (0)"));
    EXPECT_FALSE(view.button(NVXCategoryViewController::Action::Export)->isEnabled());
    // Pictures arriving with a refresh replace the empty state.
    view.setList(makeRecords(2));
    EXPECT_FALSE(view.isShowingEmptyState());
}
