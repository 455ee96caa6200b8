// `snapvale-cli library` end to end, on databases from the generator.

#include "CliProcess.h"
#include "HostileDatabase.h"
#include "LibraryDescription.h"
#include "PhotoLibraryGenerator.h"
#include "TempDir.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace {

// Runs the tool with the default timeout of runCli.
CliResult cli(const QStringList &args) { return runCli(SNAPVALE_CLI_PATH, args); }

// Collects the "key" of each listed object in listing order, so the order can be compared as a
// list.
QList<int> keys(const QJsonArray &list)
{
    QList<int> k;
    for (const auto &v : list)
        k << v.toObject()["key"].toInt();
    return k;
}

// Pairs a generator family with the version passed to --ios-version; one family can serve several
// versions, as 8.0 does for 8.1.2 and 8.4.1.
struct Version {
    const char *family;
    const char *ios;
};

class CliLibrary : public ::testing::TestWithParam<Version> {
protected:
    TempDir dir;
};

TEST_P(CliLibrary, ListsEveryCategoryNewestFirst)
{
    const Version v = GetParam();
    // The test expects 6 camera-roll, 5 library and 3 stream pictures and 2 albums from these
    // counts.
    LibraryDescription d = LibraryDescription::generated(v.family, 6, 5, 3, 2, 7);
    // Two camera-roll pictures with one time keep their query order.
    d.assets[2].modified = d.assets[4].modified = 999999999;
    // An accented name with a path-like "../" must come back exactly as stored.
    d.assets[0].fileName = QStringLiteral("Été ../x.JPG");
    const QString db = dir.file("Photos.sqlite");
    ASSERT_TRUE(PhotoLibraryGenerator::write(d, db));

    const CliResult r = cli({"library", db, "--ios-version", v.ios, "--json"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QJsonObject root = QJsonDocument::fromJson(r.out).object();
    ASSERT_FALSE(root.isEmpty()) << r.out.toStdString();

    const QJsonArray roll = root["cameraRoll"].toArray();
    ASSERT_EQ(roll.size(), 6);
    EXPECT_EQ(keys(roll).mid(0, 2), QList<int>({3, 5}));
    // After the tie, the rest of the roll must never grow newer going down.
    for (qsizetype i = 1; i < roll.size(); ++i)
        EXPECT_GE(roll[i - 1].toObject()["modified"].toInt(), roll[i].toObject()["modified"].toInt());
    EXPECT_EQ(root["photoLibrary"].toArray().size(), 5);
    EXPECT_EQ(root["photoStream"].toArray().size(), 3);

    // The renamed picture, with its UUID as the family renders it.
    QJsonObject first;
    for (const auto &p : roll)
        if (p.toObject()["key"].toInt() == 1)
            first = p.toObject();
    EXPECT_EQ(first["name"].toString(), QStringLiteral("Été ../x.JPG"));
    EXPECT_EQ(first["uuid"].toString(), "5A3E9C1D-0000-0000-0000-000000000001");
    EXPECT_EQ(first["directory"].toString(), "DCIM/100APPLE");
    // Only the length of the formatted time is checked, 19 characters, not its digits.
    EXPECT_EQ(first["modifiedText"].toString().size(), 19);

    const QJsonArray albums = root["albums"].toArray();
    ASSERT_EQ(albums.size(), 2);
    for (const auto &a : albums) {
        const QJsonObject o = a.toObject();
        // An album's listed pictures must match the count it reports.
        EXPECT_EQ(o["photos"].toArray().size(), o["count"].toInt()) << o["title"].toString().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(AllFamilies, CliLibrary,
                         ::testing::Values(Version{"5", "5.1.1"}, Version{"6", "6.1.3"}, Version{"7", "7.1.2"},
                                           Version{"8.0", "8.1.2"}, Version{"8.0", "8.4.1"},
                                           Version{"8.3", "8.3"}),
                         [](const auto &info) {
                             // Test names may hold no dots, so "8.4.1" becomes "iOS841"; each
                             // version gives its own name, keeping the names unique.
                             return "iOS" + QString(info.param.ios).remove('.').toStdString();
                         });

TEST(CliLibraryErrors, RefusesWhatItCannotRead)
{
    TempDir dir;
    const QString db = dir.file("Photos.sqlite");
    // A small family-6 database serves as the readable input for the cases that fail on their
    // arguments.
    ASSERT_TRUE(PhotoLibraryGenerator::write(LibraryDescription::generated("6", 2, 2, 1, 1), db));
    const QString garbage = dir.file("notes.txt");
    {
        QFile f(garbage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("these are not the pictures you are looking for\n");
    }
    // Reading the family-6 file as 8.3 fails on a table that family does not have; leaving out
    // --ios-version is a usage error.
    struct Case {
        QStringList args;
        const char *message;
    } cases[] = {
        {{"library", db, "--ios-version", "4.3.5"}, "not supported"},
        {{"library", dir.file("absent.sqlite"), "--ios-version", "6.1"}, "no such file"},
        {{"library", garbage, "--ios-version", "6.1"}, "not an SQLite database"},
        {{"library", db, "--ios-version", "8.3"}, "has no table Z_17ASSETS"},
        {{"library", db}, "usage"},
    };
    for (const Case &c : cases) {
        const CliResult r = cli(c.args);
        EXPECT_NE(r.status, 0) << c.message;
        // No failure may print anything on standard output, so a partial listing is never mistaken
        // for a result.
        EXPECT_TRUE(r.out.isEmpty()) << c.message;
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
    }
    // Opening the missing path must not leave a new empty database behind.
    EXPECT_FALSE(QFile::exists(dir.file("absent.sqlite"))) << "a missing database must not be created";
}

} // namespace

namespace {

// SHA-256 of the whole file, or the marker "(absent)", so a file appearing or vanishing also shows
// as a change.
QByteArray digest(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                                       : QByteArray("(absent)");
}

// A database made to loop, to blow its values up or to pass something
// other than a table for one: refused at once, with the reason.
TEST(CliLibraryHostile, CraftedSchemasAreRefusedQuickly)
{
    // Each hostile schema gets its own temporary folder and freshly generated database, so no case
    // sees another's damage.
    for (const HostileSchema &c : hostileSchemas()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const QString db = dir.file("Photos.sqlite");
        ASSERT_TRUE(PhotoLibraryGenerator::write(LibraryDescription::generated("6", 2, 2, 1, 2), db));
        QString error;
        ASSERT_TRUE(makeHostile(db, c, &error)) << error.toStdString();
        QElapsedTimer clock;
        clock.start();
        const CliResult r = cli({"library", db, "--ios-version", "6.1.3", "--json"});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.out.isEmpty()) << r.out.left(200).toStdString();
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
        // Twenty seconds is the limit; a schema made to loop or blow up must not hold the reader
        // until the process timeout.
        EXPECT_LT(clock.elapsed(), 20000);
    }
}

// Reading leaves the input as it was, write-ahead log included, and still
// sees the rows that live only in the log.
TEST(CliLibraryInput, ReadingLeavesTheDatabaseAndItsLogByteForByte)
{
    TempDir dir;
    const QString db = dir.file("Photos.sqlite");
    ASSERT_TRUE(PhotoLibraryGenerator::write(LibraryDescription::generated("8.3", 4, 3, 2, 1), db));
    {
        // One more camera-roll picture, only in the log.
        SqliteDatabase w(db, SqliteDatabase::Mode::ReadWriteCreate);
        // With no checkpoint on close and wal_autocheckpoint=0, the rename stays in the -wal file
        // and never reaches the main database file.
        sqlite3_db_config(w.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        ASSERT_TRUE(w.exec("PRAGMA wal_autocheckpoint=0; UPDATE ZGENERICASSET SET ZFILENAME='ONLY-IN-LOG.JPG' "
                           "WHERE Z_PK=1"))
            << w.lastError().toStdString();
    }
    // Without the log file the test would not be checking rows that live only in the log.
    ASSERT_TRUE(QFile::exists(db + "-wal"));
    // The -shm file may be missing; digest then records "(absent)" both times.
    const QStringList files{db, db + "-wal", db + "-shm"};
    QList<QByteArray> before;
    for (const QString &f : files)
        before << digest(f);

    const CliResult r = cli({"library", db, "--ios-version", "8.3", "--json"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // The new name shows that the reader applied the log without changing any of the three files.
    EXPECT_TRUE(r.out.contains("ONLY-IN-LOG.JPG"));
    for (qsizetype i = 0; i < files.size(); ++i)
        EXPECT_EQ(digest(files[i]), before[i]) << files[i].toStdString();
}

// The guards are sized for real libraries: 100,000 pictures still read.
TEST(CliLibraryInput, ARealSizedLibraryPassesTheGuards)
{
    TempDir dir;
    const QString db = dir.file("Photos.sqlite");
    // 30000 + 60000 + 10000 is 100,000 pictures, across 20 albums.
    ASSERT_TRUE(PhotoLibraryGenerator::write(LibraryDescription::generated("8.3", 30000, 60000, 10000, 20), db));
    const CliResult r = cli({"library", db, "--ios-version", "8.3"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("Camera Roll: 30000 items\n"));
    EXPECT_TRUE(r.out.contains("Photo Library: 60000 items\n"));
    EXPECT_TRUE(r.out.contains("Photo Stream: 10000 items\n"));
}

} // namespace
