/*
 * Checks that deleting chosen camera-roll pictures from a simulated device removes each picture's
 * file, its thumbnail folder and its library row, and reports what was deleted, what failed and
 * why. Each test builds a device with TransferFixture, wraps a CameraRollDeleter in a Deletion
 * that records its announcements, starts it and waits for the Finished announcement. The simulated
 * image-capture backend is installed before every test. Its per-device fault settings can hide the
 * device, offer no camera, stop answering after a number of removals or count the sessions opened,
 * and tests check both the device's files and the deleter's reports against them.
 */
#include "ImageCapture.h"
#include "Localization.h"
#include "CameraRollDeleter.h"
#include "SimulatedDeviceHub.h"
#include "SimulatedImageCapture.h"
#include "SqliteDatabase.h"
#include "SqliteStatement.h"
#include "TransferFixture.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Runs a deletion and waits for its end.
struct Deletion {
    CameraRollDeleter::Ptr deleter;
    OperationRecorder recorder;

    // answerMs is the only limit passed to setLimits, and it bounds how long the deleter waits for
    // a camera that does not show or answer. The default of 30000 keeps it out of the way, and the
    // no-camera cases pass 400 so that each case ends quickly.
    Deletion(const QStringList &paths, const DeviceRecordPtr &record, int answerMs = 30000)
        : deleter(CameraRollDeleter::initWithArray(paths, record)), recorder(deleter)
    {
        deleter->setLimits({answerMs});
    }
    void start() { deleter->startDeviceBrowser(); }
    bool wait(int ms = 20000) { return recorder.waitForCompletion(ms); }
    // Every test expects exactly one Finished announcement, whether the deletion succeeded, partly
    // failed or ended without a camera.
    int completions() const { return recorder.count(Announcement::Finished); }
    // The closing text; empty unless every chosen picture was deleted.
    QString completionText() const
    {
        const auto done = recorder.named(Announcement::Finished);
        // Only the first Finished announcement's text is read; with no announcement the result is
        // an empty string, the same as a partial deletion.
        return done.isEmpty() ? QString() : done.first().text;
    }
};

// Asset rows of the device library for a folder and name.
int rowsFor(const TransferFixture &f, const QString &folder, const QString &name)
{
    SqliteDatabase db(f.media() + "/PhotoData/Photos.sqlite", SqliteDatabase::Mode::ReadWriteCreate);
    auto st = db.prepare("SELECT COUNT(*) FROM ZGENERICASSET WHERE ZDIRECTORY = ? AND ZFILENAME = ?");
    st.bindText(1, folder);
    st.bindText(2, name);
    // Returns -1 when the count query yields no row, so a broken query is not mistaken for a true
    // count of 0.
    return st.step() ? int(st.int64Value(0)) : -1;
}

QString firstCameraPicture(const TransferFixture &f)
{
    // Name order makes the picked picture the same on every run. The empty string for an empty
    // camera folder is asserted against before the name is used.
    const QStringList files = QDir(f.media() + "/DCIM/100APPLE").entryList(QDir::Files, QDir::Name);
    return files.isEmpty() ? QString() : files.first();
}

class CameraRollDeletion : public ::testing::Test {
protected:
    // The simulated backend must be installed before any deleter starts, or no deleter could reach
    // the simulated devices.
    void SetUp() override { SimulatedImageCapture::install(); }
};

} // namespace

TEST_F(CameraRollDeletion, TwoChosenOfWhichOneExistsDeletesItWithItsThumbnailsAndRows)
{
    TransferFixture f;
    ASSERT_TRUE(f.ok());
    const QString name = firstCameraPicture(f);
    ASSERT_FALSE(name.isEmpty());
    // These preconditions, one row and an existing thumbnail folder, make the later checks of zero
    // rows and no folder show that the deleter removed them.
    ASSERT_EQ(rowsFor(f, "DCIM/100APPLE", name), 1);
    const QString thumbs = f.media() + "/PhotoData/Thumbnails/V2/DCIM/100APPLE/" + name;
    ASSERT_TRUE(QFileInfo(thumbs).isDir());

    // The second path names a picture the fixture does not hold, so it lands in failedItems with
    // "not on the device", while the run still succeeds overall.
    Deletion d({"DCIM/100APPLE/" + name, "DCIM/100APPLE/IMG_9999.JPG"}, f.record());
    d.start();
    ASSERT_TRUE(d.wait());
    EXPECT_EQ(d.deleter->deletedItems(), QStringList{"DCIM/100APPLE/" + name});
    EXPECT_EQ(d.deleter->failedItems(), QStringList{"DCIM/100APPLE/IMG_9999.JPG: not on the device"});
    EXPECT_TRUE(d.deleter->failureReason().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(f.media() + "/DCIM/100APPLE/" + name));
    EXPECT_FALSE(QFileInfo::exists(thumbs));
    EXPECT_EQ(rowsFor(f, "DCIM/100APPLE", name), 0);
    EXPECT_EQ(d.completions(), 1);
    // The empty text follows from one chosen picture failing; the test that deletes every chosen
    // picture expects "MSG_COM_Deleted" instead.
    EXPECT_TRUE(d.completionText().isEmpty()); // not everything chosen was deleted
}

TEST_F(CameraRollDeletion, MatchesFolderAndNameAndCountsEveryRemoval)
{
    TransferFixture f;
    ASSERT_TRUE(f.ok());
    // The same file name in 100APPLE and 101APPLE checks that the deleter matches folder and name
    // together, not the name alone.
    f.addFile("DCIM/100APPLE", "IMG_0001.JPG");
    f.addFile("DCIM/101APPLE", "IMG_0001.JPG");
    f.addFile("DCIM/101APPLE", "IMG_0002.JPG");
    f.addFile("DCIM/101APPLE", "IMG_0003.JPG");
    const QStringList chosen{"DCIM/101APPLE/IMG_0001.JPG", "DCIM/101APPLE/IMG_0002.JPG", "DCIM/101APPLE/IMG_0003.JPG"};
    Deletion d(chosen, f.record());
    d.start();
    ASSERT_TRUE(d.wait());
    EXPECT_EQ(d.deleter->deletedItems(), chosen);
    EXPECT_TRUE(d.deleter->failedItems().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(f.media() + "/DCIM/100APPLE/IMG_0001.JPG")); // same name, not chosen
    EXPECT_TRUE(QDir(f.media() + "/DCIM/101APPLE").isEmpty());
    EXPECT_EQ(d.completionText(), "MSG_COM_Deleted");
}

TEST_F(CameraRollDeletion, OnlyTheSelectedDeviceOfTwoIsOpened)
{
    // Distinct serial numbers keep the two attached devices apart for the deleter.
    TransferFixture f(QStringLiteral("CAMSERIAL01"));
    ASSERT_TRUE(f.ok());
    TempDir otherDir;
    DeviceOptions o;
    // The other device holds two camera-roll pictures and nothing else, so its camera folder has
    // the same picture names as the fixture's device.
    o.cameraRoll = 2;
    o.library = o.stream = o.albums = 0;
    o.pictureSize = {32, 24};
    o.serialNumber = QStringLiteral("CAMSERIAL02");
    ASSERT_TRUE(DeviceGenerator::write(o, otherDir.file("other")));
    auto other = SimulatedDeviceHub::instance().attach(otherDir.file("other"));
    ASSERT_TRUE(other);
    // The same picture names on both devices.
    const QString name = firstCameraPicture(f);
    ASSERT_TRUE(QFileInfo::exists(otherDir.file("other/Media/DCIM/100APPLE/") + name));

    Deletion d({"DCIM/100APPLE/" + name}, f.record());
    d.start();
    ASSERT_TRUE(d.wait());
    EXPECT_EQ(d.deleter->deletedItems().size(), 1);
    // sessionsOpened is counted per device: one session on the chosen device and none on the other
    // shows that the record selected the device.
    EXPECT_EQ(SimulatedImageCapture::faults(f.simulated())->sessionsOpened.load(), 1);
    EXPECT_EQ(SimulatedImageCapture::faults(other)->sessionsOpened.load(), 0);
    EXPECT_TRUE(QFileInfo::exists(otherDir.file("other/Media/DCIM/100APPLE/") + name));
    SimulatedDeviceHub::instance().detach(other);
}

TEST_F(CameraRollDeletion, AnEmptyChoiceCompletesAtOnce)
{
    TransferFixture f;
    ASSERT_TRUE(f.ok());
    Deletion d({}, f.record());
    d.start();
    // A shorter wait of 2000 ms: with nothing chosen, the deletion must end without opening a
    // session.
    ASSERT_TRUE(d.wait(2000));
    EXPECT_EQ(SimulatedImageCapture::faults(f.simulated())->sessionsOpened.load(), 0);
    EXPECT_TRUE(d.deleter->failedItems().isEmpty());
}

// Ends without a camera: at once for a device whose backend offers none
// (as a device on USB), after the bounded wait for one that never shows or
// stops answering.
TEST_F(CameraRollDeletion, WithoutAnAnsweringCameraItEndsWithAReason)
{
    // invisible hides the device, noCamera makes its backend offer no camera, and an
    // answerRemovals of 0 lets the device answer no removal at all. reason is a fragment of the
    // expected failureReason.
    const struct {
        const char *what;
        bool invisible, noCamera;
        int answerRemovals;
        const char *reason;
    } cases[] = {{"another backend", false, true, -1, "cannot be deleted from this computer"},
                 {"never seen", true, false, -1, "not seen as a camera"},
                 {"stops answering", false, false, 0, "stopped answering"}};
    for (const auto &c : cases) {
        TransferFixture f;
        ASSERT_TRUE(f.ok());
        auto faults = SimulatedImageCapture::faults(f.simulated());
        faults->invisible = c.invisible;
        faults->noCamera = c.noCamera;
        faults->answerRemovals = c.answerRemovals;
        const QString name = firstCameraPicture(f);
        Deletion d({"DCIM/100APPLE/" + name}, f.record(), 400);
        const auto began = std::chrono::steady_clock::now();
        d.start();
        ASSERT_TRUE(d.wait(10000)) << c.what;
        const auto took = std::chrono::steady_clock::now() - began;
        EXPECT_TRUE(d.deleter->failureReason().contains(c.reason)) << c.what << ": "
                                                                   << d.deleter->failureReason().toStdString();
        if (c.noCamera) {
            // Finishing under the 400 ms answer limit shows that the deleter did not wait at all
            // for a backend without a camera.
            EXPECT_LT(took, std::chrono::milliseconds(400)) << "no wait for a device that can never answer";
        }
        EXPECT_TRUE(QFileInfo::exists(f.media() + "/DCIM/100APPLE/" + name)) << c.what;
        // In every case the one chosen picture stays on the device and is reported as failed.
        EXPECT_EQ(d.deleter->failedItems().size(), 1) << c.what;
        EXPECT_EQ(d.completions(), 1) << c.what;
    }
}

TEST_F(CameraRollDeletion, TheDeviceLeavingMidwayEndsTheDeletion)
{
    TransferFixture f;
    ASSERT_TRUE(f.ok());
    QStringList chosen;
    for (int i = 1; i <= 3; ++i) {
        f.addFile("DCIM/101APPLE", QStringLiteral("IMG_000%1.JPG").arg(i));
        chosen << QStringLiteral("DCIM/101APPLE/IMG_000%1.JPG").arg(i);
    }
    auto faults = SimulatedImageCapture::faults(f.simulated());
    faults->answerRemovals = 1; // one removal, then the device goes quiet...
    auto d = std::make_unique<Deletion>(chosen, f.record());
    d->start();
    // Detaching only after the single answered removal fixes the outcome: one picture deleted, the
    // other two failed.
    ASSERT_TRUE(spinUntil([&] { return faults->removals.load() == 1; }));
    SimulatedDeviceHub::instance().detach(f.simulated()); // ...and leaves
    ASSERT_TRUE(d->wait(10000));
    EXPECT_EQ(d->deleter->failureReason(), "the device has left");
    EXPECT_EQ(d->deleter->deletedItems(), QStringList{chosen.first()});
    EXPECT_EQ(d->deleter->failedItems().size(), 2);
    // The deleter is gone now; nothing may call into it afterwards.
    std::weak_ptr<CameraRollDeleter> watch = d->deleter;
    d.reset();
    // Waiting for the deleter's lane to go idle lets queued work run first; the weak pointer
    // expiring afterwards shows that no queued work still holds the deleter.
    CameraRollDeleter::lane().waitForIdle();
    EXPECT_TRUE(watch.expired());
}
