/*
 * Drives a PictureListTable bound to a PhotoListModel with real mouse and key events on a shown
 * window, checking the rows through checkedRows(). TableFixture fills the model, attaches it and
 * waits until the window is exposed, because clicks land at visualRect positions that need real
 * geometry. The select-all box on the table's image header must follow both its own clicks and the
 * rows' check state. Further tests cover where that box sits after section resizes, activation
 * through pictureActivated, and the desktop click and keyboard rules. They also check the focus
 * ring painted in ringColour.
 */
#include "ListTableHeader.h"
#include "PictureListTable.h"
#include "PhotoListModel.h"
#include "WidgetTestSupport.h"
#include "ShownWindow.h"

#include <QCheckBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// The model is declared before the table, so the table, which holds a pointer to it, is destroyed
// first.
struct TableFixture {
    explicit TableFixture(int count)
    {
        model.setList(makeRecords(count));
        table.setPhotoModel(&model);
        table.resize(700, 400);
        table.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&table));
    }
    QCheckBox *box() const { return table.imageHeader()->allCheckBox(); }
    void clickRow(int row, Qt::KeyboardModifiers mods = {})
    {
        // A click on the name cell selects rows; toggleRow instead clicks the check cell.
        const QRect r = table.visualRect(model.index(row, PhotoListModel::NameColumn));
        QTest::mouseClick(table.viewport(), Qt::LeftButton, mods, r.center());
    }
    // A click on the row's check box.
    void toggleRow(int row)
    {
        const QRect r = table.visualRect(model.index(row, PhotoListModel::CheckColumn));
        QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, r.center());
    }
    PhotoListModel model;
    PictureListTable table;
};

} // namespace

TEST(ListTable, SelectAllBoxChecksEveryRowAndFollowsTheRows)
{
    TableFixture f(4);
    // The box is a child of the header itself.
    ASSERT_EQ(f.box()->parentWidget(), f.table.imageHeader());
    EXPECT_FALSE(f.box()->isChecked());

    f.box()->click();
    // checkedRows lists the checked rows in ascending order.
    EXPECT_EQ(f.table.checkedRows(), QList<int>({0, 1, 2, 3}));
    f.box()->click();
    EXPECT_TRUE(f.table.checkedRows().isEmpty());

    // Checking every row's box by hand checks the header's box; unchecking
    // one clears it.
    for (int row = 0; row < 4; ++row)
        f.toggleRow(row);
    EXPECT_TRUE(f.box()->isChecked());
    f.toggleRow(2);
    EXPECT_EQ(f.table.checkedRows(), QList<int>({0, 1, 3}));
    EXPECT_FALSE(f.box()->isChecked());

    // Ctrl+A checks every row and the box follows.
    QTest::keyClick(&f.table, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(f.table.checkedRows().size(), 4);
    EXPECT_TRUE(f.box()->isChecked());
}

TEST(ListTable, SelectAllBoxSitsInTheFirstSectionAfterResizes)
{
    TableFixture f(2);
    auto *header = f.table.imageHeader();
    for (int width : {36, 60}) {
        header->resizeSection(PhotoListModel::CheckColumn, width);
        // The first section's rectangle in header coordinates; the box must lie inside it and be
        // centred to within one pixel.
        const QRect section(header->sectionViewportPosition(0), 0, header->sectionSize(0), header->height());
        EXPECT_TRUE(section.contains(f.box()->geometry())) << width;
        EXPECT_LE(qAbs(f.box()->geometry().center().x() - section.center().x()), 1) << width;
    }
    // Painting the header leaves the box where it is.
    const QRect before = f.box()->geometry();
    // A synchronous repaint, so any repositioning done while painting would show at once.
    header->viewport()->repaint();
    EXPECT_EQ(f.box()->geometry(), before);
    EXPECT_EQ(f.box()->parentWidget(), header);
}

TEST(ListTable, AnEmptyListLeavesTheBoxClear)
{
    TableFixture f(0);
    // With no rows, the box click checks nothing, and setting an empty list again must leave the
    // box unchecked.
    f.box()->click();
    EXPECT_TRUE(f.table.checkedRows().isEmpty());
    f.model.setList(makeRecords(0));
    EXPECT_FALSE(f.box()->isChecked());
}

TEST(ListTable, ADoubleClickSelectsTheRowAloneAndOpensThePreview)
{
    TableFixture f(3);
    int opened = -1;
    QObject::connect(&f.table, &PictureListTable::pictureActivated, [&](const QModelIndex &i) { opened = i.row(); });
    const QRect r = f.table.visualRect(f.model.index(1, PhotoListModel::NameColumn));
    for (bool secondPress : {false, true}) {
        // Row 2 is toggled before each double-click, which must then leave row 1 checked alone,
        // for both variants of the helper's double-click.
        f.toggleRow(2);
        opened = -1;
        doubleClick(f.table.viewport(), r.center(), secondPress);
        EXPECT_EQ(opened, 1);
        EXPECT_EQ(f.table.checkedRows(), QList<int>{1});
    }
    // The two double-clicks leave clickNum at 2.
    EXPECT_EQ(f.table.clickNum(), 2);
}

TEST(ListTable, RowsFollowTheDesktopRulesAndTheCurrentRowCarriesARing)
{
    // The table with a button after it in one window.
    TableFixture f(8);
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *other = new QPushButton(QStringLiteral("next"), &window);
    column->addWidget(other);
    f.table.setParent(&window);
    column->insertWidget(0, &f.table);
    // Restores a null parent before the window is destroyed; otherwise the window would delete the
    // table it does not own, and the fixture would delete it again.
    const auto release = qScopeGuard([&] { f.table.setParent(nullptr); });
    window.resize(700, 500);
    ASSERT_TRUE(showActive(&window)); // the keyboard needs an active window

    f.clickRow(1);
    f.clickRow(3);
    EXPECT_EQ(f.table.checkedRows(), QList<int>{3}) << "a click selects one row";
    f.clickRow(5, Qt::ControlModifier);
    EXPECT_EQ(f.table.checkedRows(), (QList<int>{3, 5}));
    // The Ctrl+click left row 5 as the anchor, so the Shift+click replaces the selection with rows
    // 5 to 7.
    f.clickRow(7, Qt::ShiftModifier);
    EXPECT_EQ(f.table.checkedRows(), (QList<int>{5, 6, 7}));

    // The keyboard: Up and Down move the current row only, Shift+Down adds
    // the rows from the anchor, Space toggles, Escape clears.
    f.table.setFocus();
    ASSERT_TRUE(waitUntil([&] { return f.table.hasFocus(); }));
    QTest::keyClick(&f.table, Qt::Key_Home);
    EXPECT_EQ(f.table.currentIndex().row(), 0);
    QTest::keyClick(&f.table, Qt::Key_Down);
    EXPECT_EQ(f.table.currentIndex().row(), 1);
    EXPECT_EQ(f.table.checkedRows(), (QList<int>{5, 6, 7}));
    // Two Shift+Down presses from row 1 add rows 1 to 3 without touching 5 to 7.
    QTest::keyClick(&f.table, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&f.table, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(f.table.checkedRows(), (QList<int>{1, 2, 3, 5, 6, 7}));
    // Space toggles the current row, 3, off.
    QTest::keyClick(&f.table, Qt::Key_Space);
    EXPECT_EQ(f.table.checkedRows(), (QList<int>{1, 2, 5, 6, 7}));
    int opened = -1;
    QObject::connect(&f.table, &PictureListTable::pictureActivated, [&](const QModelIndex &i) { opened = i.row(); });
    // Enter activates the current row.
    QTest::keyClick(&f.table, Qt::Key_Enter);
    EXPECT_EQ(opened, 3);

    // The current row's ring, in the palette's highlight colour, while the
    // table has the focus.
    auto ringShown = [&] {
        f.table.viewport()->repaint();
        const QImage shown = f.table.viewport()->grab().toImage();
        const QRect row = f.table.visualRect(f.model.index(3, PhotoListModel::NameColumn));
        // Samples the pixel one below the top of row 3's name cell, scaled by the device pixel
        // ratio, and compares it with ringColour.
        return shown.pixelColor(QPoint(row.center().x(), row.top() + 1) * shown.devicePixelRatio()).rgb() ==
               f.table.ringColour().rgb();
    };
    EXPECT_TRUE(ringShown());
    QTest::keyClick(&f.table, Qt::Key_Escape);
    EXPECT_TRUE(f.table.checkedRows().isEmpty());
    // Tab leaves the table for the next widget.
    QTest::keyClick(&f.table, Qt::Key_Tab);
    EXPECT_FALSE(f.table.hasFocus());
    // Focus may land on the button or on the header's box, depending on the tab order.
    EXPECT_TRUE(other->hasFocus() || f.box()->hasFocus());
    EXPECT_FALSE(ringShown());
}
