#include "PhotoLibrary.h"
#include "SimulatedSyncAgent.h"
#include "TransferFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

QVariantMap copyStep(int current, int fileSize, int fileCopied)
{
    return {{"CurCopiedSize", current}, {"FileSize", fileSize}, {"TotalCopiedSize", fileCopied}};
}

double lastProgress(const OperationRecorder &rec)
{
    const auto notes = rec.named(TransferOperation::kTransFileProgress);
    return notes.isEmpty() ? -1 : notes.last().userInfo.value("TotalProgress").toDouble();
}

} // namespace

// The last tenth of the bar follows the file count: two files, the first
// holding 96 % of the bytes.
TEST(TransferProgress, TheLastTenthFollowsTheFileCount)
{
    auto op = TransferOperation::initWithexport({}, "/nonexistent", nullptr);
    OperationRecorder rec(op);
    op->setTransTotalSize(100);
    op->beginCopyFileToDevice(1, 2, "a.jpg");
    Notification step{AFCDirectoryAccess::kCopyProgress, nullptr, copyStep(50, 96, 50), {}};
    op->fileCopyProgress(step);
    EXPECT_DOUBLE_EQ(lastProgress(rec), 50.0);
    step.userInfo = copyStep(46, 96, 96);
    op->fileCopyProgress(step);
    EXPECT_DOUBLE_EQ(lastProgress(rec), 95.0);
    step.userInfo = copyStep(0, 96, 96); // the first file's end
    op->fileCopyProgress(step);
    EXPECT_DOUBLE_EQ(lastProgress(rec), 95.0);
    op->beginCopyFileToDevice(2, 2, "b.jpg");
    step.userInfo = copyStep(4, 4, 4);
    op->fileCopyProgress(step);
    EXPECT_DOUBLE_EQ(lastProgress(rec), 100.0);
    const auto counter = rec.named(TransferOperation::kTransCounterProgress).last().userInfo;
    EXPECT_EQ(counter.value("CurItemIndex").toInt(), 2);
    EXPECT_EQ(counter.value("TotalItemCount").toInt(), 2);
    EXPECT_EQ(counter.value("TransFileName").toString(), "b.jpg");
}

TEST(TransferProgress, UploadedPicturesAreHandedToTheViewWithTheKind)
{
    auto op = TransferOperation::initWithZpk(nullptr, {}, nullptr);
    OperationRecorder rec(op, TransferOperation::kChangesArray);
    op->completedCopyThumbInfo("/Airlock/Photo/00000000-0000-0000-0000-000000000067");
    op->completedCopyThumbInfo("/Airlock/Photo/00000000-0000-0000-0000-000000000068");
    op->refreshView();
    const auto notes = rec.named(TransferOperation::kChangesArray);
    ASSERT_EQ(notes.size(), 1);
    EXPECT_EQ(notes.first().object, op.get());
    EXPECT_EQ(notes.first().userInfo.value("importData").toStringList(),
              (QStringList{"00000000-0000-0000-0000-000000000067", "00000000-0000-0000-0000-000000000068"}));
    EXPECT_EQ(notes.first().userInfo.value("flag").toString(), "libraryImport");
}

TEST(TransferProgress, APlannedSizeOfZeroReportsZeroForEveryStep)
{
    TransferFixture f;
    ASSERT_TRUE(f.ok());
    auto p = f.addFile("DCIM/101APPLE", "IMG_0001.JPG", 30000);
    p->photoSize = 0;
    auto op = TransferOperation::initWithexport(ExportRequest::library({p}).toDictionary(), f.target(),
                                                   f.record());
    OperationRecorder rec(op);
    op->startTransProgress();
    ASSERT_TRUE(rec.waitForCompletion());
    const auto steps = rec.named(TransferOperation::kTransFileProgress);
    ASSERT_GE(steps.size(), 4); // begin, three 10,240-byte steps, done
    for (const Notification &n : steps)
        EXPECT_EQ(n.userInfo.value("TotalProgress").toDouble(), 0.0);
    EXPECT_EQ(resultLines(), QStringList{"IMG_0001.JPG 1 MSG_TranResult_Success"});
}

TEST(TransferOperation, StartPostsTheLoadingTextAndAnUnknownKindDoesNothingMore)
{
    auto op = TransferOperation::initWithNewAlbum("New", nullptr);
    OperationRecorder rec(op);
    op->startTransProgress();
    TransferOperation::processingQueue().waitUntilAllOperationsAreFinished();
    EXPECT_EQ(rec.names(), QStringList{"Trans_Start"});
    EXPECT_FALSE(rec.notes.first().value.toString().isEmpty());
    EXPECT_FALSE(op->isRunning());
}

TEST(TransferOperation, CreatingAnyOperationEmptiesTheResultRecord)
{
    TransferResult::singleton().recordPhotoResult("x.jpg", 1, "MSG_TranResult_Success");
    auto op = TransferOperation::initWithNewAlbum("New", nullptr);
    EXPECT_FALSE(TransferResult::singleton().photoSucceedArray().has_value());
}

// The window may be gone and the view may have dropped the operation: the
// worker still owns it, ends it, and its notifications name it as sender.
TEST(TransferOperation, TheWorkerOwnsTheOperationAndWindowsHearOnlyTheirOwn)
{
    TransferFixture f;
    ASSERT_TRUE(f.ok());
    const auto p = f.addFile("DCIM/101APPLE", "IMG_0001.JPG", 40000);
    auto op = TransferOperation::initWithexport(ExportRequest::library({p}).toDictionary(), f.target(),
                                                   f.record());
    auto other = TransferOperation::initWithNewAlbum("New", nullptr);
    OperationRecorder mine(op), theirs(other, TransferOperation::kProcedureComplete);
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
    auto first = TransferOperation::initWithexport(ExportRequest::library({a}).toDictionary(), f.target(),
                                                      f.record());
    OperationRecorder rec1(first);
    std::atomic<bool> release{false}, blocked{false};
    NotificationCenter::defaultCenter().addObserver(&rec1, TransferOperation::kTransCounterProgress, first.get(),
                                                    [&](const Notification &) {
                                                        blocked = true;
                                                        while (!release)
                                                            std::this_thread::sleep_for(std::chrono::milliseconds(5));
                                                    });
    first->startTransProgress();
    ASSERT_TRUE(spinUntil([&] { return blocked.load(); }));

    // The window closed early; the view starts a second export of the same device.
    auto second = TransferOperation::initWithexport(ExportRequest::library({b}).toDictionary(),
                                                       f.target() + "2", f.record());
    OperationRecorder rec2(second);
    second->startTransProgress();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(rec2.names(), QStringList{"Trans_Start"}); // still waiting
    release = true;
    ASSERT_TRUE(rec1.waitForCompletion());
    ASSERT_TRUE(rec2.waitForCompletion());
    EXPECT_EQ(resultLines(), QStringList{"IMG_0002.JPG 1 MSG_TranResult_Success"});
}

TEST(TransferOperation, AThrownObjectEndsTheTransferWithAnErrorAndTheCompletion)
{
    TransferFixture f;
    ASSERT_TRUE(f.ok());
    const auto p = f.addFile("DCIM/101APPLE", "IMG_0001.JPG");
    auto op = TransferOperation::initWithexport(ExportRequest::library({p}).toDictionary(), f.target(),
                                                   f.record());
    OperationRecorder rec(op);
    NotificationCenter::defaultCenter().addObserver(&rec, TransferOperation::kTransCounterProgress, op.get(),
                                                    [](const Notification &) { throw 7; });
    op->startTransProgress();
    ASSERT_TRUE(rec.waitForCompletion());
    const auto errors = rec.named(TransferOperation::kTransError);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.first().value.toString(), "MSG_SystemError_Unknown_Error");
    EXPECT_EQ(rec.names().last(), "Trans_Complete");
}

// endSync comes from the window's thread: it must not close the session the
// worker is using; the worker closes it itself.
TEST(TransferOperation, EndSyncLeavesClosingTheSessionToTheWorker)
{
    SimulatedSyncAgent::install();
    TransferFixture f;
    ASSERT_TRUE(f.ok());
    auto op = TransferOperation::initWithZpk(nullptr, {}, f.record());
    ASSERT_NE(op->syncSession(), nullptr);
    auto agent = SimulatedSyncAgent::of(f.simulated());
    ASSERT_TRUE(op->syncSession()->startSync().has_value()); // the session is open and in use
    ASSERT_EQ(agent->openConnections(), 1);

    op->setThreadBreak(true);
    EXPECT_TRUE(op->syncSession()->threadBreak());
    op->endSync();
    EXPECT_EQ(agent->openConnections(), 1);

    OperationRecorder rec(op);
    op->startTransProgress();
    ASSERT_TRUE(rec.waitForCompletion());
    TransferOperation::processingQueue().waitUntilAllOperationsAreFinished();
    EXPECT_EQ(agent->openConnections(), 0);
}
