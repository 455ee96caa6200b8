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
    ASSERT_TRUE(waitUntil([&] { return op.starts == 1; }));
    EXPECT_TRUE(window.isSpinning());
    postFromWorker("Procedure_Message", Localization::text("MSG_COM_Sync_CreatePlist"));
    ASSERT_TRUE(waitUntil([&] { return window.promptText() == Localization::text("MSG_COM_Sync_CreatePlist"); }));
    postFromWorker("Procedure_Complete");
    EXPECT_EQ(run.waitForEnd(), 1000);
}

TEST(EditWaitWindow, DepartureBeforeCompletionClosesOnceAndTellsTheViewOnce)
{
    FakeOperation op;
    EditWaitWindow window(op.hooks());
    WindowRun run(window);
    PostCounter disconnect("Progress_Device_Disconnect");
    postFromWorker("Device_Disconnect_Close_Window");
    postFromWorker("Procedure_Complete");
    EXPECT_EQ(run.waitForEnd(), FeedbackWindow::DeviceLeft);
    QTest::qWait(60);
    EXPECT_TRUE(run.spy.isEmpty()) << "the later completion closes nothing again";
    EXPECT_EQ(disconnect.count, 1);
    EXPECT_TRUE(op.threadBreak);
    EXPECT_EQ(op.syncEnds, 1);
}

TEST(WaitWindows, AnErrorOrExceptionEndsTheWaitWithTheFailureShown)
{
    struct Case {
        const char *what;
        std::function<WaitWindow *(FeedbackOperation)> make;
        const char *error;
    };
    const Case cases[] = {
        {"edit", [](FeedbackOperation o) { return new EditWaitWindow(o); }, "Procedure_Error"},
        {"refresh", [](FeedbackOperation o) { return new RefreshWaitWindow(o); }, "Procedure_Error"},
        {"camera roll", [](FeedbackOperation o) { return new CameraRollDeletionWindow(o); },
         "Cameraroll_Error"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeOperation op;
        std::unique_ptr<WaitWindow> window(c.make(op.hooks()));
        WindowRun run(*window);
        postFromWorker(c.error, QStringLiteral("The album could not be renamed."));
        EXPECT_EQ(run.waitForEnd(), FeedbackWindow::Failed);
        EXPECT_EQ(window->failureText(), "The album could not be renamed.");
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
    postFromWorker("Procedure_Complete");
    EXPECT_EQ(run.waitForEnd(), 1000);
}

TEST(CameraRollWaitWindow, ADeletionThatNeverEndsRunsOutOfTime)
{
    FakeOperation op;
    CameraRollDeletionWindow window(op.hooks());
    EXPECT_EQ(window.timeLimit(), CameraRollDeletionWindow::kDefaultTimeLimitMs);
    window.setTimeLimit(80);
    WindowRun run(window);
    postFromWorker("Cameraroll_Message", Localization::text("MSG_COM_Deleting"));
    EXPECT_EQ(run.waitForEnd(), FeedbackWindow::TimedOut);
    EXPECT_EQ(window.failureText(), Localization::text("MSG_COM_Wait_TimedOut"));
    EXPECT_FALSE(window.failureText().isEmpty());
}

TEST(CameraRollWaitWindow, CompletionAndDepartureEachEndIt)
{
    {
        FakeOperation op;
        CameraRollDeletionWindow window(op.hooks());
        WindowRun run(window);
        postFromWorker("Cameraroll_Complete", Localization::text("MSG_COM_Deleted"));
        EXPECT_EQ(run.waitForEnd(), 1000);
    }
    {
        FakeOperation op;
        CameraRollDeletionWindow window(op.hooks());
        WindowRun run(window);
        PostCounter disconnect("Progress_Device_Disconnect");
        postFromWorker("Device_Disconnect_Close_Window");
        EXPECT_EQ(run.waitForEnd(), FeedbackWindow::DeviceLeft);
        EXPECT_EQ(disconnect.count, 1);
    }
}

TEST(RefreshWaitWindow, DepartureIsNotedAndNothingIsPosted)
{
    FakeOperation op;
    RefreshWaitWindow window(op.hooks());
    WindowRun run(window);
    PostCounter disconnect("Progress_Device_Disconnect");
    postFromWorker("Device_Disconnect_Close_Window");
    EXPECT_EQ(run.waitForEnd(), FeedbackWindow::DeviceLeft);
    EXPECT_TRUE(window.isDisconnect());
    EXPECT_EQ(disconnect.count, 0);
    EXPECT_FALSE(op.threadBreak);
}

// A final text never stands beside an indicator that still says "waiting":
// the ring gives way to a tick when the work is done, to an exclamation mark
// when it failed.
TEST(WaitWindows, TheIndicatorShowsHowTheWaitEnded)
{
    const struct {
        const char *note;
        QColor (*centre)(const QPalette &);
    } cases[] = {
        {"Cameraroll_Complete", &InterfaceStyle::linkColour},
        {"Cameraroll_Error", &InterfaceStyle::failureColour},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.note);
        FakeOperation op;
        CameraRollDeletionWindow window(op.hooks());
        WindowRun run(window);
        auto *spinner = window.findChild<WaitSpinner *>();
        ASSERT_NE(spinner, nullptr);
        ASSERT_TRUE(waitUntil([&] { return window.isSpinning(); }));
        auto centre = [&] {
            const QImage shot = spinner->grab().toImage();
            return shot.pixelColor(shot.width() / 2 - 4, shot.height() / 2 - 4);
        };
        EXPECT_NE(centre(), c.centre(spinner->palette())) << "a ring while waiting";
        postFromWorker(c.note, Localization::text("MSG_COM_Deleted"));
        run.waitForEnd();
        EXPECT_EQ(window.promptText(), Localization::text("MSG_COM_Deleted"));
        EXPECT_FALSE(window.isSpinning());
        EXPECT_EQ(centre(), c.centre(spinner->palette()));
    }
}
