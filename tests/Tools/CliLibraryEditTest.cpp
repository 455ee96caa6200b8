// The library edit verbs of snapvale-cli on a generated simulated device:
// each prints its per-item results, ends with the outcome, and exits 0 only
// when the device applied everything asked for.

#include "CliProcess.h"
#include "DeviceGenerator.h"
#include "SampleJpeg.h"
#include "TempDir.h"

#include <QDir>
#include <QDirIterator>
#include <QMap>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// Each call waits up to 120 seconds for the process, since the edit verbs upload pictures to the
// simulated device and can take longer than a listing.
CliResult cli(const QStringList &args) { return runCli(SNAPVALE_CLI_PATH, args, 120000); }

// Each test starts from a fresh temporary folder holding a generated release-8.3 device (two
// camera-roll and three library pictures, no stream, two albums) and a Trip folder of three JPEGs
// to import.
class CliLibraryEdit : public ::testing::Test {
protected:
    void SetUp() override
    {
        DeviceOptions o;
        o.family = "8.3";
        o.cameraRoll = 2;
        o.library = 3;
        o.stream = 0;
        o.albums = 2;
        o.pictureSize = {32, 24};
        o.serialNumber = "CLIEDIT1";
        QString error;
        // A fatal failure here stops SetUp, and the test body is then not run.
        ASSERT_TRUE(DeviceGenerator::write(o, device(), &error)) << error.toStdString();
        QDir().mkpath(dir.file("Trip"));
        for (int i = 1; i <= 3; ++i) {
            QFile f(dir.file(QStringLiteral("Trip/p%1.jpg").arg(i)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // The scene value grows with i (50, 100, 150), so p1, p2 and p3 are made from
            // different values.
            f.write(SampleJpeg::encode(SampleJpeg::scene(QSize(48, 32), 50 * i), 85));
        }
    }
    QString device() const { return dir.file("device"); }
    // Runs the load verb anew on every call, so each check sees the device as the last edit left
    // it; output that is not JSON parses to an empty object.
    QJsonObject loaded() const
    {
        return QJsonDocument::fromJson(cli({"load", "--simulate", device(), "--json"}).out).object();
    }
    // Returns the first album whose title matches exactly, or an empty object when none does,
    // which the tests read as "no such album".
    QJsonObject albumTitled(const QString &title) const
    {
        for (const QJsonValue &a : loaded().value("albums").toArray())
            if (a.toObject().value("title") == title)
                return a.toObject();
        return {};
    }
    TempDir dir;
};

TEST_F(CliLibraryEdit, AFolderBecomesAnAlbumAndEachPictureIsReported)
{
    // Counted before the import so the final check can demand exactly three new library items.
    const int before = loaded().value("photoLibrary").toArray().size();
    const CliResult r = cli({"import-folder", "--simulate", device(), dir.file("Trip")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // The import prints one "imported\t<name>" line per picture and ends with the outcome line
    // "applied".
    EXPECT_EQ(r.out.count("imported\t"), 3) << r.out.toStdString();
    EXPECT_TRUE(r.out.endsWith("applied\n"));
    // Upload progress goes to standard error and counts from 1, so the first picture reads
    // "uploading 1 of 3: ".
    EXPECT_TRUE(r.err.contains("uploading 1 of 3: ")) << r.err.toStdString();
    EXPECT_EQ(albumTitled("Trip").value("photos").toArray().size(), 3);
    EXPECT_EQ(loaded().value("photoLibrary").toArray().size(), before + 3);
}

TEST_F(CliLibraryEdit, RenameAndDeleteAnAlbumByKey)
{
    // The loop keeps the last album of kind 1550; its integer key is passed to the verbs as text.
    QJsonObject synced;
    for (const QJsonValue &a : loaded().value("albums").toArray())
        if (a.toObject().value("kind").toInt() == 1550)
            synced = a.toObject();
    ASSERT_FALSE(synced.isEmpty());
    const QString key = QString::number(synced.value("key").toInt());
    CliResult r = cli({"rename-album", "--simulate", device(), "--album", key, "--to", "Holidays"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_FALSE(albumTitled("Holidays").isEmpty());

    r = cli({"delete-albums", "--simulate", device(), "--album", key});
    // Without --yes the delete is refused with status 2 and the album is still there afterwards.
    EXPECT_EQ(r.status, 2) << "deleting needs --yes";
    EXPECT_FALSE(albumTitled("Holidays").isEmpty());
    r = cli({"delete-albums", "--simulate", device(), "--album", key, "--yes"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(albumTitled("Holidays").isEmpty());
}

TEST_F(CliLibraryEdit, AnEditTheDeviceCannotTakeExitsNonZeroWithTheReason)
{
    QString deviceMade;
    for (const QJsonValue &a : loaded().value("albums").toArray())
        if (a.toObject().value("kind").toInt() == 2)
            deviceMade = QString::number(a.toObject().value("key").toInt());
    ASSERT_FALSE(deviceMade.isEmpty());
    // Importing into the album of kind 2 must fail for that one picture, with the reason on its
    // line.
    const CliResult r = cli({"import", "--simulate", device(), "--album", deviceMade, dir.file("Trip/p1.jpg")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.contains("not imported\tp1.jpg")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("made on the device")) << r.out.toStdString();
}

// Edits a sync cannot do, and album titles another album has, are refused
// before anything reaches the device: status 1, the reason on the outcome
// line, and not a byte of the device changed.
TEST_F(CliLibraryEdit, EditsASyncCannotDoAreRefusedWithTheReasonAndChangeNothing)
{
    // Snapshots every file under Media, hidden ones included, as path to bytes; an unreadable file
    // is stored as a marker so it still takes part in the comparison.
    const auto contents = [&] {
        QMap<QString, QByteArray> files;
        QDirIterator it(device() + "/Media", QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            files.insert(it.filePath(), f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>"));
        }
        return files;
    };
    const auto before = contents();
    // Pictures 1-2 are the Camera Roll, "Album 1" (10) is from a computer,
    // "Album 2" (11) was made on the device.
    const struct {
        QStringList args;
        const char *reason;
    } cases[] = {
        {{"delete-photos", "--photo", "1", "--yes"}, "is a Camera Roll picture"},
        {{"delete-albums", "--album", "11", "--yes"}, "was made on the device"},
        {{"rename-album", "--album", "11", "--to", "Other"}, "was made on the device"},
        {{"rename-album", "--album", "10", "--to", "album 2"}, "another album is already named \"Album 2\""},
        {{"import", "--new-album", " Album 1 ", dir.file("Trip/p1.jpg")}, "another album is already named \"Album 1\""},
    };
    // The duplicate-title cases show that the comparison ignores case ("album 2" against "Album
    // 2") and surrounding spaces (" Album 1 ").
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        // Puts "--simulate <device>" right after the verb, e.g. delete-albums --simulate <device>
        // --album 11 --yes.
        const CliResult r = cli(QStringList{c.args.first(), "--simulate", device()} + c.args.mid(1));
        EXPECT_EQ(r.status, 1) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains("failed\t")) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(c.reason)) << r.out.toStdString();
    }
    // QMap equality compares paths and bytes, so any file added, removed or changed under Media
    // fails the test.
    EXPECT_TRUE(contents() == before);
}

} // namespace
