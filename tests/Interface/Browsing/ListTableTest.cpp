#include "NVXImageTableHeaderView.h"
#include "NVXImageTableView.h"
#include "PhotoListModel.h"
#include "WidgetTestSupport.h"

#include <QCheckBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {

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
    void clickRow(int row)
    {
        const QRect r = table.visualRect(model.index(row, PhotoListModel::NameColumn));
        QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, r.center());
    }
    PhotoListModel model;
    NVXImageTableView table;
};

} // namespace

TEST(ListTable, SelectAllBoxChecksEveryRowAndFollowsTheRows)
{
    TableFixture f(4);
    ASSERT_EQ(f.box()->parentWidget(), f.table.imageHeader());
    EXPECT_FALSE(f.box()->isChecked());

    f.box()->click();
    EXPECT_EQ(f.table.checkedRows(), QList<int>({0, 1, 2, 3}));
    f.box()->click();
    EXPECT_TRUE(f.table.checkedRows().isEmpty());

    // Checking every row by hand checks the box; unchecking one clears it.
    for (int row = 0; row < 4; ++row)
        f.clickRow(row);
    EXPECT_TRUE(f.box()->isChecked());
    f.clickRow(2);
    EXPECT_EQ(f.table.checkedRows(), QList<int>({0, 1, 3}));
    EXPECT_FALSE(f.box()->isChecked());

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
        const QRect section(header->sectionViewportPosition(0), 0, header->sectionSize(0), header->height());
        EXPECT_TRUE(section.contains(f.box()->geometry())) << width;
        EXPECT_LE(qAbs(f.box()->geometry().center().x() - section.center().x()), 1) << width;
    }
    // Painting the header leaves the box where it is.
    const QRect before = f.box()->geometry();
    header->viewport()->repaint();
    EXPECT_EQ(f.box()->geometry(), before);
    EXPECT_EQ(f.box()->parentWidget(), header);
}

TEST(ListTable, AnEmptyListLeavesTheBoxClear)
{
    TableFixture f(0);
    f.box()->click();
    EXPECT_TRUE(f.table.checkedRows().isEmpty());
    f.model.setList(makeRecords(0));
    EXPECT_FALSE(f.box()->isChecked());
}

TEST(ListTable, ADoubleClickOpensThePreviewAndLeavesTheRowAsItWas)
{
    TableFixture f(3);
    int opened = -1;
    QObject::connect(&f.table, &NVXImageTableView::pictureActivated, [&](const QModelIndex &i) { opened = i.row(); });
    const QRect r = f.table.visualRect(f.model.index(1, PhotoListModel::NameColumn));
    for (bool secondPress : {false, true}) {
        opened = -1;
        doubleClick(f.table.viewport(), r.center(), secondPress);
        EXPECT_EQ(opened, 1);
        EXPECT_TRUE(f.table.checkedRows().isEmpty());
    }
    EXPECT_EQ(f.table.clickNum(), 2);
}
