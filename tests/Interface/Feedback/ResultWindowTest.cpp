#include "FeedbackTestSupport.h"
#include "NVXTranResultWindowController.h"
#include "NVXTransResDetailWindowController.h"
#include "TransferResultList.h"

#include <QTableWidget>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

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
    const Case cases[] = {
        {3, 0, "All done: 3 items transferred.", false},
        {0, 0, "All done: 0 items transferred.", false},
        {1, 0, "All done: 1 item transferred.", false},
        {2, 1, "Some pictures were not transferred Transferred: 2 items · Skipped: 1 item "
               "Open a count to see which pictures.", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        TransferResultList result(items(c.succeeded, "Transferred"), items(c.skipped, "Cancelled"));
        NVXTranResultWindowController window(result);
        EXPECT_EQ(window.summaryText(), c.text);
        EXPECT_TRUE(window.summaryHtml().contains("href=\"succeed\""));
        EXPECT_EQ(window.summaryHtml().contains("href=\"skipped\""), c.skippedLink);
    }
}

TEST(ResultWindow, TheSkippedLinkOpensTheDetailOfTheSkippedPictures)
{
    TransferResultList result(items(2, "Transferred"), {{"IMG_0003.JPG", "Cancelled"}});
    NVXTranResultWindowController window(result);
    WindowRun run(window);
    EXPECT_FALSE(window.openLink(QUrl("https://example.invalid/")));
    ASSERT_TRUE(window.openLink(QUrl("skipped")));
    NVXTransResDetailWindowController *detail = window.detailWindow();
    ASSERT_NE(detail, nullptr);
    ASSERT_EQ(detail->table()->rowCount(), 1);
    EXPECT_EQ(detail->table()->item(0, 0)->text(), "IMG_0003.JPG");
    EXPECT_EQ(detail->table()->item(0, 1)->text(), "Cancelled");
    EXPECT_EQ(detail->countText(), "1 item");
    QTest::keyClick(detail, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return window.detailWindow() == nullptr; }));
    EXPECT_TRUE(run.stillOpen());

    ASSERT_TRUE(window.openLink(QUrl("succeed")));
    EXPECT_EQ(window.detailWindow()->countText(), "2 items");
}

TEST(ResultWindow, DetailCountsReadNaturally)
{
    EXPECT_EQ(NVXTransResDetailWindowController::itemCountText(0), "0 items");
    EXPECT_EQ(NVXTransResDetailWindowController::itemCountText(1), "1 item");
    EXPECT_EQ(NVXTransResDetailWindowController::itemCountText(7), "7 items");
}

TEST(ResultWindow, EscapeEndsItAndDepartureClosesTheDetailToo)
{
    {
        TransferResultList result(items(1, "Transferred"), {});
        NVXTranResultWindowController window(result);
        WindowRun run(window);
        QTest::keyClick(&window, Qt::Key_Escape);
        EXPECT_EQ(run.waitForEnd(), 1000);
    }
    TransferResultList result(items(1, "Transferred"), items(1, "Cancelled"));
    NVXTranResultWindowController window(result);
    WindowRun run(window);
    PostCounter gone("Trans_Result_Device_Disconnect");
    ASSERT_TRUE(window.openLink(QUrl("skipped")));
    postFromWorker("Device_Disconnect_Close_Window");
    EXPECT_EQ(run.waitForEnd(), FeedbackWindow::DeviceLeft);
    EXPECT_TRUE(waitUntil([&] { return window.detailWindow() == nullptr; }));
    EXPECT_EQ(gone.count, 1);
    EXPECT_EQ(gone.last.value("transResult"), QVariant(false));
}
