/*
 * Drives TransferOperation through its static constructors and startTransProgress, observing it
 * only through an OperationRecorder attached before start and through its result record. The cases
 * cover the progress percentages, collected upload ids, a zero planned size, what a start does for
 * a new-album operation, ownership of the operation by the worker, one worker at a time per
 * device, a thrown non-standard object, and endSync leaving the sync session to the worker. After
 * a recorder reports Finished, tests wait for processingQueue to drain, so the worker has let go
 * of everything before the later checks.
 */
#include "PhotoLibrary.h"
#include "SimulatedSyncAgent.h"
#include "TransferFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Returns -1 when no Progress was announced, a value none of the expectations here equals.
double lastProgress(const OperationRecorder &rec)
{
    const auto notes = rec.named(Announcement::Progress);
    return notes.isEmpty() ? -1 : notes.last().percent;
}

} // namespace

// The last tenth of the bar follows the file count: two files, the first
// holding 96 % of the bytes.
TEST(TransferProgress, TheLastTenthFollowsTheFileCount)
{
    // No device and no request: the progress methods are called directly and the operation is
    // never started.
    auto op = TransferOperation::initWithExport({}, "/nonexistent", nullptr);
    OperationRecorder rec(op);
    op->setTransTotalSize(100);
    op->beginCopyFileToDevice(1, 2, "a.jpg");
    op->fileCopyProgress(50, 96, 50);
    EXPECT_DOUBLE_EQ(lastProgress(rec), 50.0);
    // 96 of 100 planned bytes would read 96, but while file 1 of 2 runs the bar stays at 95. Once
    // file 2's 4 bytes bring the total to 100, it reads 100.
    op->fileCopyProgress(46, 96, 96);
    EXPECT_DOUBLE_EQ(lastProgress(rec), 95.0);
    op->fileCopyProgress(0, 96, 96); // the first file's end
    EXPECT_DOUBLE_EQ(lastProgress(rec), 95.0);
    op->beginCopyFileToDevice(2, 2, "b.jpg");
    op->fileCopyProgress(4, 4, 4);
    EXPECT_DOUBLE_EQ(lastProgress(rec), 100.0);
    const Announcement item = rec.named(Announcement::Item).last();
    EXPECT_EQ(item.index, 2);
    EXPECT_EQ(item.total, 2);
    EXPECT_EQ(item.text, "b.jpg");
}

TEST(TransferProgress, UploadedPicturesAreCollectedForTheView)
{
    // The expected ids are the last path component of each completed path, kept in call order.
    auto op = TransferOperation::initWithZpk(nullptr, {}, nullptr);
    op->completedCopyThumbInfo("/Airlock/Photo/00000000-0000-0000-0000-000000000067");
    op->completedCopyThumbInfo("/Airlock/Photo/00000000-0000-0000-0000-000000000068");
    EXPECT_EQ(op->importedUuids(),
              (QStringList{"00000000-0000-0000-0000-000000000067", "00000000-0000-0000-0000-000000000068"}));
}

TEST(TransferProgress, APlannedSizeOfZeroReportsZeroForEveryStep)
{
    TransferFixture f;
    ASSERT_TRUE(f.ok());
    auto p = f.addFile("DCIM/101APPLE", "IMG_0001.JPG", 30000);
    // The record claims zero bytes while the file holds 30000, so the planned total is zero. Every
    // step must then report 0, and the copy itself still succeeds.
    p->photoSize = 0;
    auto op = TransferOperation::initWithExport(ExportRequest::library({p}), f.target(),
                                                   f.record());
    OperationRecorder rec(op);
    op->startTransProgress();
    ASSERT_TRUE(rec.waitForCompletion());
    const auto steps = rec.named(Announcement::Progress);
    ASSERT_GE(steps.size(), 4); // begin, three 10,240-byte steps, done
    for (const Announcement &a : steps)
        EXPECT_EQ(a.percent, 0.0);
    EXPECT_EQ(resultLines(op), QStringList{"IMG_0001.JPG 1 MSG_TranResult_Success"});
}

TEST(TransferOperation, StartAnnouncesTheLoadingTextAndAnUnknownKindDoesNothingMore)
{
    // For a new-album operation the start announces only its status text and no Finished follows,
    // so the test waits on the queue instead of the recorder.
    auto op = TransferOperation::initWithNewAlbum("New", nullptr);
    OperationRecorder rec(op);
    op->startTransProgress();
    TransferOperation::processingQueue().waitUntilAllOperationsAreFinished();
    EXPECT_EQ(rec.kinds(), QList{Announcement::Status});
    EXPECT_FALSE(rec.notes.first().text.isEmpty());
    EXPECT_FALSE(op->isRunning());
}

TEST(TransferOperation, EachOperationKeepsItsOwnResultRecord)
{
    TransferFixture f;
    ASSERT_TRUE(f.ok());
    const auto p = f.addFile("DCIM/101APPLE", "IMG_0001.JPG");
    auto op = TransferOperation::initWithExport(ExportRequest::library({p}), f.target(),
                                                f.record());
    OperationRecorder rec(op);
    op->startTransProgress();
    ASSERT_TRUE(rec.waitForCompletion());
    TransferOperation::processingQueue().waitUntilAllOperationsAreFinished();
    // kept shares ownership of the record, which is why it is still readable after op.reset().
    const std::shared_ptr<const TransferResult> kept = op->result();
    // A second operation, never started, must not see the first one's entries: its lists are null.
    auto next = TransferOperation::initWithNewAlbum("New", f.record());
    EXPECT_FALSE(next->result()->photoSucceedArray().has_value()) << "a new operation starts empty";
    op.reset();
    EXPECT_EQ(resultLines(*kept), QStringList{"IMG_0001.JPG 1 MSG_TranResult_Success"})
        << "the record outlives its operation";
}

// The window may be gone and the view may have dropped the operation: the
// worker still owns it and ends it, and each window hears its own operation.
TEST(TransferOperation, TheWorkerOwnsTheOperationAndWindowsHearOnlyTheirOwn)
{
    TransferFixture f;
    ASSERT_TRUE(f.ok());
    const auto p = f.addFile("DCIM/101APPLE", "IMG_0001.JPG", 40000);
    auto op = TransferOperation::initWithExport(ExportRequest::library({p}), f.target(),
                                                   f.record());
    // other is never started, so its recorder must stay empty while the first operation announces.
    auto other = TransferOperation::initWithNewAlbum("New", nullptr);
    OperationRecorder mine(op), theirs(other);
    // The weak pointer lets the test see when the last owner, the worker, lets go.
    std::weak_ptr<TransferOperation> watch = op;
    op->startTransProgress();
    op.reset(); // the view let go at once
    ASSERT_TRUE(mine.waitForCompletion());
    TransferOperation::processingQueue().waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(watch.expired()); // freed once the worker was done with it
    EXPECT_TRUE(theirs.notes.isEmpty());
    EXPECT_EQ(TransferFixture::filesBelow(f.exportRoot()), QStringList{"IMG_0001.JPG"});
}

// A new operation on the same device waits for the previous worker, and
// that worker's late results do not reach the new operation's record.
TEST(TransferOperation, ANewOperationOnTheSameDeviceWaitsForThePreviousWorker)
{
    TransferFixture f;
    ASSERT_TRUE(f.ok());
    const auto a = f.addFile("DCIM/101APPLE", "IMG_0001.JPG");
    const auto b = f.addFile("DCIM/101APPLE", "IMG_0002.JPG");
    auto first = TransferOperation::initWithExport(ExportRequest::library({a}), f.target(),
                                                      f.record());
    OperationRecorder rec1(first);
    std::atomic<bool> release{false}, blocked{false};
    // Connected directly, this slot runs on the first worker's thread when the item starts and
    // holds it there until release. The first operation is therefore mid-transfer while the second
    // one starts.
    QObject::connect(
        first->events(), &OperationEvents::itemStarted, &rec1,
        [&] {
            blocked = true;
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        },
        Qt::DirectConnection);
    first->startTransProgress();
    ASSERT_TRUE(spinUntil([&] { return blocked.load(); }));

    // The window closed early; the view starts a second export of the same device.
    auto second = TransferOperation::initWithExport(ExportRequest::library({b}),
                                                       f.target() + "2", f.record());
    OperationRecorder rec2(second);
    second->startTransProgress();
    // The 300 ms give the second worker time to run if it were not waiting; by then only its
    // loading status may be recorded.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(rec2.kinds(), QList{Announcement::Status}); // still waiting
    release = true;
    ASSERT_TRUE(rec1.waitForCompletion());
    ASSERT_TRUE(rec2.waitForCompletion());
    TransferOperation::processingQueue().waitUntilAllOperationsAreFinished();
    // Each record holds only its own file, so the first worker's late results did not land in the
    // second record.
    EXPECT_EQ(resultLines(second), QStringList{"IMG_0002.JPG 1 MSG_TranResult_Success"});
    EXPECT_EQ(resultLines(first), QStringList{"IMG_0001.JPG 1 MSG_TranResult_Success"});
}

TEST(TransferOperation, AThrownObjectEndsTheTransferWithAnErrorAndTheCompletion)
{
    TransferFixture f;
    ASSERT_TRUE(f.ok());
    const auto p = f.addFile("DCIM/101APPLE", "IMG_0001.JPG");
    auto op = TransferOperation::initWithExport(ExportRequest::library({p}), f.target(),
                                                   f.record());
    OperationRecorder rec(op);
    // The output factory throws an int, not a std::exception. The test expects exactly one
    // unknown-error failure, followed by a final Finished.
    op->setExportOutput([](const QString &) -> std::unique_ptr<QFile> { throw 7; });
    op->startTransProgress();
    ASSERT_TRUE(rec.waitForCompletion());
    const auto errors = rec.named(Announcement::Failed);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.first().text, "MSG_SystemError_Unknown_Error");
    EXPECT_EQ(rec.kinds().last(), Announcement::Finished);
}

// endSync comes from the window's thread: it must not close the session the
// worker is using; the worker closes it itself.
TEST(TransferOperation, EndSyncLeavesClosingTheSessionToTheWorker)
{
    // The simulated sync agent is installed before the fixture builds its device and session.
    SimulatedSyncAgent::install();
    TransferFixture f;
    ASSERT_TRUE(f.ok());
    // With a device record the operation has a sync session; startSync opens one connection on the
    // simulated agent.
    auto op = TransferOperation::initWithZpk(nullptr, {}, f.record());
    ASSERT_NE(op->syncSession(), nullptr);
    auto agent = SimulatedSyncAgent::of(f.simulated());
    ASSERT_TRUE(op->syncSession()->startSync().has_value()); // the session is open and in use
    ASSERT_EQ(agent->openConnections(), 1);

    // The break flag set on the operation is visible on its sync session.
    op->setThreadBreak(true);
    EXPECT_TRUE(op->syncSession()->threadBreak());
    // endSync, called here from the test thread, leaves the connection open.
    op->endSync();
    EXPECT_EQ(agent->openConnections(), 1);

    OperationRecorder rec(op);
    // Only the run on the worker closes the connection, bringing the count to 0.
    op->startTransProgress();
    ASSERT_TRUE(rec.waitForCompletion());
    TransferOperation::processingQueue().waitUntilAllOperationsAreFinished();
    EXPECT_EQ(agent->openConnections(), 0);
}
