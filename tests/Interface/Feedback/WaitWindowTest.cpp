/*
 * Checks how the wait windows for long device operations end. Each test hands a FakeOperation's
 * hooks to an EditWaitWindow, RefreshWaitWindow or CameraRollDeletionWindow and starts a WindowRun
 * on it. Only then does it fire status, completion, failure, a time-out or the device's departure.
 * waitForEnd returns the single end result the run recorded. The tests also check the window's
 * prompt and failure texts, whether its spinner turns, and the colour at the centre of the
 * spinner.
 */
#include "FeedbackTestSupport.h"
#include "Localization.h"
#include "CameraRollDeletionWindow.h"
#include "EditWaitWindow.h"
#include "RefreshWaitWindow.h"
#include "InterfaceStyle.h"
#include "WaitSpinner.h"

#include <QTest>

#include <gtest/gtest.h>

TEST(EditWaitWindow, ShowsMessagesAndClosesOnCompletion)
{
    FakeOperation op;
    EditWaitWindow window(op.hooks());
    WindowRun run(window);
    // The operation is started only once the window runs, so the test waits for the first start
    // before it checks the spinner.
    ASSERT_TRUE(waitUntil([&] { return op.starts == 1; }));
    EXPECT_TRUE(window.isSpinning());
    op.status("MSG_COM_Sync_CreatePlist");
    // The status arrives as a localization key, and the prompt shows that key's translated text,
    // not the key.
    ASSERT_TRUE(waitUntil([&] { return window.promptText() == Localization::text("MSG_COM_Sync_CreatePlist"); }));
    op.finish();
    // 1000 is the value a wait that completed normally ends with in these tests.
    EXPECT_EQ(run.waitForEnd(), 1000);
}

TEST(EditWaitWindow, DepartureBeforeCompletionStopsTheEditAndClosesOnce)
{
    FakeOperation op;
    EditWaitWindow window(op.hooks());
    WindowRun run(window);
    // The departure comes before the completion, so the later finish must find the window already
    // ended.
    deviceLeaves();
    op.finish();
    EXPECT_EQ(run.waitForEnd(), FeedbackWindow::DeviceLeft);
    // This gives a late, second close time to arrive before checking that none came.
    QTest::qWait(60);
    EXPECT_TRUE(run.spy.isEmpty()) << "the later completion closes nothing again";
    // The departure cancels the edit and ends its sync exactly once, even though finish ran
    // afterwards.
    EXPECT_TRUE(op.isCancelled);
    EXPECT_EQ(op.syncEnds, 1);
}

TEST(WaitWindows, AnErrorOrExceptionEndsTheWaitWithTheFailureShown)
{
    struct Case {
        const char *what;
        std::function<WaitWindow *(FeedbackOperation)> make;
    };
    const Case cases[] = {
        {"edit", [](FeedbackOperation o) { return new EditWaitWindow(o); }},
        {"refresh", [](FeedbackOperation o) { return new RefreshWaitWindow(o); }},
        {"camera roll", [](FeedbackOperation o) { return new CameraRollDeletionWindow(o); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeOperation op;
        // The factories return raw new windows, so the unique_ptr owns each one for the length of
        // its case.
        std::unique_ptr<WaitWindow> window(c.make(op.hooks()));
        WindowRun run(*window);
        op.fail(QStringLiteral("The album could not be renamed."));
        EXPECT_EQ(run.waitForEnd(), FeedbackWindow::Failed);
        EXPECT_EQ(window->failureText(), "The album could not be renamed.");
        // On failure the prompt is replaced by the failure text itself.
        EXPECT_EQ(window->promptText(), window->failureText());
    }
}

TEST(WaitWindows, EscapeAndTheCloseButtonDoNotEndAWaitThatCannotBeCancelled)
{
    FakeOperation op;
    EditWaitWindow window(op.hooks());
    WindowRun run(window);
    QTest::keyClick(&window, Qt::Key_Escape);
    window.close();
    EXPECT_TRUE(run.stillOpen());
    op.finish();
    EXPECT_EQ(run.waitForEnd(), 1000);
}

TEST(CameraRollWaitWindow, ADeletionThatNeverEndsRunsOutOfTime)
{
    FakeOperation op;
    CameraRollDeletionWindow window(op.hooks());
    EXPECT_EQ(window.timeLimit(), CameraRollDeletionWindow::kDefaultTimeLimitMs);
    // An 80 ms limit makes the time-out arrive quickly instead of after the default limit.
    window.setTimeLimit(80);
    WindowRun run(window);
    op.status("MSG_COM_Deleting");
    EXPECT_EQ(run.waitForEnd(), FeedbackWindow::TimedOut);
    EXPECT_EQ(window.failureText(), Localization::text("MSG_COM_Wait_TimedOut"));
    // Without this check, an empty translation would let the equality above pass trivially.
    EXPECT_FALSE(window.failureText().isEmpty());
}

TEST(CameraRollWaitWindow, CompletionAndDepartureEachEndIt)
{
    {
        FakeOperation op;
        CameraRollDeletionWindow window(op.hooks());
        WindowRun run(window);
        op.finish("MSG_COM_Deleted");
        EXPECT_EQ(run.waitForEnd(), 1000);
    }
    {
        FakeOperation op;
        CameraRollDeletionWindow window(op.hooks());
        WindowRun run(window);
        deviceLeaves();
        EXPECT_EQ(run.waitForEnd(), FeedbackWindow::DeviceLeft);
    }
}

TEST(RefreshWaitWindow, DepartureIsNotedAndNothingIsAskedOfTheRefresh)
{
    FakeOperation op;
    RefreshWaitWindow window(op.hooks());
    WindowRun run(window);
    deviceLeaves();
    EXPECT_EQ(run.waitForEnd(), FeedbackWindow::DeviceLeft);
    EXPECT_TRUE(window.isDisconnect());
    // A refresh is neither cancelled nor has its sync ended; its window only records the
    // disconnect.
    EXPECT_FALSE(op.isCancelled);
    EXPECT_EQ(op.syncEnds, 0);
}

// A refresh announces nothing: the view that asked for it ends the wait.
TEST(RefreshWaitWindow, TheOwnerEndsTheWait)
{
    // An empty FeedbackOperation has no hooks, so only complete() can end this wait.
    RefreshWaitWindow window(FeedbackOperation{});
    WindowRun run(window);
    EXPECT_TRUE(run.stillOpen());
    window.complete();
    EXPECT_EQ(run.waitForEnd(), 1000);
}

// A final text never stands beside an indicator that still says "waiting":
// the ring gives way to a tick when the work is done, to an exclamation mark
// when it failed.
TEST(WaitWindows, TheIndicatorShowsHowTheWaitEnded)
{
    const struct {
        bool failed;
        QColor (*centre)(const QPalette &);
    } cases[] = {
        {false, &InterfaceStyle::linkColour},
        {true, &InterfaceStyle::failureColour},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.failed ? "failed" : "done");
        FakeOperation op;
        CameraRollDeletionWindow window(op.hooks());
        WindowRun run(window);
        auto *spinner = window.findChild<WaitSpinner *>();
        ASSERT_NE(spinner, nullptr);
        ASSERT_TRUE(waitUntil([&] { return window.isSpinning(); }));
        auto centre = [&] {
            const QImage shot = spinner->grab().toImage();
            // The pixel 4 px up and left of the centre lies inside the indicator: it shows the
            // ring while waiting and the tick or mark at the end.
            return shot.pixelColor(shot.width() / 2 - 4, shot.height() / 2 - 4);
        };
        EXPECT_NE(centre(), c.centre(spinner->palette())) << "a ring while waiting";
        // fail takes the text to show, while finish takes a localization key; both lead to the
        // same prompt.
        c.failed ? op.fail(Localization::text("MSG_COM_Deleted")) : op.finish("MSG_COM_Deleted");
        run.waitForEnd();
        EXPECT_EQ(window.promptText(), Localization::text("MSG_COM_Deleted"));
        EXPECT_FALSE(window.isSpinning());
        EXPECT_EQ(centre(), c.centre(spinner->palette()));
    }
}
