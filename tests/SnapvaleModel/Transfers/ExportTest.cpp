/*
 * Checks ExportJob copying device pictures into the fixture's export folder: free names for
 * duplicates, album folders, cancelling, edited companions, hostile names, linked folders, full
 * disks, a departing device, partial files, racing files and file times. Each test builds an
 * ExportRequest for the library or for albums and runs the job, either through runExport or
 * directly with an OperationRecorder. It then compares the files below exportRoot with the result
 * lines, each a picture name followed by one of the outcome strings. Hooks on itemStarted or
 * progressChanged use a direct connection, so they run in the emitting thread at the moment of
 * emission and can cancel or disturb a copy midway.
 */
#include "TransferFixture.h"
#include "../../Software/FailAfterFile.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <signal.h>
#include <sys/resource.h>

namespace {

// The outcome strings that follow the name in each result line; line() joins a name and an outcome
// into the expected line.
const QString kOk = QStringLiteral("1 MSG_TranResult_Success");
const QString kCancelled = QStringLiteral("2 MSG_TranResult_Cancelled");
const QString kFailed = QStringLiteral("2 MSG_COM_Transfer_Failed");

// Runs an export of `request` into the fixture's folder and waits for its end.
std::unique_ptr<OperationRecorder> runExport(TransferFixture &f, const ExportRequest &request,
                                             ExportJob::Ptr *keep = nullptr)
{
    // The recorder is attached before start so that no early announcement is missed.
    auto op = ExportJob::make(request, f.target(), f.record());
    auto recorder = std::make_unique<OperationRecorder>(op);
    op->start();
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
    // returning void.
    EXPECT_TRUE(recorder->waitForCompletion());
    // Waiting for the transfer lane as well lets work still queued after the Finished announcement
    // finish before the caller checks files.
    TransferJob::lane().waitForIdle();
    if (keep)
        *keep = op;
    return recorder;
}

QString line(const QString &name, const QString &outcome) { return name + ' ' + outcome; }

QByteArray read(const QString &path)
{
    QFile f(path);
    // An unreadable or missing file gives an empty array, so size and content checks fail instead
    // of aborting.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(Export, TheSamePictureTwiceGoesToTheNextFreeName)
{
    TransferFixture f;
    ASSERT_TRUE(f.ok()) << f.error().toStdString();
    const auto p = f.addFile("DCIM/101APPLE", "IMG_0001.JPG");
    // The same record twice: the second copy takes the next free name, with "(1)" before the
    // extension, and both get a success line.
    const auto rec = runExport(f, ExportRequest::library({p, p}));
    EXPECT_EQ(TransferFixture::filesBelow(f.exportRoot()), (QStringList{"IMG_0001(1).JPG", "IMG_0001.JPG"}));
    EXPECT_EQ(resultLines(*rec), (QStringList{line("IMG_0001.JPG", kOk), line("IMG_0001.JPG", kOk)}));
    const auto complete = rec->named(Announcement::Finished);
    ASSERT_EQ(complete.size(), 1);
    EXPECT_FALSE(complete.first().text.isEmpty()); // the "transfer completed" text
}

TEST(Export, AlbumsGoSideBySideAndAlbumsOfOneTitleOrAKeyNameStayApart)
{
    TransferFixture f;
    ASSERT_TRUE(f.ok());
    const auto a = f.addFile("DCIM/100APPLE", "IMG_0001.JPG");
    const auto b = f.addFile("PhotoData/Sync/100SYNCD", "IMG_0002.JPG");
    const auto c = f.addFile("PhotoData/Sync/100SYNCD", "IMG_0003.JPG");
    const auto d = f.addFile("PhotoData/Sync/100SYNCD", "IMG_0004.JPG");
    const auto e = f.addFile("PhotoData/Sync/100SYNCD", "IMG_0005.JPG");
    // Two albums titled "Trip" go to "Trip" and "Trip (2)" in request order, and the same picture
    // in "Camera Roll" and "ExportPhotos" is copied into each album's folder.
    auto request = ExportRequest::albums();
    request.addAlbum("Camera Roll", {a});
    request.addAlbum("Photo Stream", {b});
    request.addAlbum("Trip", {c});
    request.addAlbum("Trip", {d});
    request.addAlbum("Flag", {e});
    request.addAlbum("ExportPhotos", {a});
    runExport(f, request);
    EXPECT_EQ(TransferFixture::filesBelow(f.exportRoot()),
              (QStringList{"Camera Roll/IMG_0001.JPG", "ExportPhotos/IMG_0001.JPG", "Flag/IMG_0005.JPG",
                           "Photo Stream/IMG_0002.JPG", "Trip (2)/IMG_0004.JPG", "Trip/IMG_0003.JPG"}));
}

TEST(Export, AnEmptyLibraryRequestCopiesNothingAndStillCompletes)
{
    TransferFixture f;
    ASSERT_TRUE(f.ok());
    const auto rec = runExport(f, ExportRequest::library({}));
    EXPECT_EQ(rec->count(Announcement::Finished), 1);
    EXPECT_EQ(rec->count(Announcement::Item), 0);
    // An empty request creates no export folder and leaves the success list without a value, not
    // empty.
    EXPECT_FALSE(QFileInfo::exists(f.exportRoot()));
    EXPECT_FALSE(rec->result->photoSucceedArray().has_value());
}

TEST(Export, CancelAfterTheFirstOfFiveSkipsTheRest)
{
    TransferFixture f;
    ASSERT_TRUE(f.ok());
    PhotoArray photos;
    for (int i = 1; i <= 5; ++i)
        photos << f.addFile("DCIM/101APPLE", QStringLiteral("IMG_000%1.JPG").arg(i));
    auto op = ExportJob::make(ExportRequest::library(photos), f.target(), f.record());
    OperationRecorder rec(op);
    // The window's confirmed cancel, as the second copy begins.
    QObject::connect(
        op->events(), &OperationEvents::itemStarted, &rec,
        [&](int index) {
            // Index 2 is the second picture, as the comment above says; the cancel lands before
            // its copy, so it and the three after it are reported cancelled.
            if (index == 2)
                op->setCancelled(true);
        },
        Qt::DirectConnection);
    op->start();
    ASSERT_TRUE(rec.waitForCompletion());
    EXPECT_EQ(resultLines(rec), (QStringList{line("IMG_0001.JPG", kOk), line("IMG_0002.JPG", kCancelled),
                                          line("IMG_0003.JPG", kCancelled), line("IMG_0004.JPG", kCancelled),
                                          line("IMG_0005.JPG", kCancelled)}));
    EXPECT_EQ(rec.count(Announcement::Item), 2);
    EXPECT_EQ(TransferFixture::filesBelow(f.exportRoot()), QStringList{"IMG_0001.JPG"});
}

TEST(Export, OnlyTheCameraFolderHasEditedCompanions)
{
    TransferFixture f;
    ASSERT_TRUE(f.ok());
    // Each picture has a 1500-byte companion under PhotoData/Metadata. Only the 100APPLE one is
    // exported, taking the plain name, while the 2000-byte picture moves to "(1)"; the 101APPLE
    // picture is exported alone.
    const auto camera = f.addFile("DCIM/100APPLE", "IMG_0005.JPG", 2000);
    f.addFile("PhotoData/Metadata/DCIM/100APPLE", "IMG_0005.JPG", 1500);
    const auto second = f.addFile("DCIM/101APPLE", "IMG_0007.JPG", 2000);
    f.addFile("PhotoData/Metadata/DCIM/101APPLE", "IMG_0007.JPG", 1500);
    runExport(f, ExportRequest::library({camera, second}));
    EXPECT_EQ(TransferFixture::filesBelow(f.exportRoot()),
              (QStringList{"IMG_0005(1).JPG", "IMG_0005.JPG", "IMG_0007.JPG"}));
    EXPECT_EQ(read(f.exportRoot() + "/IMG_0005.JPG").size(), 1500);   // the edited version
    EXPECT_EQ(read(f.exportRoot() + "/IMG_0005(1).JPG").size(), 2000); // the picture
    EXPECT_EQ(read(f.exportRoot() + "/IMG_0007.JPG"),
              TransferFixture::contentOf("DCIM/101APPLE/IMG_0007.JPG", 2000));
}

TEST(Export, ThreePicturesWithTheSecondMissingRecordSuccessCancelledSuccess)
{
    TransferFixture f;
    ASSERT_TRUE(f.ok());
    const auto one = f.addFile("DCIM/101APPLE", "IMG_0001.JPG");
    // recordOf makes a record without putting a file on the device, so this picture is missing and
    // is reported cancelled between two successes.
    const auto missing = TransferFixture::recordOf("DCIM/101APPLE", "IMG_0002.JPG", 3000);
    const auto three = f.addFile("DCIM/101APPLE", "IMG_0003.JPG");
    const auto rec = runExport(f, ExportRequest::library({one, missing, three}));
    EXPECT_EQ(resultLines(*rec), (QStringList{line("IMG_0001.JPG", kOk), line("IMG_0002.JPG", kCancelled),
                                          line("IMG_0003.JPG", kOk)}));
    EXPECT_EQ(rec->result->photoSucceedArray()->size(), 2);
    EXPECT_EQ(rec->result->photoSkippedArray()->size(), 1);
}

// Names from the device never place a file outside the export folder.
TEST(Export, HostileNamesStayInsideTheExportFolder)
{
    TransferFixture f;
    ASSERT_TRUE(f.ok());
    // A device file that a name climbing out of its folder would reach.
    const auto climbing = f.addFile("DCIM", "x");
    // The record claims folder DCIM/100APPLE and the name "../x"; joined naively they would reach
    // the real file DCIM/x, but the export reports the picture cancelled and writes nothing for
    // it.
    climbing->photoPath = "DCIM/100APPLE";
    climbing->photoName = "../x";
    const auto slash = f.addFile("DCIM/a", "b");
    slash->photoPath = "DCIM";
    // A slash in the picture name: the picture is still exported, with the slash turned into "_",
    // giving "a_b".
    slash->photoName = "a/b";
    const auto dots = TransferFixture::recordOf("DCIM/101APPLE", "..", 10);
    const auto empty = TransferFixture::recordOf("DCIM/101APPLE", "", 10);
    const auto plain = f.addFile("DCIM/101APPLE", "IMG_0001.JPG");
    // A name with an embedded NUL character, which no device file has; it is expected back as
    // cancelled.
    QString nul = QStringLiteral("IMG");
    nul += QChar(0);
    nul += QStringLiteral("1.JPG");
    const auto withNul = TransferFixture::recordOf("DCIM/101APPLE", nul, 10);

    // Album titles that climb, contain a slash, are dots or are empty. "../../up" becomes
    // ".._.._up" and "a/b" becomes "a_b"; "..", "" and "." all become untitled albums, and the
    // expected "(3)" with no "(2)" file shows that the empty-titled album, whose pictures all fail
    // or are skipped, still takes a number.
    auto request = ExportRequest::albums();
    request.addAlbum("../../up", {climbing, plain});
    request.addAlbum("a/b", {slash});
    request.addAlbum("..", {plain});
    request.addAlbum("", {dots, empty, withNul});
    request.addAlbum(".", {plain});
    const auto rec = runExport(f, request);

    // Nothing beside the export folder, and every file inside it.
    EXPECT_EQ(QDir(f.outside()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"chosen"});
    EXPECT_EQ(QDir(f.target()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"Snapvale export"});
    EXPECT_EQ(TransferFixture::filesBelow(f.exportRoot()),
              (QStringList{".._.._up/IMG_0001.JPG", "Untitled album (3)/IMG_0001.JPG",
                           "Untitled album/IMG_0001.JPG", "a_b/a_b"}));
    const QStringList lines = resultLines(*rec);
    // ".." and the empty name fail outright, while the NUL name and "../x" are reported cancelled.
    EXPECT_TRUE(lines.contains(line("..", kFailed)));
    EXPECT_TRUE(lines.contains(line("", kFailed)));
    EXPECT_TRUE(lines.contains(line(nul, kCancelled)));   // no such device file
    EXPECT_TRUE(lines.contains(line("../x", kCancelled))); // the device does not serve it
}

TEST(Export, AFolderThatIsALinkOutOfTheExportFolderIsNotWrittenThrough)
{
    TransferFixture f;
    ASSERT_TRUE(f.ok());
    const auto p = f.addFile("DCIM/101APPLE", "IMG_0001.JPG");
    QDir().mkpath(f.exportRoot());
    QDir().mkpath(f.outside() + "/elsewhere");
    // "Trip" inside the export folder is a link to a folder outside it. The export must not write
    // through the link, so the outside folder stays empty and the picture fails.
    ASSERT_TRUE(QFile::link(f.outside() + "/elsewhere", f.exportRoot() + "/Trip"));
    auto request = ExportRequest::albums();
    request.addAlbum("Trip", {p});
    const auto rec = runExport(f, request);
    EXPECT_TRUE(QDir(f.outside() + "/elsewhere").isEmpty());
    EXPECT_EQ(resultLines(*rec), QStringList{line("IMG_0001.JPG", kFailed)});
}

TEST(Export, AFullDiskMidwayFailsThatPictureOnlyAndLeavesNoPartialFile)
{
    TransferFixture f;
    ASSERT_TRUE(f.ok());
    const auto small1 = f.addFile("DCIM/101APPLE", "IMG_0001.JPG", 20000);
    const auto big = f.addFile("DCIM/101APPLE", "IMG_0002.JPG", 600000);
    const auto small2 = f.addFile("DCIM/101APPLE", "IMG_0003.JPG", 20000);
    // No file of this process may grow past 300 KB while the export runs:
    // the second picture meets a full disk halfway.
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    // With SIGXFSZ ignored, a write past RLIMIT_FSIZE fails with an error instead of the signal
    // ending the test process; the old handler is restored afterwards.
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit limited = before;
    // 300000 bytes: the 20000-byte pictures fit, while the 600000-byte one fails halfway and must
    // leave no partial file.
    limited.rlim_cur = 300000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const auto rec = runExport(f, ExportRequest::library({small1, big, small2}));
    // The limit is restored before any check, so a failing expectation cannot leave the process
    // limited.
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(resultLines(*rec), (QStringList{line("IMG_0001.JPG", kOk), line("IMG_0002.JPG", kFailed),
                                          line("IMG_0003.JPG", kOk)}));
    EXPECT_EQ(TransferFixture::filesBelow(f.exportRoot()), (QStringList{"IMG_0001.JPG", "IMG_0003.JPG"}));
    EXPECT_EQ(rec->result->photoFailedArray()->size(), 1);
    // The failed count agrees with the failed list.
    EXPECT_EQ(rec->result->photoFailedCount(), 1);
}

TEST(Export, TheDeviceLeavingMidwayFailsTheRestAtOnce)
{
    TransferFixture f;
    ASSERT_TRUE(f.ok());
    PhotoArray photos;
    for (int i = 1; i <= 4; ++i)
        photos << f.addFile("DCIM/101APPLE", QStringLiteral("IMG_000%1.JPG").arg(i), 50000);
    // Gone halfway through the second picture.
    f.simulated()->faults()->detachAfterBytes.store(f.simulated()->faults()->bytesTransferred.load() + 75000);
    const auto rec = runExport(f, ExportRequest::library(photos));
    const QStringList lines = resultLines(*rec);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], line("IMG_0001.JPG", kOk));
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(lines[i], line(QStringLiteral("IMG_000%1.JPG").arg(i + 1), kFailed)) << i;
    EXPECT_EQ(TransferFixture::filesBelow(f.exportRoot()), QStringList{"IMG_0001.JPG"});
    const auto failed = rec->result->photoFailedArray();
    ASSERT_TRUE(failed.has_value());
    for (const auto &e : *failed)
        EXPECT_TRUE(e->detail().contains("left")) << e->detail().toStdString();
}

// Whatever stops a picture midway (the disk refusing a write, a cancel, the
// device leaving, the program quitting), nothing stays in the export folder
// under the picture's name, and no hidden temporary file either.
TEST(Export, APictureStoppedMidwayLeavesNoFileAtAll)
{
    enum class Stop { FailingWrite, Cancel, Departure, Quit };
    for (const Stop stop : {Stop::FailingWrite, Stop::Cancel, Stop::Departure, Stop::Quit}) {
        SCOPED_TRACE(int(stop));
        TransferFixture f;
        ASSERT_TRUE(f.ok());
        const auto small1 = f.addFile("DCIM/101APPLE", "IMG_0001.JPG", 20000);
        const auto big = f.addFile("DCIM/101APPLE", "IMG_0002.JPG", 400000);
        const auto small2 = f.addFile("DCIM/101APPLE", "IMG_0003.JPG", 20000);
        auto op = ExportJob::make(ExportRequest::library({small1, big, small2}), f.target(), f.record());
        OperationRecorder rec(op);
        QStringList seenMidway; // what the folder holds while the big picture is half copied
        std::atomic<bool> midway{false};
        int opened = 0;
        if (stop == Stop::FailingWrite) {
            // The factory counts the files opened. The second file, the big picture, fails after
            // 100000 bytes, and 1 << 40 bytes is a limit the other files never reach.
            op->setExportOutput([&opened](const QString &path) -> std::unique_ptr<QFile> {
                // The second picture meets a full disk after 100,000 bytes.
                return std::make_unique<FailAfterFile>(path, ++opened == 2 ? 100000 : qint64(1) << 40);
            });
        }
        QObject::connect(
            op->events(), &OperationEvents::progressChanged, &rec, [&] {
                // The hook acts once, only while two Item announcements are out, meaning the big
                // picture is being copied, and only after its hidden ".partial-" file holds at
                // least 200000 of its 400000 bytes.
                if (midway || rec.count(Announcement::Item) != 2)
                    return;
                QDir folder(f.exportRoot());
                const QStringList partial = folder.entryList({".IMG_0002.JPG.partial-*"}, QDir::Files | QDir::Hidden);
                if (partial.isEmpty() || QFileInfo(folder.filePath(partial.first())).size() < 200000)
                    return;
                midway = true;
                // Taken before stopping: IMG_0001.JPG is in place while IMG_0002.JPG exists only
                // under its hidden partial name.
                seenMidway = TransferFixture::filesBelow(f.exportRoot());
                if (stop == Stop::Cancel)
                    op->setCancelled(true);
                if (stop == Stop::Departure)
                    op->setDeviceLeft(true);
                if (stop == Stop::Quit) {
                    // Held here until the quit path has asked the export to stop.
                    for (int i = 0; i < 1000 && !op->isCancelled(); ++i)
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
            },
            Qt::DirectConnection);
        op->start();
        if (stop == Stop::Quit) {
            // The application's quit path, as the window program takes it on
            // a termination signal.
            QTimer poll;
            // Polling every 5 ms ends the event loop once the copy is midway; the single-shot
            // 20000 ms timer ends it anyway, so the test cannot hang.
            QObject::connect(&poll, &QTimer::timeout, [&] {
                if (midway)
                    QCoreApplication::quit();
            });
            poll.start(5);
            QTimer limit;
            limit.setSingleShot(true);
            QObject::connect(&limit, &QTimer::timeout, [] { QCoreApplication::quit(); });
            limit.start(20000);
            QCoreApplication::exec();
            EXPECT_TRUE(midway);
            // The quit path has waited for the export to clean up.
            EXPECT_EQ(TransferFixture::filesBelow(f.exportRoot()), QStringList{"IMG_0001.JPG"});
        }
        ASSERT_TRUE(rec.waitForCompletion());
        TransferJob::lane().waitForIdle();
        if (stop == Stop::FailingWrite)
            EXPECT_TRUE(seenMidway.isEmpty()) << "the failing file never reaches 200,000 bytes";
        else
            EXPECT_TRUE(seenMidway.contains("IMG_0001.JPG") && !seenMidway.contains("IMG_0002.JPG"))
                << seenMidway.join(' ').toStdString();
        const QStringList lines = resultLines(rec);
        ASSERT_EQ(lines.size(), 3);
        EXPECT_EQ(lines[0], line("IMG_0001.JPG", kOk));
        // The stopped picture itself is reported cancelled for a cancel or a quit, and failed for
        // a failing write or a departure.
        EXPECT_EQ(lines[1], line("IMG_0002.JPG", stop == Stop::Cancel || stop == Stop::Quit ? kCancelled : kFailed));
        // A write that failed stops that picture only; a cancel, a departure
        // or a quit stops the rest as well.
        EXPECT_EQ(lines[2], line("IMG_0003.JPG", stop == Stop::FailingWrite ? kOk
                                                 : stop == Stop::Departure ? kFailed
                                                                           : kCancelled));
        QStringList expected{"IMG_0001.JPG"};
        if (stop == Stop::FailingWrite)
            expected << "IMG_0003.JPG";
        EXPECT_EQ(TransferFixture::filesBelow(f.exportRoot()), expected);
        // The failure detail carries the error text of the failing file.
        if (stop == Stop::FailingWrite) {
            const auto failed = rec.result->photoFailedArray();
            EXPECT_TRUE(failed && failed->size() == 1);
            if (failed && !failed->isEmpty()) {
                EXPECT_TRUE(failed->first()->detail().contains("no space left (test)"))
                    << failed->first()->detail().toStdString();
            }
        }
    }
}

// The free name is taken when the finished file is put in place: a file that
// appears under the picture's name while it is copied is never overwritten.
TEST(Export, AFileThatAppearsDuringTheCopyIsKeptAndThePictureTakesTheNextName)
{
    TransferFixture f;
    ASSERT_TRUE(f.ok());
    const auto p = f.addFile("DCIM/101APPLE", "IMG_0001.JPG", 100000);
    auto op = ExportJob::make(ExportRequest::library({p}), f.target(), f.record());
    OperationRecorder rec(op);
    bool placed = false;
    QObject::connect(
        op->events(), &OperationEvents::progressChanged, &rec,
        [&] {
            if (placed)
                return;
            placed = true;
            QFile other(f.exportRoot() + "/IMG_0001.JPG");
            if (other.open(QIODevice::WriteOnly))
                other.write("someone else's");
        },
        Qt::DirectConnection);
    op->start();
    ASSERT_TRUE(rec.waitForCompletion());
    TransferJob::lane().waitForIdle();
    // The stranger's file keeps its content, and the finished copy is placed under the next free
    // name.
    EXPECT_EQ(TransferFixture::filesBelow(f.exportRoot()), (QStringList{"IMG_0001(1).JPG", "IMG_0001.JPG"}));
    EXPECT_EQ(read(f.exportRoot() + "/IMG_0001.JPG"), "someone else's");
    EXPECT_EQ(read(f.exportRoot() + "/IMG_0001(1).JPG"), TransferFixture::contentOf("DCIM/101APPLE/IMG_0001.JPG", 100000));
    // The result says where the picture went, and that it got another name.
    const auto done = rec.result->photoSucceedArray();
    ASSERT_TRUE(done && done->size() == 1);
    EXPECT_EQ(done->first()->savedPath(), f.exportRoot() + "/IMG_0001(1).JPG");
    // savedUnderOtherName gives the name actually used when it differs from the picture's own.
    EXPECT_EQ(done->first()->savedUnderOtherName(), "IMG_0001(1).JPG");
    EXPECT_EQ(rec.result->destinationFolder(), f.exportRoot());
}

// An exported picture is dated when it was taken, not when it was copied:
// the library's creation date, else its modification date.
TEST(Export, ExportedFilesCarryTheCaptureTime)
{
    TransferFixture f;
    ASSERT_TRUE(f.ok());
    const QDateTime created(QDate(2014, 7, 3), QTime(9, 41, 5), Qt::UTC);
    const auto withCreation = f.addFile("DCIM/101APPLE", "IMG_0001.JPG");
    withCreation->photoDate = created;
    // Both dates are set; the file must carry the creation date.
    withCreation->photoDateData = 100; // the modification date yields to the creation date
    const auto modifiedOnly = f.addFile("DCIM/101APPLE", "IMG_0002.JPG");
    modifiedOnly->photoDateData = 426000000; // seconds after 2001-01-01 UTC
    const auto camera = f.addFile("DCIM/100APPLE", "IMG_0003.JPG");
    f.addFile("PhotoData/Metadata/DCIM/100APPLE", "IMG_0003.JPG", 1500);
    camera->photoDate = created.addDays(1);
    runExport(f, ExportRequest::library({withCreation, modifiedOnly, camera}));
    auto modified = [&](const char *name) {
        return QFileInfo(f.exportRoot() + '/' + name).fileTime(QFileDevice::FileModificationTime).toUTC();
    };
    EXPECT_EQ(modified("IMG_0001.JPG"), created);
    // Without a creation date, photoDateData counts seconds after 2001-01-01 UTC, so 426000000 is
    // added to that instant.
    EXPECT_EQ(modified("IMG_0002.JPG"), QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC).addSecs(426000000));
    // The edited version and the original from the camera folder both take the camera picture's
    // creation date.
    EXPECT_EQ(modified("IMG_0003.JPG"), created.addDays(1)); // the edited version
    EXPECT_EQ(modified("IMG_0003(1).JPG"), created.addDays(1));
}
