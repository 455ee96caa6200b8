// The device session: loads on its worker announced on the UI thread,
// thumbnails only when asked, departures that drop the work, one folder per
// device. Driven by the event loop with time-outs, never by sleeps.

#include "DeviceEvents.h"
#include "DeviceGenerator.h"
#include "DeviceSession.h"
#include "ExportJob.h"
#include "OperationEvents.h"
#include "WorkerLane.h"
#include "LogLines.h"
#include "WorkingCopy.h"
#include "SimulatedDeviceSession.h"
#include "TempDir.h"
#include "ThumbnailLoader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// What a session announced.
struct Heard {
    // The connections have no context object, and each lambda writes into this Heard through its
    // this pointer.
    explicit Heard(DeviceSession &s)
    {
        // A load replaces the lists and counts one more load.
        QObject::connect(&s, &DeviceSession::loaded, [this](const DeviceLists &l) {
            lists = l;
            ++loaded;
        });
        // An update also replaces the lists; the change kind and the integer are ignored.
        QObject::connect(&s, &DeviceSession::updated,
                         [this](const DeviceLists &l, DeviceSession::Change, int) {
                             lists = l;
                             ++updated;
                         });
        QObject::connect(&s, &DeviceSession::failed, [this](const QString &why) { reasons << why; });
        QObject::connect(&s, &DeviceSession::left, [this] { ++left; });
    }
    // True once any of the four outcomes has arrived; tests use it as the wait condition when they
    // don't know which outcome will come.
    bool ended() const { return loaded + updated + reasons.size() + left > 0; }
    DeviceLists lists;
    int loaded = 0;
    int updated = 0;
    int left = 0;
    QStringList reasons;
};

// Asks for every record's thumbnail and waits until the loader is idle.
bool fetchAll(ThumbnailLoader &loader, const DeviceLists &lists)
{
    // Requests every record, then spins until the loader has nothing pending, with a limit of
    // 30000; a false result means it timed out, and callers ASSERT on it.
    const QList<PhotoRecordPtr> records = lists.everyRecord();
    for (const PhotoRecordPtr &p : records)
        loader.request(p);
    return spinUntil([&] { return loader.pendingCount() == 0; }, 30000);
}

QStringList filesIn(const QString &folder)
{
    // Plain files only; subfolders are not listed.
    return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot);
}

} // namespace

class SessionLoad : public ::testing::TestWithParam<const char *> {};

TEST_P(SessionLoad, ListsFirstThenThumbnailsWhenAskedEachPictureOnce)
{
    const QString family = GetParam();
    // Only for families "5" and "6" does the test expect log lines showing thumbnails made here.
    const bool madeHere = family == "5" || family == "6";
    TempDir dir;
    DeviceOptions options;
    options.family = family;
    ASSERT_TRUE(DeviceGenerator::write(options, dir.file("device")));
    SimulatedDeviceSession device(dir.file("device"));
    ASSERT_TRUE(device.record);

    // Created before the session, so it captures every line the test filters for later.
    LogLines log;
    DeviceSession session(device.record);
    Heard heard(session);
    session.load();
    // Waits for whichever outcome comes first, then asserts it was a load, printing any failure
    // reasons.
    ASSERT_TRUE(spinUntil([&] { return heard.ended(); }));
    ASSERT_EQ(heard.loaded, 1) << heard.reasons.join("; ").toStdString();
    EXPECT_EQ(heard.lists.cameraRoll->size(), options.cameraRoll);
    EXPECT_EQ(heard.lists.photoLibrary->size(), options.library);
    EXPECT_EQ(heard.lists.photoStream->size(), options.stream);

    // The load read the database only: the device's folder holds the working
    // copy and nothing else, and no record has a thumbnail yet.
    const QString folder = WorkingCopy::folder(device.record);
    // A name starting with Photos.sqlite passes, so files whose names extend it are allowed too.
    for (const QString &name : filesIn(folder))
        EXPECT_TRUE(name.startsWith("Photos.sqlite")) << name.toStdString();
    for (const PhotoRecordPtr &p : heard.lists.everyRecord())
        EXPECT_TRUE(p->thumbPath.isEmpty());

    ThumbnailLoader *loader = session.thumbnails();
    ASSERT_TRUE(loader);
    // Every record asked for twice, and the records of one picture (its
    // album records) share its file: each picture is fetched, made and
    // uploaded once.
    const QList<PhotoRecordPtr> records = heard.lists.everyRecord();
    // The first request of each record; fetchAll asks for them all again, so every record is asked
    // for twice.
    for (const PhotoRecordPtr &p : records)
        loader->request(p);
    ASSERT_TRUE(fetchAll(*loader, heard.lists));
    QSet<QString> files;
    for (const PhotoRecordPtr &p : records)
        if (!p->thumbPath.isEmpty())
            files << p->thumbPath;
    // One fetch per distinct thumbnail file: if three album records share one file and two other
    // records have files of their own, there are 3 files and 3 fetches are expected.
    EXPECT_EQ(loader->fetchCount(), files.size());
    int present = 0;
    for (const PhotoRecordPtr &p : records)
        present += QFileInfo::exists(p->thumbPath) ? 1 : 0;
    // More than half of the records must have a file on disk; with 10 records, 6 are needed.
    EXPECT_GT(present, records.size() / 2);
    if (madeHere) {
        const QStringList made = log.lines().filter("Begin create thumbnails, photoName: ");
        EXPECT_GT(made.size(), 0);
        // Putting the lines into a set would shrink it if any picture had been made twice.
        EXPECT_EQ(QSet<QString>(made.begin(), made.end()).size(), made.size()); // none made twice
    }

    // A refresh makes new records of the same pictures: their thumbnails come
    // from the cache (or are known to be missing), not from the device again.
    const int fetched = loader->fetchCount();
    session.refresh(PhotoLibrary::RefreshKind::CameraRoll);
    // Stops on either the update or a failure, so a failure ends the wait at once instead of
    // running into the time-out.
    ASSERT_TRUE(spinUntil([&] { return heard.updated == 1 || !heard.reasons.isEmpty(); }));
    ASSERT_EQ(heard.updated, 1);
    int cached = 0;
    for (const PhotoRecordPtr &p : *heard.lists.cameraRoll)
        cached += loader->image(p).isNull() ? 0 : 1;
    EXPECT_GT(cached, 0);
    ASSERT_TRUE(fetchAll(*loader, heard.lists));
    EXPECT_EQ(loader->fetchCount(), fetched);
}

// Names each instance after its family: "8.3" becomes "F8_3" and "5" becomes "F5", because gtest
// accepts only letters, digits and underscores in these names.
INSTANTIATE_TEST_SUITE_P(Families, SessionLoad, ::testing::Values("5", "6", "7", "8.0", "8.3"),
                         [](const auto &info) { return QString(info.param).replace('.', '_').prepend("F").toStdString(); });

TEST(DeviceSessionDeparture, ADeviceLeavingDuringTheLoadIsAnnouncedAndNothingIsShown)
{
    TempDir dir;
    DeviceOptions options;
    options.family = "7";
    options.cameraRoll = 30;
    ASSERT_TRUE(DeviceGenerator::write(options, dir.file("device")));
    SimulatedDeviceSession device(dir.file("device"));
    ASSERT_TRUE(device.record);
    // The device leaves while its database is being copied.
    device.device->faults()->detachAfterBytes = 4096;

    DeviceSession session(device.record);
    Heard heard(session);
    session.load();
    ASSERT_TRUE(spinUntil([&] { return heard.left > 0; }));
    // Waits the full 200 so that a late load or failure would be counted before the checks.
    spinUntil([] { return false; }, 200); // anything late would arrive now
    EXPECT_EQ(heard.left, 1);
    EXPECT_EQ(heard.loaded, 0);
    EXPECT_TRUE(heard.reasons.isEmpty());
    // After a departure the session has no loader and shows empty lists.
    EXPECT_EQ(session.thumbnails(), nullptr);
    EXPECT_TRUE(session.lists().allPhotos->isEmpty());
}

TEST(DeviceSessionDeparture, ThumbnailsAskedForAfterTheDeviceLeftAreDropped)
{
    TempDir dir;
    DeviceOptions options;
    options.family = "8.3";
    ASSERT_TRUE(DeviceGenerator::write(options, dir.file("device")));
    SimulatedDeviceSession device(dir.file("device"));
    DeviceSession session(device.record);
    Heard heard(session);
    session.load();
    ASSERT_TRUE(spinUntil([&] { return heard.loaded == 1; }));
    ThumbnailLoader *loader = session.thumbnails();
    ASSERT_TRUE(loader);
    int delivered = 0;
    // Counts every thumbnail the loader hands out after this point.
    QObject::connect(loader, &ThumbnailLoader::thumbnailReady, [&] { ++delivered; });
    // The device leaves while the loader still exists.
    SimulatedDeviceHub::instance().detach(device.device);
    ASSERT_TRUE(spinUntil([&] { return heard.left == 1; }));
    // These requests come only after the departure has been heard, so every one of them has to be
    // dropped.
    for (const PhotoRecordPtr &p : heard.lists.everyRecord())
        loader->request(p);
    spinUntil([] { return false; }, 200);
    EXPECT_EQ(delivered, 0);
    EXPECT_EQ(session.thumbnails(), nullptr);
}

TEST(DeviceSessionFolders, TwoDevicesLoadedAtOnceKeepTheirOwnWorkingCopies)
{
    TempDir dir;
    // Different families, serials and camera-roll sizes, so each session's lists and folder can be
    // told apart.
    DeviceOptions a, b;
    a.family = "8.3";
    a.serialNumber = "SERIAL-A";
    a.cameraRoll = 7;
    b.family = "6";
    b.serialNumber = "SERIAL-B";
    b.cameraRoll = 4;
    ASSERT_TRUE(DeviceGenerator::write(a, dir.file("a")));
    ASSERT_TRUE(DeviceGenerator::write(b, dir.file("b")));
    SimulatedDeviceSession first(dir.file("a"));
    SimulatedDeviceSession second(dir.file("b"));
    ASSERT_TRUE(first.record && second.record);
    DeviceSession one(first.record), two(second.record);
    Heard heardOne(one), heardTwo(two);
    one.load();
    two.load();
    // Both loads run at once; the wait ends when each has some outcome.
    ASSERT_TRUE(spinUntil([&] { return heardOne.ended() && heardTwo.ended(); }));
    ASSERT_EQ(heardOne.loaded, 1);
    ASSERT_EQ(heardTwo.loaded, 1);
    EXPECT_EQ(heardOne.lists.cameraRoll->size(), 7);
    EXPECT_EQ(heardTwo.lists.cameraRoll->size(), 4);
    const QString copyOne = WorkingCopy::folder(first.record) + "/Photos.sqlite";
    const QString copyTwo = WorkingCopy::folder(second.record) + "/Photos.sqlite";
    EXPECT_NE(copyOne, copyTwo);
    EXPECT_TRUE(QFileInfo::exists(copyOne));
    EXPECT_TRUE(QFileInfo::exists(copyTwo));
    // Each working copy sits under Session/<serial>/ of its own device.
    EXPECT_TRUE(copyOne.contains("/Session/SERIAL-A/"));
    EXPECT_TRUE(copyTwo.contains("/Session/SERIAL-B/"));
}

TEST(DeviceSessionLoad, UnreadableAndHostileLibraries)
{
    // A picture name that would leave every folder is listed and gets no
    // file; a database of random bytes fails with a reason.
    TempDir dir;
    DeviceOptions options;
    options.family = "8.3";
    LibraryDescription library = DeviceGenerator::describe(options);
    // The first picture's file name climbs three folders up.
    library.assets.first().fileName = "../../../escaped.JPG";
    ASSERT_TRUE(DeviceGenerator::write(options, library, dir.file("hostile")));
    {
        SimulatedDeviceSession device(dir.file("hostile"));
        DeviceSession session(device.record);
        Heard heard(session);
        session.load();
        ASSERT_TRUE(spinUntil([&] { return heard.ended(); }));
        ASSERT_EQ(heard.loaded, 1);
        ASSERT_TRUE(fetchAll(*session.thumbnails(), heard.lists));
        bool listed = false;
        for (const PhotoRecordPtr &p : heard.lists.everyRecord())
            listed = listed || p->photoName == "../../../escaped.JPG";
        EXPECT_TRUE(listed);
        // No file appeared in the test folder under the escaping name.
        EXPECT_FALSE(QFileInfo::exists(dir.path() + "/escaped.JPG"));
    }
    ASSERT_TRUE(DeviceGenerator::write(options, dir.file("garbage")));
    {
        QFile db(dir.file("garbage") + "/Media/PhotoData/Photos.sqlite");
        ASSERT_TRUE(db.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // 8192 identical bytes replace the database, so it cannot be read as one.
        db.write(QByteArray(8192, '\x17'));
    }
    SimulatedDeviceSession device(dir.file("garbage"));
    DeviceSession session(device.record);
    Heard heard(session);
    session.load();
    ASSERT_TRUE(spinUntil([&] { return heard.ended(); }));
    EXPECT_EQ(heard.loaded, 0);
    ASSERT_EQ(heard.reasons.size(), 1);
    // Exactly one reason, which says the library could not be read.
    EXPECT_TRUE(heard.reasons.first().contains("could not be read")) << heard.reasons.first().toStdString();
}

// A job run through the session hears the device leave from the session
// itself (no window has to tell it), and a job asked for afterwards starts
// as departed and ends at once.
TEST(DeviceSessionDeparture, JobsRunThroughTheSessionAreToldTheDeviceLeft)
{
    TempDir dir;
    DeviceOptions options;
    options.family = "8.3";
    ASSERT_TRUE(DeviceGenerator::write(options, dir.file("device")));
    SimulatedDeviceSession device(dir.file("device"));
    DeviceSession session(device.record);
    Heard heard(session);
    session.load();
    ASSERT_TRUE(spinUntil([&] { return heard.loaded == 1; }));
    ASSERT_FALSE(heard.lists.cameraRoll->isEmpty());
    const PhotoRecordPtr picture = heard.lists.cameraRoll->first();

    const ExportJob::Ptr job = ExportJob::make(ExportRequest::library({picture}), dir.file("out"), device.record);
    // Atomic because the worker writes it while this thread reads it.
    std::atomic<bool> copying{false};
    QObject context;
    // The first copy waits on the worker until the job hears of the departure.
    QObject::connect(job->events(), &OperationEvents::itemStarted, &context, [&] {
        copying = true;
        for (int i = 0; i < 2000 && !job->deviceLeft(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }, Qt::DirectConnection);
    bool ended = false;
    // Queued, so the flag is set on this thread's event loop, where spinUntil reads it.
    QObject::connect(job->events(), &OperationEvents::workerEnded, &context, [&] { ended = true; },
                     Qt::QueuedConnection);
    session.run(job);
    // The detach waits until a copy has begun, so the departure lands in the middle of the job.
    ASSERT_TRUE(spinUntil([&] { return copying.load(); }));
    SimulatedDeviceHub::instance().detach(device.device);
    ASSERT_TRUE(spinUntil([&] { return heard.left == 1; }));
    EXPECT_TRUE(job->deviceLeft());
    ASSERT_TRUE(spinUntil([&] { return ended; }));
    // The one picture failed, with the departure as its reason.
    const auto entries = job->result()->photoResultInfoArray();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_TRUE(entries.first()->failed());
    EXPECT_EQ(entries.first()->detail(), "the device has left");
    // Nothing was written to the export folder under out.
    EXPECT_TRUE(filesIn(dir.file("out/Snapvale export")).isEmpty());

    // Asked for after the departure: it starts already marked as departed.
    const ExportJob::Ptr late = ExportJob::make(ExportRequest::library({picture}), dir.file("out"), device.record);
    session.run(late);
    EXPECT_TRUE(late->deviceLeft());
    // Lets the lane finish whatever the late job queued before its successes are counted.
    TransferJob::lane().waitForIdle();
    EXPECT_EQ(late->successCount(), 0);
}
