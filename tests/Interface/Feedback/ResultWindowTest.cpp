/*
 * Builds transfer result windows from lists of transferred and skipped items and checks their
 * summary text, the links in the summary, the detail window each link opens, and how the window
 * ends. A TransferResultList takes the transferred items, the skipped items and, optionally, an
 * export folder; a folder switches the wording from transferred to exported and, when something
 * was copied, adds a button to open it. Links named succeed and skipped open a detail table of the
 * matching items, and other links are refused. Escape ends the window with code 1000, and device
 * departure ends it with DeviceLeft and also closes an open detail.
 */
#include "FeedbackTestSupport.h"
#include "TransferResultWindow.h"
#include "TransferResultDetailWindow.h"
#include "TempDir.h"
#include "TransferResultList.h"

#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Makes n items named IMG_1.JPG upward, without zero padding, all with the same reason.
QList<TransferResultItem> items(int n, const QString &reason)
{
    QList<TransferResultItem> list;
    for (int i = 0; i < n; ++i)
        list.append({QStringLiteral("IMG_%1.JPG").arg(i + 1), reason});
    return list;
}

} // namespace

TEST(ResultWindow, SummariesForEachMixOfOutcomes)
{
    struct Case {
        int succeeded, skipped;
        const char *text;
        bool skippedLink;
    };
    // With nothing succeeded there is no succeed link, and the skipped link appears only in the
    // one case that skipped something.
    const Case cases[] = {
        {3, 0, "All done: 3 items transferred.", false},
        {0, 0, "Nothing was transferred. There were no pictures to copy.", false},
        {1, 0, "All done: 1 item transferred.", false},
        {2, 1, "Some pictures were not transferred Transferred: 2 items · Skipped: 1 item "
               "Open a count to see which pictures.", true},
    };
    // Traced through the cases: 3 and 1 succeeded pick the plural and the singular, 0 and 0 gets
    // the no-pictures wording, and 2 plus 1 joins both counts with a link each.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        TransferResultList result(items(c.succeeded, "Transferred"), items(c.skipped, "Cancelled"));
        TransferResultWindow window(result);
        EXPECT_EQ(window.summaryText(), c.text);
        EXPECT_EQ(window.summaryHtml().contains("href=\"succeed\""), c.succeeded > 0);
        EXPECT_EQ(window.summaryHtml().contains("href=\"skipped\""), c.skippedLink);
    }
}

TEST(ResultWindow, TheSkippedLinkOpensTheDetailOfTheSkippedPictures)
{
    TransferResultList result(items(2, "Transferred"), {{"IMG_0003.JPG", "Cancelled"}});
    TransferResultWindow window(result);
    WindowRun run(window);
    // Only the known link names open a detail; a web address returns false and opens nothing.
    EXPECT_FALSE(window.openLink(QUrl("https://example.invalid/")));
    ASSERT_TRUE(window.openLink(QUrl("skipped")));
    TransferResultDetailWindow *detail = window.detailWindow();
    ASSERT_NE(detail, nullptr);
    ASSERT_EQ(detail->table()->rowCount(), 1);
    EXPECT_EQ(detail->table()->item(0, 0)->text(), "IMG_0003.JPG");
    EXPECT_EQ(detail->table()->item(0, 1)->text(), "Cancelled");
    EXPECT_EQ(detail->countText(), "1 item");
    // Escape closes only the detail window; the result window's run keeps going.
    QTest::keyClick(detail, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return window.detailWindow() == nullptr; }));
    EXPECT_TRUE(run.stillOpen());

    // Another link can be opened after the first detail closed, and it counts the two transferred
    // items.
    ASSERT_TRUE(window.openLink(QUrl("succeed")));
    EXPECT_EQ(window.detailWindow()->countText(), "2 items");
}

TEST(ResultWindow, DetailCountsReadNaturally)
{
    // Zero takes the plural; only one takes the singular.
    EXPECT_EQ(TransferResultDetailWindow::itemCountText(0), "0 items");
    EXPECT_EQ(TransferResultDetailWindow::itemCountText(1), "1 item");
    EXPECT_EQ(TransferResultDetailWindow::itemCountText(7), "7 items");
}

TEST(ResultWindow, EscapeEndsItAndDepartureClosesTheDetailToo)
{
    {
        // The inner block destroys its window and run before the second pair is built, so the two
        // runs never share a spy or a window.
        TransferResultList result(items(1, "Transferred"), {});
        TransferResultWindow window(result);
        WindowRun run(window);
        QTest::keyClick(&window, Qt::Key_Escape);
        EXPECT_EQ(run.waitForEnd(), 1000);
    }
    TransferResultList result(items(1, "Transferred"), items(1, "Cancelled"));
    TransferResultWindow window(result);
    WindowRun run(window);
    ASSERT_TRUE(window.openLink(QUrl("skipped")));
    // The detail is open when the device leaves; it may close a little after the result window
    // ends, hence the wait.
    deviceLeaves();
    EXPECT_EQ(run.waitForEnd(), FeedbackWindow::DeviceLeft);
    EXPECT_TRUE(waitUntil([&] { return window.detailWindow() == nullptr; }));
}

// A result with nothing transferred says so plainly, and why.
TEST(ResultWindow, NothingTransferredSaysSoAndWhy)
{
    const QString folder = QStringLiteral("/home/someone/Pictures/Snapvale export");
    const TransferResultItem cancelled{"IMG_0001.JPG", "Cancelled"};
    // The fourth field marks a failure, and its reason is what the summary quotes; one failed item
    // among cancelled ones is enough for the failure wording.
    const TransferResultItem failed{"IMG_0002.JPG", "Transfer failed (the device has left)", QString(), true};
    const struct {
        const char *name;
        QList<TransferResultItem> skipped;
        QString folder;
        const char *text;
    } cases[] = {
        {"an empty export", {}, folder, "Nothing was exported. There were no pictures to copy."},
        {"cancelled", {cancelled, cancelled}, folder,
         "Nothing was exported. It was cancelled before any picture was copied. Not transferred: 2 items"},
        {"failed", {cancelled, failed}, folder,
         "Nothing was exported. No picture could be copied: Transfer failed (the device has left) "
         "Not transferred: 2 items"},
        {"an import that failed", {failed}, QString(),
         "Nothing was transferred. No picture could be copied: Transfer failed (the device has left) "
         "Not transferred: 1 item"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // None of these cases has a transferred item, so there is no open-folder button even when
        // a folder is given.
        TransferResultWindow window(TransferResultList({}, c.skipped, c.folder));
        EXPECT_EQ(window.summaryText(), c.text);
        EXPECT_EQ(window.openFolderButton(), nullptr) << "nothing to open";
    }
}

// After an export the window names the folder, offers to open it, and names
// the pictures that were saved under another name because theirs was taken.
TEST(ResultWindow, AnExportNamesItsFolderAndThePicturesSavedUnderAnotherName)
{
    TempDir dir;
    const QString folder = dir.file("Snapvale export");
    QList<TransferResultItem> done;
    done.append(TransferResultItem{"IMG_0001.JPG", "Transferred"});
    // The third field is the name the file was saved under, left out for a picture that kept its
    // own name.
    done.append(TransferResultItem{"IMG_0002.JPG", "Transferred", "IMG_0002(1).JPG"});
    // Pictures 3 to 9 are renamed too, giving eight renamed in all, so the summary has to shorten
    // its list.
    for (int i = 3; i <= 9; ++i)
        done.append(TransferResultItem{QStringLiteral("IMG_000%1.JPG").arg(i), "Transferred",
                                       QStringLiteral("IMG_000%1(1).JPG").arg(i)});
    TransferResultWindow window(TransferResultList(done, {}, folder));
    const QString summary = window.summaryText();
    EXPECT_TRUE(summary.contains("Saved in " + folder)) << summary.toStdString();
    EXPECT_TRUE(summary.contains("IMG_0002.JPG as IMG_0002(1).JPG")) << summary.toStdString();
    EXPECT_FALSE(summary.contains("IMG_0001.JPG as")) << "a picture that kept its name is not listed";
    EXPECT_TRUE(summary.contains("and 3 more")) << summary.toStdString(); // 8 renamed, 5 named
    ASSERT_NE(window.openFolderButton(), nullptr);
    QList<QUrl> opened;
    // The backend's second member records the URL instead of opening anything and reports success.
    window.setRevealBackend({{}, [&](const QUrl &url) {
                                 opened << url;
                                 return true;
                             }});
    QTest::mouseClick(window.openFolderButton(), Qt::LeftButton);
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(folder)});
    // Opening the folder does not end the window.
    EXPECT_FALSE(window.hasEnded()) << "the window stays open";

    // The detail of the transferred pictures shows the names they got.
    ASSERT_TRUE(window.openLink(QUrl("succeed")));
    QTableWidget *table = window.detailWindow()->table();
    // With renamed pictures the detail table has a third column holding the saved name, empty for
    // row 0, whose name was kept.
    ASSERT_EQ(table->columnCount(), 3);
    EXPECT_EQ(table->item(1, 2)->text(), "IMG_0002(1).JPG");
    EXPECT_TRUE(table->item(0, 2)->text().isEmpty());
}
