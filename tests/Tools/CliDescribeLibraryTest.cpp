// `snapvale-cli describe-library` on simulated devices.

#include "CliProcess.h"
#include "LibraryDescription.h"
#include "UuidText.h"
#include "PhotoLibraryGenerator.h"
#include "PropertyList.h"
#include "TempDir.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Runs the CLI binary whose path is given by the SNAPVALE_CLI_PATH macro, always with
// describe-library as the first argument.
CliResult describe(const QStringList &args)
{
    return runCli(SNAPVALE_CLI_PATH, QStringList{"describe-library"} + args);
}

class CliDescribeLibrary : public ::testing::Test {
protected:
    // A family-6 device whose library holds 5 synced pictures in 2 albums.
    void SetUp() override
    {
        // Each test builds a fresh simulated device in its own temp folder: a device.plist with a
        // product version and serial number, and a generated photo database at the path the CLI
        // reads.
        QDir().mkpath(device() + "/Media/PhotoData");
        ASSERT_TRUE(PropertyList::writeFile(
            device() + "/device.plist",
            QVariantMap{{"Values", QVariantMap{{"ProductVersion", "6.1.3"}, {"SerialNumber", "DESCRIBE"}}}},
            PropertyList::Format::Xml));
        library = LibraryDescription::generated("6", 3, 5, 2, 2);
        ASSERT_TRUE(PhotoLibraryGenerator::write(library, device() + "/Media/PhotoData/Photos.sqlite"));
    }
    QString device() const { return dir.file("device"); }
    QVariantMap read(const QString &path) { return PropertyList::readFile(path).toMap(); }
    // Collects the uuid of each entry in "updates" whose itemType is Asset.
    QStringList assetUuids(const QVariantMap &d)
    {
        QStringList uuids;
        for (const QVariant &u : d.value("updates").toList())
            if (u.toMap().value("itemType") == "Asset")
                uuids << u.toMap().value("uuid").toString();
        return uuids;
    }
    TempDir dir;
    LibraryDescription library;
};

TEST_F(CliDescribeLibrary, DescribesTheWholeSyncedLibraryAndAppliesDeletions)
{
    const QString out = dir.file("PhotoLibrary.plist");
    CliResult r = describe({"--simulate", device(), "-o", out});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QVariantMap d = read(out);
    // The device has no CurrentLibraryUUID.plist, so the library UUID comes from the database, as
    // the last test also shows.
    EXPECT_EQ(d.value("libraryUUID").toString(), library.libraryUuid);
    const QStringList all = assetUuids(d);
    EXPECT_EQ(all.size(), 5);

    // The first library picture (key 4: after three camera-roll pictures).
    const QString gone = UuidText::fromHex(UuidText::hexOf(LibraryDescription::uuidBytes(4)));
    ASSERT_TRUE(all.contains(gone));
    const QString out2 = dir.file("deleted.plist");
    // --delete-photo takes the same key; the description then lists the other four assets.
    r = describe({"--simulate", device(), "-o", out2, "--delete-photo", "4"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QStringList left = assetUuids(read(out2));
    EXPECT_EQ(left.size(), 4);
    EXPECT_FALSE(left.contains(gone));
}

TEST_F(CliDescribeLibrary, AnUnreadableLibraryGivesNoFile)
{
    const QString db = device() + "/Media/PhotoData/Photos.sqlite";
    // The -wal and -shm side files are removed so that only the overwritten main file is read.
    for (const char *suffix : {"-wal", "-shm"})
        QFile::remove(db + suffix);
    {
        QFile f(db);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // 8192 bytes of 'x' are not a database, so reading must fail with "could not be read".
        f.write(QByteArray(8192, 'x'));
    }
    const QString out = dir.file("never.plist");
    CliResult r = describe({"--simulate", device(), "-o", out});
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(r.err.contains("could not be read")) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(out));

    // Without the file the message changes to "no photo database", and a device folder that does
    // not exist also fails; none of the three cases creates an output file.
    QFile::remove(db);
    r = describe({"--simulate", device(), "-o", out});
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(r.err.contains("no photo database")) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(out));

    r = describe({"--simulate", dir.file("nowhere"), "-o", out});
    EXPECT_NE(r.status, 0);
    EXPECT_FALSE(QFile::exists(out));
}

// A CurrentLibraryUUID.plist that is there but cannot be read gives a
// description without the library UUID and so without any item: it is
// refused, not written. A device without the file falls back to the
// database's UUID; the device's database stays as it was either way.
TEST_F(CliDescribeLibrary, AnUnreadableLibraryUuidFileIsRefused)
{
    const QString plist = device() + "/Media/Photos/Sync/CurrentLibraryUUID.plist";
    QDir().mkpath(device() + "/Media/Photos/Sync");
    const QString db = device() + "/Media/PhotoData/Photos.sqlite";
    // Hashes the database and its -wal and -shm files, or marks each as absent, so the end of the
    // test can show that no run changed them.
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
    struct Case {
        const char *name;
        QByteArray contents;
        const char *message;
    } cases[] = {
        {"garbage bytes", QByteArray("\x00\x01garbage\xff", 11), "not a readable property list"},
        {"no library UUID in it", PropertyList::toXml(QVariantMap{{"other", "x"}}), "holds no library UUID"},
        {"an empty UUID", PropertyList::toXml(QVariantMap{{"libraryUUID", ""}}), "holds no library UUID"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile f(plist);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.contents);
        f.close();
        const QString out = dir.file("never.plist");
        const CliResult r = describe({"--simulate", device(), "-o", out});
        // Each broken file gives exit status 1, an error that carries both the general message and
        // the specific cause, and no output file.
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.err.contains("the sync description names no library")) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(out));
    }

    // The device's own file names the library; without it, the database does.
    ASSERT_TRUE(PropertyList::writeFile(plist, QVariantMap{{"libraryUUID", "FROM-THE-DEVICE"}},
                                        PropertyList::Format::Binary));
    const QString fromFile = dir.file("file.plist");
    ASSERT_EQ(describe({"--simulate", device(), "-o", fromFile}).status, 0);
    EXPECT_EQ(read(fromFile).value("libraryUUID").toString(), "FROM-THE-DEVICE");
    QFile::remove(plist);
    const QString fromDatabase = dir.file("database.plist");
    ASSERT_EQ(describe({"--simulate", device(), "-o", fromDatabase}).status, 0);
    EXPECT_EQ(read(fromDatabase).value("libraryUUID").toString(), library.libraryUuid);
    EXPECT_EQ(assetUuids(read(fromDatabase)).size(), 5);

    // The hashes match those taken before the first run, so none of the runs changed the device's
    // database files.
    EXPECT_EQ(digests(), before);
}

} // namespace
