#include "PhotoLibrary.h"
#include "SimulatedSyncAgent.h"
#include "TransferFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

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
    auto op = ExportJob::make({}, "/nonexistent", nullptr);
    OperationRecorder rec(op);
    op->setPlannedBytes(100);
    op->beginCopyFileToDevice(1, 2, "a.jpg");
    op->bytesCopied(50);
    EXPECT_DOUBLE_EQ(lastProgress(rec), 50.0);
    op->bytesCopied(46);
    EXPECT_DOUBLE_EQ(lastProgress(rec), 95.0);
    op->bytesCopied(0); // the first file's end
    EXPECT_DOUBLE_EQ(lastProgress(rec), 95.0);
    op->beginCopyFileToDevice(2, 2, "b.jpg");
    op->bytesCopied(4);
    EXPECT_DOUBLE_EQ(lastProgress(rec), 100.0);
    const Announcement item = rec.named(Announcement::Item).last();
    EXPECT_EQ(item.index, 2);
    EXPECT_EQ(item.total, 2);
    EXPECT_EQ(item.text, "b.jpg");
}

TEST(TransferProgress, UploadedPicturesAreCollectedForTheView)
{
    auto op = ImportJob::make(ImportRequest::intoLibrary({}), nullptr);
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
    p->photoSize = 0;
    auto op = ExportJob::make(ExportRequest::library({p}), f.target(), f.record());
    OperationRecorder rec(op);
    op->start();
    ASSERT_TRUE(rec.waitForCompletion());
    const auto steps = rec.named(Announcement::Progress);
    ASSERT_GE(steps.size(), 4); // begin, three 10,240-byte steps, done
    for (const Announcement &a : steps)
        EXPECT_EQ(a.percent, 0.0);
    EXPECT_EQ(resultLines(op), QStringList{"IMG_0001.JPG 1 MSG_TranResult_Success"});
}

TEST(TransferJob, StartAnnouncesTheLoadingTextFirstAndASecondStartIsIgnored)
{
    auto op = ExportJob::make({}, "/nonexistent", nullptr);
    OperationRecorder rec(op);
    op->start();
    ASSERT_TRUE(rec.waitForCompletion());
    TransferJob::lane().waitForIdle();
    const QList<Announcement::Kind> once = rec.kinds();
    ASSERT_FALSE(once.isEmpty());
    EXPECT_EQ(once.first(), Announcement::Status);
    EXPECT_FALSE(rec.notes.first().text.isEmpty());
    op->start();
    TransferJob::lane().waitForIdle();
    EXPECT_EQ(rec.kinds(), once) << "a second start runs nothing";
    EXPECT_FALSE(op->isRunning());
}

TEST(TransferJob, EachOperationKeepsItsOwnResultRecord)
{
    TransferFixture f;
    ASSERT_TRUE(f.ok());
    const auto p = f.addFile("DCIM/101APPLE", "IMG_0001.JPG");
    auto op = ExportJob::make(ExportRequest::library({p}), f.target(), f.record());
    OperationRecorder rec(op);
    op->start();
    ASSERT_TRUE(rec.waitForCompletion());
    TransferJob::lane().waitForIdle();
    const std::shared_ptr<const TransferResult> kept = op->result();
    auto next = ExportJob::make({}, f.target(), f.record());
    EXPECT_FALSE(next->result()->photoSucceedArray().has_value()) << "a new operation starts empty";
    op.reset();
    EXPECT_EQ(resultLines(*kept), QStringList{"IMG_0001.JPG 1 MSG_TranResult_Success"})
        << "the record outlives its operation";
}

// The window may be gone and the view may have dropped the operation: the
// worker still owns it and ends it, and each window hears its own operation.
TEST(TransferJob, TheWorkerOwnsTheOperationAndWindowsHearOnlyTheirOwn)
{
    TransferFixture f;
    ASSERT_TRUE(f.ok());
    const auto p = f.addFile("DCIM/101APPLE", "IMG_0001.JPG", 40000);
    auto op = ExportJob::make(ExportRequest::library({p}), f.target(), f.record());
    auto other = ExportJob::make({}, "/nonexistent", nullptr);
    OperationRecorder mine(op), theirs(other);
    std::weak_ptr<ExportJob> watch = op;
    op->start();
    op.reset(); // the view let go at once
    ASSERT_TRUE(mine.waitForCompletion());
    TransferJob::lane().waitForIdle();
    EXPECT_TRUE(watch.expired()); // freed once the worker was done with it
    EXPECT_TRUE(theirs.notes.isEmpty());
    EXPECT_EQ(TransferFixture::filesBelow(f.exportRoot()), QStringList{"IMG_0001.JPG"});
}

// A new operation on the same device waits for the previous worker, and
// that worker's late results do not reach the new operation's record.
TEST(TransferJob, ANewOperationOnTheSameDeviceWaitsForThePreviousWorker)
{
    TransferFixture f;
    ASSERT_TRUE(f.ok());
    const auto a = f.addFile("DCIM/101APPLE", "IMG_0001.JPG");
    const auto b = f.addFile("DCIM/101APPLE", "IMG_0002.JPG");
    auto first = ExportJob::make(ExportRequest::library({a}), f.target(), f.record());
    OperationRecorder rec1(first);
    std::atomic<bool> release{false}, blocked{false};
    QObject::connect(
        first->events(), &OperationEvents::itemStarted, &rec1,
        [&] {
            blocked = true;
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        },
        Qt::DirectConnection);
    first->start();
    ASSERT_TRUE(spinUntil([&] { return blocked.load(); }));

    // The window closed early; the view starts a second export of the same device.
    auto second = ExportJob::make(ExportRequest::library({b}), f.target() + "2", f.record());
    OperationRecorder rec2(second);
    second->start();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(rec2.kinds(), QList{Announcement::Status}); // still waiting
    release = true;
    ASSERT_TRUE(rec1.waitForCompletion());
    ASSERT_TRUE(rec2.waitForCompletion());
    TransferJob::lane().waitForIdle();
    EXPECT_EQ(resultLines(second), QStringList{"IMG_0002.JPG 1 MSG_TranResult_Success"});
    EXPECT_EQ(resultLines(first), QStringList{"IMG_0001.JPG 1 MSG_TranResult_Success"});
}

TEST(TransferJob, AThrownObjectEndsTheTransferWithAnErrorAndTheCompletion)
{
    TransferFixture f;
    ASSERT_TRUE(f.ok());
    const auto p = f.addFile("DCIM/101APPLE", "IMG_0001.JPG");
    auto op = ExportJob::make(ExportRequest::library({p}), f.target(), f.record());
    OperationRecorder rec(op);
    op->setExportOutput([](const QString &) -> std::unique_ptr<QFile> { throw 7; });
    op->start();
    ASSERT_TRUE(rec.waitForCompletion());
    const auto errors = rec.named(Announcement::Failed);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.first().text, "MSG_SystemError_Unknown_Error");
    EXPECT_EQ(rec.kinds().last(), Announcement::Finished);
}

// endSync comes from the window's thread: it must not close the session the
// worker is using; the worker closes it itself.
TEST(TransferJob, EndSyncLeavesClosingTheSessionToTheWorker)
{
    SimulatedSyncAgent::install();
    TransferFixture f;
    ASSERT_TRUE(f.ok());
    auto op = ImportJob::make(ImportRequest::intoLibrary({}), f.record());
    ASSERT_NE(op->syncSession(), nullptr);
    auto agent = SimulatedSyncAgent::of(f.simulated());
    ASSERT_TRUE(op->syncSession()->startSync().has_value()); // the session is open and in use
    ASSERT_EQ(agent->openConnections(), 1);

    op->setCancelled(true);
    EXPECT_TRUE(op->syncSession()->isCancelled());
    op->endSync();
    EXPECT_EQ(agent->openConnections(), 1);

    OperationRecorder rec(op);
    op->start();
    ASSERT_TRUE(rec.waitForCompletion());
    TransferJob::lane().waitForIdle();
    EXPECT_EQ(agent->openConnections(), 0);
}
