// `snapvale-cli devices` and `snapvale-cli load` on generated simulated devices.

#include "CliProcess.h"
#include "DeviceGenerator.h"
#include "HostileDatabase.h"
#include "LibraryDescription.h"
#include "DeviceWorkFolder.h"
#include "PhotoLibraryGenerator.h"
#include "TempDir.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs the tool with the default timeout of runCli.
CliResult cli(const QStringList &args) { return runCli(SNAPVALE_CLI_PATH, args); }

class CliLoad : public ::testing::Test {
protected:
    // Uses EXPECT rather than ASSERT because a fatal assertion can only appear in a function
    // returning void; a failed generation is still reported and the folder path is returned.
    QString device(const QString &name, DeviceOptions o)
    {
        const QString folder = dir.file(name);
        QString error;
        EXPECT_TRUE(DeviceGenerator::write(o, folder, &error)) << error.toStdString();
        return folder;
    }
    // Only the family and serial are set; every other device option keeps the generator's default.
    static DeviceOptions options(const QString &family, const QString &serial)
    {
        DeviceOptions o;
        o.family = family;
        o.serialNumber = serial;
        return o;
    }
    TempDir dir;
};

TEST_F(CliLoad, LoadsEveryCategoryWithThumbnailsAndTheCountLines)
{
    // Release 6 has pictures without a device thumbnail: the load makes
    // them. The release-8.3 device keeps a thumbnail for every asset.
    for (const char *family : {"6", "8.3"}) {
        SCOPED_TRACE(family);
        // The serial drops the dot from the family, giving LOAD6 and LOAD83.
        DeviceOptions o = options(family, QStringLiteral("LOAD%1").arg(family).remove('.'));
        if (o.family == "8.3")
            o.missingThumbnailEvery = 0;
        const QString folder = device(QStringLiteral("dev%1").arg(family), o);
        const CliResult r = cli({"load", "--simulate", folder, "--json"});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        const QJsonObject root = QJsonDocument::fromJson(r.out).object();
        EXPECT_EQ(root["device"].toObject()["serialNumber"].toString(), o.serialNumber);
        EXPECT_EQ(root["cameraRoll"].toArray().size(), o.cameraRoll);
        EXPECT_EQ(root["photoLibrary"].toArray().size(), o.library);
        EXPECT_EQ(root["photoStream"].toArray().size(), o.stream);
        // allPhotos must be the sum of the three categories, with album pictures not counted
        // again.
        EXPECT_EQ(root["allPhotos"].toInt(), o.cameraRoll + o.library + o.stream);
        for (const char *list : {"cameraRoll", "photoLibrary", "photoStream"}) {
            for (const QJsonValue &p : root[list].toArray())
                EXPECT_TRUE(p.toObject()["thumbExists"].toBool()) << list << " " << p.toObject()["name"].toString().toStdString();
        }
        // Album pictures too, also those listed before (in a category or
        // another album), whose thumbnail the loader may already hold.
        int albumPhotos = 0;
        for (const QJsonValue &a : root["albums"].toArray()) {
            for (const QJsonValue &p : a.toObject()["photos"].toArray()) {
                ++albumPhotos;
                EXPECT_TRUE(p.toObject()["thumbExists"].toBool())
                    << a.toObject()["title"].toString().toStdString() << " " << p.toObject()["name"].toString().toStdString();
            }
        }
        EXPECT_GT(albumPhotos, 0);
        // A clean library has no notice, so the field is null.
        EXPECT_TRUE(root["libraryNotice"].isNull());
        const QJsonArray lines = root["countLines"].toArray();
        // Seven count lines; index 1 gives the total of all pictures and index 5 the number of
        // albums.
        ASSERT_EQ(lines.size(), 7);
        EXPECT_EQ(lines[1].toString(), QStringLiteral("In device, all photo counts: %1").arg(o.cameraRoll + o.library + o.stream));
        EXPECT_EQ(lines[5].toString(), QStringLiteral("In device, album counts: %1").arg(root["albums"].toArray().size()));
    }
}

// Standard error holds no log line unless asked for with --verbose;
// standard output is the same either way.
TEST_F(CliLoad, LogLinesReachStandardErrorOnlyWhenVerbose)
{
    const QString folder = device("quiet", options("8.3", "QUIET83"));
    // A log line begins, at the start or after a newline, with a date, a time ending in three
    // millisecond digits, and two spaces.
    const QRegularExpression logLine(QStringLiteral("(^|\\n)\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2}:\\d{3}  "));
    const CliResult quiet = cli({"load", "--simulate", folder, "--json"});
    ASSERT_EQ(quiet.status, 0) << quiet.err.toStdString();
    EXPECT_FALSE(QString::fromUtf8(quiet.err).contains(logLine)) << quiet.err.toStdString();
    const CliResult verbose = cli({"load", "--verbose", "--simulate", folder, "--json"});
    ASSERT_EQ(verbose.status, 0) << verbose.err.toStdString();
    EXPECT_TRUE(QString::fromUtf8(verbose.err).contains(logLine)) << verbose.err.toStdString();
    // The parsed documents are compared, so --verbose must not change the listing on standard
    // output.
    EXPECT_EQ(QJsonDocument::fromJson(verbose.out), QJsonDocument::fromJson(quiet.out));
}

TEST_F(CliLoad, DevicesListsEachDeviceAndLockedOnesFailTheLoad)
{
    const QString a = device("a", options("5", "SERIAL-A"));
    DeviceOptions lockedOptions = options("8.3", "SERIAL-L");
    lockedOptions.passcodeLocked = true;
    const QString locked = device("locked", lockedOptions);
    const CliResult r = cli({"devices", "--simulate", a, "--simulate", locked});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // SkipEmptyParts drops the empty piece after the final newline, leaving one row per device.
    const QStringList rows = QString::fromUtf8(r.out).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 2) << r.out.toStdString();
    // A family-5 device reports iOS 5.1.1 and the model iPhone_5S, and each row shows the free
    // space.
    EXPECT_TRUE(rows[0].contains("SERIAL-A") && rows[0].contains("iOS 5.1.1") && rows[0].contains("iPhone_5S") &&
                rows[0].contains("free "))
        << rows[0].toStdString();
    // A passcode-locked device is still listed, but only as a marker row.
    EXPECT_TRUE(rows[1].startsWith("(locked device)")) << rows[1].toStdString();

    const CliResult l = cli({"load", "--simulate", locked});
    EXPECT_EQ(l.status, 1);
    EXPECT_TRUE(l.out.isEmpty());
    const CliResult none = cli({"load", "--simulate", dir.file("no-such-device")});
    EXPECT_EQ(none.status, 1);
    EXPECT_TRUE(none.out.isEmpty());
    // Without --simulate the load takes a real device (CliUsbDeviceTest);
    // an option without its value is still a usage error.
    EXPECT_EQ(cli({"load", "--simulate"}).status, 2);
    EXPECT_EQ(cli({"load", "--device"}).status, 2);
}

// A working copy that cannot be read is a failed load with its reason,
// never an empty library.
TEST_F(CliLoad, AnUnreadableLibraryFailsTheLoadWithItsReason)
{
    // Truncates before writing, so an empty array leaves an empty file.
    auto overwrite = [](const QString &path, const QByteArray &bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    // Leaves the library in the database file alone, with empty journals.
    auto checkpoint = [&](const QString &db) {
        {
            SqliteDatabase w(db, SqliteDatabase::Mode::ReadWriteCreate);
            ASSERT_TRUE(w.exec("PRAGMA wal_checkpoint(TRUNCATE)")) << w.lastError().toStdString();
        }
        overwrite(db + "-wal", {});
        overwrite(db + "-shm", {});
    };
    struct Case {
        const char *name;
        std::function<void(const QString &db)> damage;
        const char *message;
    } cases[] = {
        {"random bytes",
         [&](const QString &db) {
             QByteArray noise(65536, 0);
             for (int i = 0; i < noise.size(); ++i)
                 noise[i] = char((i * 7919 + 13) % 251);
             overwrite(db, noise);
             overwrite(db + "-wal", {});
             overwrite(db + "-shm", {});
         },
         "not a database"},
        {"truncated",
         [&](const QString &db) {
             checkpoint(db);
             QFile f(db);
             // Halves the checkpointed file, cutting off part of the library's pages.
             ASSERT_TRUE(f.resize(f.size() / 2));
         },
         "could not be read"},
        {"a directory",
         [](const QString &db) {
             // Puts a folder where the database file was.
             QFile::remove(db);
             QDir().mkpath(db);
         },
         "could not be read"},
        {"another release family's database",
         [](const QString &db) {
             // The family-8.3 database replaces all three files, and a family-6 device reading it
             // looks for a table it lacks.
             for (const char *suffix : {"", "-wal", "-shm"})
                 QFile::remove(db + suffix);
             ASSERT_TRUE(PhotoLibraryGenerator::write(LibraryDescription::generated("8.3", 3, 3, 1, 1), db));
         },
         "no table Z_8ASSETS"},
        {"a view that never ends",
         [](const QString &db) {
             QString error;
             // Uses the first hostile schema, which the expected message shows turns ZGENERICALBUM
             // into a view.
             ASSERT_TRUE(makeHostile(db, hostileSchemas().first(), &error)) << error.toStdString();
         },
         "ZGENERICALBUM is a view"},
    };
    // The counter names folders bad1 to bad5 and serials BAD1 to BAD5, so each case has its own
    // device and session.
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ++n;
        const QString folder = device(QStringLiteral("bad%1").arg(n), options("6", QStringLiteral("BAD%1").arg(n)));
        // The damage is done after the device is generated, on the database file inside its
        // folder.
        c.damage(folder + "/Media/PhotoData/Photos.sqlite");
        const CliResult r = cli({"load", "--simulate", folder});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        // Every case must give the same prefix followed by its own reason.
        EXPECT_TRUE(r.err.contains("snapvale-cli: the photo library could not be read: ")) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
    }
}

// Loading reads a copy: the device's database and journals stay as they were.
TEST_F(CliLoad, LoadingLeavesTheDeviceDatabaseAsItWas)
{
    const QString folder = device("keep", options("8.3", "KEEP"));
    const QString db = folder + "/Media/PhotoData/Photos.sqlite";
    // Hashes the database, -wal and -shm files, with "(absent)" for any file that is missing.
    auto digests = [&] {
        QList<QByteArray> d;
        for (const char *suffix : {"", "-wal", "-shm"}) {
            QFile f(db + suffix);
            d << (f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                                              : QByteArray("(absent)"));
        }
        return d;
    };
    const QList<QByteArray> before = digests();
    const CliResult r = cli({"load", "--simulate", folder});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // All three files must be unchanged, including whether each exists.
    EXPECT_EQ(digests(), before);
}

// One device, one process at a time: a second process is refused while the
// first holds the device; two processes on two devices work side by side.
TEST_F(CliLoad, ADeviceTakenByAnotherProcessIsRefusedAndTwoDevicesLoadAtOnce)
{
    const QString one = device("one", options("8.3", "ONE"));
    const QString two = device("two", options("6", "TWO"));
    {
        // This test process stands for the other program holding "ONE".
        QDir().mkpath(DeviceWorkFolder::sessionsRoot());
        // The lock is named after the serial under the sessions root; tryLock(0) takes it at once
        // or fails without waiting.
        QLockFile held(DeviceWorkFolder::sessionsRoot() + "/ONE.lock");
        ASSERT_TRUE(held.tryLock(0));
        const CliResult r = cli({"load", "--simulate", one});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.out.isEmpty());
        // QLockFile stores the holder's process id, and the refusal must name this test process's
        // id.
        EXPECT_TRUE(r.err.contains(QString("another Snapvale program (process %1)").arg(QCoreApplication::applicationPid()).toUtf8()))
            << r.err.toStdString();
    }
    // Both loads run at the same time on two serials, so neither lock blocks the other.
    QProcess first, second;
    first.start(SNAPVALE_CLI_PATH, {"load", "--simulate", one, "--json"});
    second.start(SNAPVALE_CLI_PATH, {"load", "--simulate", two, "--json"});
    ASSERT_TRUE(first.waitForFinished(60000) && second.waitForFinished(60000));
    EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    const QJsonObject a = QJsonDocument::fromJson(first.readAllStandardOutput()).object();
    const QJsonObject b = QJsonDocument::fromJson(second.readAllStandardOutput()).object();
    EXPECT_EQ(a.value("device").toObject().value("serialNumber").toString(), "ONE");
    EXPECT_EQ(b.value("device").toObject().value("serialNumber").toString(), "TWO");
    for (const QJsonObject &listing : {a, b}) {
        for (const QJsonValue &p : listing.value("cameraRoll").toArray()) {
            // Thumbnails are written under /Session/<serial>/, so the two devices' work folders
            // stay apart.
            const QString thumb = p.toObject().value("thumbPath").toString();
            EXPECT_TRUE(thumb.contains("/Session/" + listing.value("device").toObject().value("serialNumber").toString() + "/"))
                << thumb.toStdString();
        }
    }
}

} // namespace

// A log file the database cannot use is told, never dropped in silence: the
// load lists what it could read (status 0) and says the library may be
// incomplete, with the reason, on standard error and in the listing.
TEST_F(CliLoad, ADamagedLogIsToldAndTheRestIsListed)
{
    // A release-8.3 device whose log file is then damaged.
    const QString folder = device("wal", options("8.3", "WAL1"));
    {
        QFile wal(folder + "/Media/PhotoData/Photos.sqlite-wal");
        ASSERT_TRUE(wal.open(QIODevice::ReadWrite));
        // ReadWrite keeps the file's length and overwrites only its first 32 bytes.
        ASSERT_EQ(wal.write(QByteArray(32, 'x')), 32); // a header of garbage
    }
    const CliResult json = cli({"load", "--simulate", folder, "--json"});
    ASSERT_EQ(json.status, 0) << json.err.toStdString();
    EXPECT_TRUE(json.err.contains("the photo library may be incomplete: ")) << json.err.toStdString();
    EXPECT_TRUE(json.err.contains("Photos.sqlite-wal")) << json.err.toStdString();
    const QJsonObject root = QJsonDocument::fromJson(json.out).object();
    EXPECT_TRUE(root["libraryNotice"].toString().contains("Photos.sqlite-wal")) << json.out.left(400).toStdString();
    // Some pictures must still be listed despite the damaged log.
    EXPECT_GT(root["allPhotos"].toInt(), 0);

    const CliResult text = cli({"load", "--simulate", folder});
    ASSERT_EQ(text.status, 0) << text.err.toStdString();
    // Without --json, the notice appears in the text listing on a line that starts with "Notice:
    // ".
    EXPECT_TRUE(text.out.contains("\nNotice: ")) << text.out.left(400).toStdString();
    EXPECT_TRUE(text.err.contains("the photo library may be incomplete: ")) << text.err.toStdString();
}
