// The sync session against the sync agent of simulated devices.

#include "ATHCopyFileToDeviceListener.h"
#include "AirTrafficHost.h"
#include "ThumbnailContainer.h"
#include "UiThreadSyncPrompt.h"
#include "ProductInfo.h"
#include "SyncFixture.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <thread>

namespace {

// This is the command name under which the fixture records the host-information messages the
// session sends.
const QString kHostInfo = QStringLiteral("HostInfo");

// Counts the synced pictures of a device's database.
int assetCount(const QString &media)
{
    sqlite3 *db = nullptr;
    int n = -1;
    if (sqlite3_open_v2((media + "/PhotoData/Photos.sqlite").toUtf8().constData(), &db, SQLITE_OPEN_READONLY,
                        nullptr) == SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM ZGENERICASSET", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    }
    // sqlite3_open_v2 can hand back a handle even when it fails, so the handle is closed on every
    // path. Closing a null handle does nothing.
    sqlite3_close(db);
    return n;
}

// Counts alerts, keeps the last one, and notes whether it arrived on the application's main
// thread. The session calls it from a worker thread in
// TheAlertIsShownOnTheUiThreadAndTheUploadEnds.
class CountingPrompt : public SyncPrompt {
public:
    void showAlert(const Alert &a) override
    {
        ++shown;
        last = a;
        onUiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    }
    std::atomic<int> shown{0};
    Alert last;
    bool onUiThread = false;
};

class SyncSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The library identifier is static session state, so it is cleared before each test;
        // otherwise a value set by one test would change the HostInfo another test expects.
        SyncSession::setLibraryIdentifier(QString());
        ASSERT_TRUE(f.ok()) << f.error().toStdString();
    }
    SyncFixture f;
};

TEST_F(SyncSessionTest, ConversationCarriesTheMessagesInOrder)
{
    const auto pictures = f.pictures(2);
    const QString plist = f.describe(pictures, "Trip");
    ASSERT_FALSE(plist.isEmpty());
    auto s = f.session();
    ASSERT_TRUE(f.sync(*s, plist, pictures)) << s->lastError().toStdString();
    EXPECT_TRUE(s->deviceConfirmed());

    // This is the exact order of every command the host sent: two power assertions around the
    // first HostInfo, then the sync request, the end of the metadata, and one FileComplete per
    // picture.
    EXPECT_EQ(f.commands(), (QStringList{"PowerAssertion", "HostInfo", "PowerAssertion", "RequestingSync",
                                         "MetadataSyncFinished", "FileComplete", "FileComplete"}));
    const QVariantMap first = f.sent(kHostInfo).value(0).value("HostInfo").toMap();
    // With no identifier set, the session names "11.3" both as the library and as the version.
    EXPECT_EQ(first.value("LibraryID"), "11.3");
    EXPECT_EQ(first.value("Version"), "11.3");
    // The first HostInfo lists no synced data classes. The copy inside RequestingSync lists "Data"
    // (checked below).
    EXPECT_TRUE(first.value("SyncedDataclasses").toList().isEmpty());
    EXPECT_FALSE(first.value("SyncHostName").toString().isEmpty());

    const QVariantMap request = f.sent("RequestingSync").value(0);
    EXPECT_EQ(request.value("Dataclasses").toStringList(), (QStringList{"Photo", "Keybag"}));
    EXPECT_EQ(request.value("DataclassAnchors").toMap(), (QVariantMap{{"Photo", "0"}}));
    EXPECT_EQ(request.value("HostInfo").toMap().value("SyncedDataclasses").toStringList(), QStringList{"Data"});
    EXPECT_EQ(request.value("HostInfo").toMap().value("LibraryID"), "11.3");
    // The program's setting, when it gives one, is the identifier named.
    SyncSession::setLibraryIdentifier("12.1");
    // The identifier is cleared again right after, so the rest of this test and later tests see
    // the default.
    EXPECT_EQ(SyncSession::hostInfo(true).value("LibraryID"), "12.1");
    SyncSession::setLibraryIdentifier(QString());

    const QVariantMap meta = f.sent("MetadataSyncFinished").value(0);
    EXPECT_EQ(meta.value("SyncTypes").toMap(), (QVariantMap{{"Keybag", 1}, {"Photo", 1}}));
    // The anchor the device gave in "ReadyForSync" (its first sync: "1").
    EXPECT_EQ(meta.value("DataclassAnchors").toMap(), (QVariantMap{{"Photo", "1"}}));

    const auto completed = f.sent("FileComplete");
    ASSERT_EQ(completed.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const QString uuid = pictures[i]->photoUUID();
        // FileComplete messages follow the order of the pictures, and each names the thumbnail
        // container uploaded for that UUID.
        EXPECT_EQ(completed[i].value("AssetID"), uuid);
        EXPECT_EQ(completed[i].value("Dataclass"), "Photo");
        EXPECT_EQ(completed[i].value("AssetPath"), QStringLiteral("Photos/Thumbs/%1.mthmb").arg(uuid));
    }
    EXPECT_EQ(s->uploadedAssets(), (QStringList{pictures[0]->photoUUID(), pictures[1]->photoUUID()}));
    EXPECT_TRUE(s->failedAssets().isEmpty());
    // After a full sync the session has closed every connection it opened.
    EXPECT_EQ(f.agent()->openConnections(), 0);
}

TEST_F(SyncSessionTest, ConnectionInvalidRestartsTheStartOnce)
{
    // The agent answers the first attempt with ConnectionInvalid. The session then restarts:
    // HostInfo goes out twice, but the sync is requested only once.
    f.agent()->faults().connectionInvalidBeforeAllowed = 1;
    auto s = f.session();
    const auto ready = s->startSync();
    ASSERT_TRUE(ready.has_value()) << s->lastError().toStdString();
    EXPECT_EQ(ATCFMessageGetName(*ready), "ReadyForSync");
    EXPECT_EQ(f.sent(kHostInfo).size(), 2);
    EXPECT_EQ(f.sent("RequestingSync").size(), 1);
    // One connection stays open because the session still holds the live one after ReadyForSync.
    EXPECT_EQ(f.agent()->openConnections(), 1); // the invalid one was closed
}

TEST_F(SyncSessionTest, EndlessConnectionInvalidGivesUpAfterAFewRestarts)
{
    f.agent()->faults().connectionInvalidBeforeAllowed = 50;
    auto s = f.session();
    EXPECT_FALSE(s->startSync().has_value());
    // The first attempt plus each permitted restart sends one HostInfo; with maxRestarts at 3 that
    // would be 4.
    EXPECT_EQ(f.sent(kHostInfo).size(), SyncSession::Limits().maxRestarts + 1);
    EXPECT_TRUE(s->lastError().contains("ConnectionInvalid")) << s->lastError().toStdString();
    EXPECT_EQ(f.agent()->openConnections(), 0);
}

TEST_F(SyncSessionTest, SyncFinishedInsteadOfManifestMeansNothingToUpload)
{
    // describe() with no pictures. The device replies SyncFinished instead of a manifest, and the
    // wait turns that into an empty manifest rather than no value.
    const QString plist = f.describe();
    auto s = f.session();
    const auto ready = s->startSync();
    ASSERT_TRUE(ready && s->sendPhotoDataSync(*ready, plist));
    const auto manifest = s->waitAssetManifestDictionary();
    ASSERT_TRUE(manifest.has_value()) << s->lastError().toStdString();
    EXPECT_TRUE(manifest->isEmpty());
    EXPECT_EQ(f.agent()->openConnections(), 0); // released
    // An empty manifest means nothing is uploaded and no Airlock/Photo directory is created on the
    // device.
    s->addPhotos(f.pictures(1), *manifest);
    EXPECT_TRUE(s->uploadedAssets().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(f.media() + "/Airlock/Photo"));
    EXPECT_TRUE(s->waitSyncFinished());
}

TEST_F(SyncSessionTest, AnAssetNotInTheImportGetsAFileErrorTheOthersAreUploaded)
{
    const auto pictures = f.pictures(3);
    const QString plist = f.describe(pictures);
    auto s = f.session();
    // The import hands over only the first and the third.
    ASSERT_TRUE(f.sync(*s, plist, {pictures[0], pictures[2]})) << s->lastError().toStdString();
    const auto errors = f.sent("FileError");
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0].value("AssetID"), pictures[1]->photoUUID());
    EXPECT_EQ(errors[0].value("ErrorCode").toInt(), 3);
    EXPECT_EQ(errors[0].value("Dataclass"), "Photo");
    EXPECT_EQ(s->uploadedAssets(), (QStringList{pictures[0]->photoUUID(), pictures[2]->photoUUID()}));
}

// Records the index and total of each upload as it begins, and cancels the session when the index
// equals at. In the test below the indices start at 1.
class CancelOnUpload : public ATHCopyFileToDeviceListener {
public:
    CancelOnUpload(SyncSession *s, int at) : s_(s), at_(at) {}
    void beginCopyFileToDevice(int index, int total, const QString &) override
    {
        begun << index;
        totals << total;
        if (index == at_)
            s_->setCancelled(true);
    }
    void completedCopyThumbInfo(const QString &path) override { completed << path; }
    QList<int> begun, totals;
    QStringList completed;

private:
    SyncSession *s_;
    int at_;
};

// The cancel comes inside the third upload's begin notification, yet that upload still completes.
// The two pictures never started get FileErrors and count as failed.
TEST_F(SyncSessionTest, CancelDuringTheThirdOfFiveUploads)
{
    const auto pictures = f.pictures(5);
    const QString plist = f.describe(pictures);
    auto s = f.session();
    CancelOnUpload listener(s.get(), 3);
    s->setListener(&listener);
    EXPECT_TRUE(f.sync(*s, plist, pictures)) << s->lastError().toStdString();
    EXPECT_EQ(listener.begun, (QList<int>{1, 2, 3}));
    EXPECT_EQ(listener.totals, (QList<int>{5, 5, 5}));
    EXPECT_EQ(listener.completed.size(), 3);
    EXPECT_EQ(f.sent("FileComplete").size(), 3);
    const auto errors = f.sent("FileError");
    ASSERT_EQ(errors.size(), 2);
    EXPECT_EQ(errors[0].value("AssetID"), pictures[3]->photoUUID());
    EXPECT_EQ(errors[1].value("AssetID"), pictures[4]->photoUUID());
    EXPECT_EQ(s->failedAssets(), (QStringList{pictures[3]->photoUUID(), pictures[4]->photoUUID()}));
    // The end wait still ran: the device applied the three it got.
    EXPECT_TRUE(s->deviceConfirmed());
}

// checkDeviceVolum is true for a container equal to or one byte larger than the free space, and
// false for one byte less. A container exactly the size of the free space therefore counts as not
// fitting.
TEST_F(SyncSessionTest, AContainerExactlyAsLongAsTheFreeSpaceDoesNotFit)
{
    auto s = f.session();
    const qint64 free = f.record()->deviceInfo()->totalDataAvailable();
    ASSERT_GT(free, 0);
    EXPECT_TRUE(s->checkDeviceVolum(free));
    EXPECT_TRUE(s->checkDeviceVolum(free + 1));
    EXPECT_FALSE(s->checkDeviceVolum(free - 1));
}

TEST(SyncSessionShortage, TheAlertIsShownOnTheUiThreadAndTheUploadEnds)
{
    SyncSession::setLibraryIdentifier(QString());
    // 50000 free bytes is too little for the two pictures, so the session raises the shortage
    // alert before any upload.
    SyncFixture f(QStringLiteral("8.3"), /*freeBytes=*/50000);
    ASSERT_TRUE(f.ok());
    const auto pictures = f.pictures(2);
    const QString plist = f.describe(pictures);
    auto prompt = std::make_shared<CountingPrompt>();
    // The session is handed the UiThreadSyncPrompt wrapper. The test checks that this wrapper
    // delivers the alert on the main thread even though the sync runs on the worker thread.
    auto shown = std::make_shared<UiThreadSyncPrompt>([prompt](const SyncPrompt::Alert &a) {
        prompt->showAlert(a);
    });
    auto s = f.session(shown);
    std::atomic<bool> done{false};
    // It starts true so that only the worker's result can make it false. It is read only after
    // join().
    bool confirmed = true;
    std::thread worker([&] {
        confirmed = f.sync(*s, plist, pictures);
        done = true;
    });
    // The UI thread runs its event loop while the worker waits for the alert.
    spinUntil([&] { return done.load(); }, 30000);
    worker.join();
    EXPECT_EQ(prompt->shown.load(), 1);
    EXPECT_TRUE(prompt->onUiThread);
    EXPECT_EQ(prompt->last.message, "Device_Volum_Shortage");
    EXPECT_FALSE(confirmed);
    EXPECT_TRUE(f.sent("FileComplete").isEmpty());
    EXPECT_EQ(s->failedAssets().size(), 2);
    EXPECT_EQ(f.agent()->openConnections(), 0);
}

TEST_F(SyncSessionTest, ADescriptionThatDidNotArriveWholeIsNeverAnnounced)
{
    const auto pictures = f.pictures(1);
    const QString plist = f.describe(pictures);
    const int before = assetCount(f.media());
    auto s = f.session();
    const auto ready = s->startSync();
    ASSERT_TRUE(ready.has_value());
    // The disk takes only part of the description.
    f.simulated()->faults()->writeBudget = QFileInfo(plist).size() / 2;
    EXPECT_EQ(s->sendPhotoDataSync(*ready, plist), 0);
    EXPECT_TRUE(f.sent("MetadataSyncFinished").isEmpty());
    EXPECT_FALSE(QFileInfo::exists(f.media() + "/Photos/Sync/PhotoLibrary.plist"));
    // Neither the description file nor any new asset may reach the device, so the count stays as
    // before.
    EXPECT_EQ(assetCount(f.media()), before);
    EXPECT_EQ(f.agent()->openConnections(), 0);
    EXPECT_FALSE(s->waitSyncFinished());
}

TEST_F(SyncSessionTest, AFailedContainerUploadIsAFileErrorAndRecordedAsFailed)
{
    const auto pictures = f.pictures(2);
    const QString plist = f.describe(pictures);
    auto s = f.session();
    const auto ready = s->startSync();
    ASSERT_TRUE(ready && s->sendPhotoDataSync(*ready, plist));
    const auto manifest = s->waitAssetManifestDictionary();
    ASSERT_TRUE(manifest.has_value());
    // The budget is set only after the manifest arrived, so the description went through and only
    // the container uploads fail.
    f.simulated()->faults()->writeBudget = 1000; // the disk is full now
    s->addPhotos(pictures, *manifest);
    EXPECT_TRUE(f.sent("FileComplete").isEmpty());
    EXPECT_EQ(f.sent("FileError").size(), 2);
    EXPECT_TRUE(s->uploadedAssets().isEmpty());
    EXPECT_EQ(s->failedAssets().size(), 2);
    // Each failed container got a FileError, so the device still ends the sync without those
    // pictures.
    EXPECT_TRUE(s->waitSyncFinished()); // the device finished without them
}

TEST_F(SyncSessionTest, TheDeviceLeavingMidUploadEndsEveryWait)
{
    const auto pictures = f.pictures(3);
    const QString plist = f.describe(pictures);
    auto s = f.session();
    SyncSession::Limits limits;
    // With this bound at two minutes, the quick end the test expects can only come from noticing
    // the departure.
    limits.finishMs = 120000; // a departure must end the wait, not this bound
    s->setLimits(limits);
    const auto ready = s->startSync();
    ASSERT_TRUE(ready && s->sendPhotoDataSync(*ready, plist));
    const auto manifest = s->waitAssetManifestDictionary();
    ASSERT_TRUE(manifest.has_value());
    auto &faults = *f.simulated()->faults();
    // The device detaches 20000 bytes after the current transfer count, which lands inside the
    // uploads.
    faults.detachAfterBytes = faults.bytesTransferred.load() + 20000;
    s->addPhotos(pictures, *manifest);
    EXPECT_FALSE(s->waitSyncFinished());
    EXPECT_FALSE(s->deviceConfirmed());
    EXPECT_TRUE(s->lastError().contains("left")) << s->lastError().toStdString();
    EXPECT_EQ(s->failedAssets().size(), 3);
    EXPECT_EQ(f.agent()->openConnections(), 0);
}

// The device leaving at each step of the conversation: the session fails at
// that step, without waiting for a bound, and closes its connection.
TEST(SyncSessionDeparture, TheDeviceLeavingAtAnyStepFailsTheSession)
{
    // Each step names a command and which of its occurrences makes the device leave. The list
    // follows the full conversation order checked in ConversationCarriesTheMessagesInOrder.
    const struct {
        const char *command;
        int occurrence;
    } steps[] = {{"PowerAssertion", 1}, {"HostInfo", 1}, {"PowerAssertion", 2}, {"RequestingSync", 1},
                 {"MetadataSyncFinished", 1}, {"FileComplete", 1}, {"FileComplete", 2}};
    for (const auto &step : steps) {
        SCOPED_TRACE(QStringLiteral("%1 #%2").arg(step.command).arg(step.occurrence).toStdString());
        // Each step gets a fresh fixture, so the fault set for one step does not carry into the
        // next.
        SyncFixture f;
        ASSERT_TRUE(f.ok());
        const auto pictures = f.pictures(2);
        const QString plist = f.describe(pictures);
        f.agent()->faults().leaveOn(step.command, step.occurrence);
        auto s = f.session();
        SyncSession::Limits limits;
        // All three waits are bounded at two minutes. A failure that came from a bound would
        // mention "in time", which the test rules out.
        limits.replyMs = limits.manifestMs = limits.finishMs = 120000;
        s->setLimits(limits);
        EXPECT_FALSE(f.sync(*s, plist, pictures));
        EXPECT_FALSE(s->deviceConfirmed());
        EXPECT_FALSE(s->lastError().isEmpty());
        EXPECT_FALSE(s->lastError().contains("in time")) << s->lastError().toStdString();
        EXPECT_EQ(f.agent()->openConnections(), 0);
    }
}

TEST_F(SyncSessionTest, ASilentDeviceEndsTheWaitAtItsBoundAndCancelWakesIt)
{
    const QString plist = f.describe(f.pictures(1));
    // After the description the agent stops answering, so the manifest never arrives.
    f.agent()->faults().silentAfterDescription = true;
    {
        auto s = f.session();
        SyncSession::Limits limits;
        limits.manifestMs = 200;
        s->setLimits(limits);
        const auto ready = s->startSync();
        ASSERT_TRUE(ready && s->sendPhotoDataSync(*ready, plist));
        // With a 200 ms bound the wait returns no manifest, and the error says it did not come in
        // time.
        EXPECT_FALSE(s->waitAssetManifestDictionary().has_value());
        EXPECT_TRUE(s->lastError().contains("in time")) << s->lastError().toStdString();
        EXPECT_EQ(f.agent()->openConnections(), 0);
    }
    auto s = f.session();
    SyncSession::Limits limits;
    limits.manifestMs = 120000;
    s->setLimits(limits);
    const auto ready = s->startSync();
    ASSERT_TRUE(ready && s->sendPhotoDataSync(*ready, plist));
    // Cancellation is set from another thread 100 ms into a two-minute wait. The wait must wake on
    // it rather than run to its bound.
    std::thread canceller([&] {
        QThread::msleep(100);
        s->setCancelled(true);
    });
    EXPECT_FALSE(s->waitAssetManifestDictionary().has_value());
    canceller.join();
    EXPECT_TRUE(s->lastError().contains("cancelled")) << s->lastError().toStdString();
    // After a cancelled wait, the end of the sync is not confirmed either.
    EXPECT_FALSE(s->waitSyncFinished());
}

TEST_F(SyncSessionTest, TheSessionClosesItsConnectionOnEveryWayOut)
{
    {
        // Fails in the first steps: the device refuses the host information.
        f.agent()->faults().leaveOn("HostInfo");
        auto s = f.session();
        EXPECT_FALSE(s->startSync().has_value());
        EXPECT_EQ(f.agent()->openConnections(), 0);
    }
    // A second fixture is used because f's agent still makes the device leave on HostInfo.
    SyncFixture g;
    ASSERT_TRUE(g.ok());
    {
        // Dropped by its owner in the middle of the conversation.
        auto s = g.session();
        ASSERT_TRUE(s->startSync().has_value());
        // The session holds one connection after the start, and destroying it at the end of the
        // scope closes it.
        EXPECT_EQ(g.agent()->openConnections(), 1);
    }
    EXPECT_EQ(g.agent()->openConnections(), 0);
}

TEST(SyncSessionDevices, ADeviceWithoutASimulatedSyncServiceGetsAReasonAndNoConnection)
{
    // A device of another backend (as a real device on USB).
    class OtherDevice : public BackendDevice {
    public:
        int interfaceType() const override { return 1; }
        std::uint32_t connect() override { return 0; }
        std::uint32_t disconnect() override { return 0; }
        std::uint32_t startSession() override { return 0; }
        std::uint32_t stopSession() override { return 0; }
        QVariant copyValue(const QString &, const QString &) const override { return {}; }
        std::uint32_t startFileService(const QString &, std::shared_ptr<AfcConnection> *) override
        {
            ++writes;
            return MobileDeviceStatus::kServiceNotFound;
        }
        std::uint32_t startChannelService(const QString &, std::shared_ptr<ServiceChannel> *) override
        {
            ++writes;
            return MobileDeviceStatus::kServiceNotFound;
        }
        int writes = 0;
    };
    // The simulated agent is installed, yet this device is not one of its devices.
    SimulatedSyncAgent::install();
    auto other = std::make_shared<OtherDevice>();
    QString reason;
    EXPECT_EQ(ATHostConnectionCreateWithLibrary("11.3", other, 0, &reason), nullptr);
    EXPECT_TRUE(reason.contains("cannot be used from this computer")) << reason.toStdString();
    EXPECT_EQ(other->writes, 0);
}

} // namespace
