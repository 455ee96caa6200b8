/*
 * Drives a transfer progress window through a fake operation whose announcements come from worker
 * threads, and checks what the window shows and how it ends. Each fixture builds the operation,
 * then the window from its hooks, then a WindowRun that opens the window, so the window is already
 * shown before any announcement arrives. Cancelling goes through a confirmation box: one accepted
 * answer only marks the operation cancelled, and a second accepted answer in a row ends the sync
 * and the run. Device departure, failure, deletion during a transfer and a program quit each end
 * the run, or leave it unharmed, in their own checked way.
 */
#include "FeedbackTestSupport.h"
#include "Localization.h"
#include "TransferProgressWindow.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Fields are built in declaration order, not initializer order: op first so its hooks point at a
// live object, then window, then run, whose constructor opens the window; reordering the fields
// would hand the window hooks into an operation not yet built.
struct ProgressFixture {
    ProgressFixture() : window(op.hooks(), 5, 3), run(window) {}
    // Waits for the box, since it may only appear once events are processed, then clicks the first
    // button whose accept role matches the answer wanted: yes clicks an accepting button, no
    // clicks the first other one. Events are processed afterwards so the click's effects land
    // before the caller checks them.
    void answerConfirmation(bool yes)
    {
        ASSERT_TRUE(waitUntil([&] { return window.cancelConfirmation() != nullptr; }));
        QMessageBox *box = window.cancelConfirmation();
        for (QAbstractButton *b : box->buttons())
            if ((box->buttonRole(b) == QMessageBox::AcceptRole) == yes) {
                b->click();
                break;
            }
        QCoreApplication::processEvents();
    }
    FakeOperation op;
    TransferProgressWindow window;
    WindowRun run;
};

} // namespace

TEST(ProgressWindow, ShowsTheTransferSentFromAWorkerAndClosesWith1000)
{
    ProgressFixture f;
    ASSERT_TRUE(waitUntil([&] { return f.op.starts == 1; })) << "the window starts its operation once shown";

    f.op.status("MSG_COM_Loading");
    ASSERT_TRUE(waitUntil([&] { return f.window.statusText() == Localization::text("MSG_COM_Loading"); }));

    // A named item shows its name after the count; the next item, sent without a name, drops the
    // colon part entirely.
    f.op.item(1, 2, QStringLiteral("IMG_0001.JPG"));
    ASSERT_TRUE(waitUntil([&] { return f.window.statusText() == "Copying 1 of 2: IMG_0001.JPG"; }))
        << f.window.statusText().toStdString();
    f.op.item(2, 2);
    ASSERT_TRUE(waitUntil([&] { return f.window.statusText() == "Copying 2 of 2"; }));

    // The first file holds 96 % of the bytes: past 90 % the driver reports
    // 1/2 x 10 + 90 = 95 until the second file begins.
    for (double p : {40.0, 95.0}) {
        // Each value must reach the bar before the next one is sent, so the percent text
        // afterwards reflects 95, the last value.
        f.op.progress(p);
        ASSERT_TRUE(waitUntil([&] { return f.window.progressValue() == int(p); }));
    }
    EXPECT_EQ(f.window.percentText(), "95% done");

    // Completion ends the run with code 1000 and leaves the cancel flag untouched.
    f.op.finish("MSG_COM_Transfer_Completed");
    EXPECT_EQ(f.run.waitForEnd(), 1000);
    EXPECT_FALSE(f.op.isCancelled);
}

TEST(ProgressWindow, CancelConfirmedOnceAsksToStopAndStillClosesOnCompletion)
{
    ProgressFixture f;
    // Escape opens the cancel confirmation instead of closing the window.
    QTest::keyClick(&f.window, Qt::Key_Escape);
    f.answerConfirmation(true);
    EXPECT_TRUE(f.op.isCancelled);
    EXPECT_TRUE(f.run.stillOpen()) << "the first confirmation only asks the operation to stop";
    // One accepted confirmation does not reach endSync; only a second one does.
    EXPECT_EQ(f.op.syncEnds, 0);
    f.op.finish();
    EXPECT_EQ(f.run.waitForEnd(), 1000);
}

TEST(ProgressWindow, CancelConfirmedTwiceEndsTheSyncAndTheWindow)
{
    ProgressFixture f;
    f.window.close(); // the window manager's close button
    // Refusing leaves both the cancel flag and the window as they were.
    f.answerConfirmation(false);
    EXPECT_FALSE(f.op.isCancelled) << "answered with the second button: nothing changes";
    EXPECT_TRUE(f.run.stillOpen());

    f.window.close();
    f.answerConfirmation(true);
    EXPECT_TRUE(f.run.stillOpen()) << "after a refused confirmation the next one is the first";
    // Escape and the close button lead to the same confirmation and both count toward the two
    // answers in a row.
    QTest::keyClick(&f.window, Qt::Key_Escape);
    f.answerConfirmation(true);
    EXPECT_EQ(f.run.waitForEnd(), FeedbackWindow::Cancelled);
    EXPECT_EQ(f.op.syncEnds, 1);
    // Three confirmations were shown but the count is 2, so the refused one is not counted.
    EXPECT_EQ(f.window.cancelClickCount(), 2);
}

TEST(ProgressWindow, EscapeAndTheCloseButtonNeverEndTheRunWithoutAnAnswer)
{
    ProgressFixture f;
    // Escape alone never ends the run; it only raises the confirmation, which stays until it is
    // answered.
    QTest::keyClick(&f.window, Qt::Key_Escape);
    EXPECT_TRUE(f.run.stillOpen());
    ASSERT_NE(f.window.cancelConfirmation(), nullptr);
    // Escape in the confirmation answers "no".
    QTest::keyClick(f.window.cancelConfirmation(), Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return f.window.cancelConfirmation() == nullptr; }));
    // Once the box is dismissed, a later close still leaves the run open and the operation
    // uncancelled.
    f.window.close();
    EXPECT_TRUE(f.run.stillOpen());
    EXPECT_FALSE(f.op.isCancelled);
}

TEST(ProgressWindow, DepartureStopsTheOperationOnce)
{
    ProgressFixture f;
    // Departure is broadcast to every DeviceBoundWindow through the static call; this window ends
    // with DeviceLeft, sets both flags and ends the sync exactly once.
    deviceLeaves();
    EXPECT_EQ(f.run.waitForEnd(), FeedbackWindow::DeviceLeft);
    EXPECT_TRUE(f.op.deviceLeft);
    EXPECT_TRUE(f.op.isCancelled);
    EXPECT_EQ(f.op.syncEnds, 1);
    // A completion or a second departure arriving afterwards changes nothing.
    f.op.finish();
    deviceLeaves();
    // The wait lets the late completion and the second departure be delivered before the test
    // checks that no further end code was recorded.
    QTest::qWait(60);
    EXPECT_TRUE(f.run.spy.isEmpty());
    EXPECT_EQ(f.op.syncEnds, 1);
}

TEST(ProgressWindow, AnErrorShowsTheFailureAndEndsTheRun)
{
    ProgressFixture f;
    // The reason arrives as a message key and is shown translated, as both the failure text and
    // the status text.
    f.op.fail(QStringLiteral("MSG_SystemError_Unknown_Error"));
    EXPECT_EQ(f.run.waitForEnd(), FeedbackWindow::Failed);
    EXPECT_EQ(f.window.failureText(), Localization::text("MSG_SystemError_Unknown_Error"));
    EXPECT_FALSE(f.window.failureText().isEmpty());
    EXPECT_EQ(f.window.statusText(), f.window.failureText());
}

TEST(ProgressWindow, UpdatesForAWindowAlreadyGoneAreDropped)
{
    FakeOperation op;
    // Made on the heap and opened without WindowRun so it can be deleted while worker
    // announcements are still queued; reaching SUCCEED means nothing went wrong after the
    // deletion.
    auto *window = new TransferProgressWindow(op.hooks(), 3, 5);
    window->open();
    // The worker announces while the view deletes the window; the queued
    // updates must not reach it.
    op.progress(50.0);
    delete window;
    op.progress(60.0);
    op.finish();
    QTest::qWait(60);
    SUCCEED();
}

TEST(ProgressWindow, EndPointPicturesFollowTheTransferKinds)
{
    // Kinds 2 and 3 share one picture, and kind 7 gets an empty name.
    EXPECT_EQ(TransferProgressWindow::pictureNameOfKind(1), "progress_ipod");
    EXPECT_EQ(TransferProgressWindow::pictureNameOfKind(2), "progress_iphone");
    EXPECT_EQ(TransferProgressWindow::pictureNameOfKind(3), "progress_iphone");
    EXPECT_EQ(TransferProgressWindow::pictureNameOfKind(4), "progress_ipad");
    EXPECT_EQ(TransferProgressWindow::pictureNameOfKind(5), "progress_pc");
    EXPECT_EQ(TransferProgressWindow::pictureNameOfKind(6), "progress_music");
    EXPECT_TRUE(TransferProgressWindow::pictureNameOfKind(7).isEmpty());
}

// Quitting the program (Ctrl+C, a termination request, the window system)
// while a transfer runs: the window stops the transfer and lets the quit
// through instead of holding it back with its cancel question.
TEST(ProgressWindow, QuittingTheProgramStopsTheTransferAndIsNotHeldBack)
{
    QWidget main;
    main.show();
    FakeOperation op;
    TransferProgressWindow window(op.hooks(), 3, 5, &main);
    WindowRun run(window);
    ASSERT_TRUE(waitUntil([&] { return op.starts == 1; }));
    // The quit is posted to run once the loop is going, so it arrives while the window is open and
    // its operation started.
    QTimer::singleShot(20, [] { QCoreApplication::quit(); });
    // A quit that is called off would leave the loop running: it is ended
    // from outside with another status.
    QTimer limit;
    limit.setSingleShot(true);
    // Status 7 can only come from this backstop, so exec returning 0 shows the quit itself went
    // through without being held by a confirmation.
    QObject::connect(&limit, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    limit.start(3000);
    EXPECT_EQ(QCoreApplication::exec(), 0) << "the quit went through";
    EXPECT_TRUE(op.isCancelled);
    EXPECT_EQ(run.waitForEnd(), FeedbackWindow::Cancelled);
    // The quit left no confirmation box behind.
    EXPECT_EQ(window.cancelConfirmation(), nullptr);
}
