// The per-family query sets, run against generated device databases.

#include "HostileDatabase.h"
#include "LibraryDescription.h"
#include "UuidText.h"
#include "LogManager.h"
#include "ReleaseQuerySet.h"
#include "PhotoLibraryGenerator.h"
#include "TempDir.h"

#include <QFile>
#include <QSet>

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

namespace {

// The five query sets of one family, read through its schema.
struct Queries {
    std::function<PhotoList(const QString &)> cameraRoll, stream, library, albums;
    std::function<PhotoList(const QString &, int)> importAlbums, albumPhotos;
    std::function<int(const QString &)> libraryKey;
    // Why the albums query could not read the database; empty when it could.
    std::function<QString(const QString &)> albumsError;
};

using Schema = const PhotoSqlSchema &(*)();

Queries through(Schema schema)
{
    using Q = ReleaseQuerySet;
    // Each call builds a new ReleaseQuerySet from the path and the family's schema, so no query
    // sees state left by an earlier one; only the albumsError lambda keeps its object long enough
    // to read error() after queryAlbums.
    return {[schema](const QString &p) { return Q(p, schema()).queryCameraRoll(); },
            [schema](const QString &p) { return Q(p, schema()).queryPhotoStream(); },
            [schema](const QString &p) { return Q(p, schema()).queryPhotoLibrary(); },
            [schema](const QString &p) { return Q(p, schema()).queryAlbums(); },
            [schema](const QString &p, int k) { return Q(p, schema()).queryImportAlbum(k); },
            [schema](const QString &p, int k) { return Q(p, schema()).queryAlbumPhotos(k); },
            [schema](const QString &p) { return Q(p, schema()).queryPhotoLibraryKey(); },
            [schema](const QString &p) {
                Q q(p, schema());
                q.queryAlbums();
                return q.error();
            }};
}

// Pairs a generator family name with the number the expectations branch on. "8.0" and "8.3" share
// code 8 but read through different schemas.
struct Family {
    const char *name;  // generator family
    int code;
    Schema schema;
    Queries queries() const { return through(schema); }
};

const Family kFamilies[] = {
    {"5", 5, &PhotoSqlSchema::ios5},
    {"6", 6, &PhotoSqlSchema::ios6},
    {"7", 7, &PhotoSqlSchema::ios7},
    {"8.0", 8, &PhotoSqlSchema::ios8},
    {"8.3", 8, &PhotoSqlSchema::ios83},
};

// Album keys used by the fixtures. kSynced and kSyncedLater share kind 1550, and kDeviceEmpty is a
// kind-2 album with no members.
constexpr int kRoll = 1, kLibraryAlbum = 2, kStream = 3, kSynced = 10, kDeviceEmpty = 11, kSyncedLater = 12;

FixtureAlbum album(int key, int kind, const QString &title, bool stream = false)
{
    return LibraryDescription::makeAlbum(key, kind, title, stream);
}

FixtureAsset asset(int key, QList<int> albums, int modified = 0)
{
    FixtureAsset a;
    a.key = key;
    a.uuid = LibraryDescription::uuidBytes(quint64(key));
    a.fileName = QStringLiteral("IMG_%1.JPG").arg(key);
    a.title = QStringLiteral("IMG_%1").arg(key);
    // A zero modified value falls back to 1000 per key. Asset 1 gets 1000, which
    // RecordFieldsAndUuidRendering reads back as photoDateData.
    a.modified = modified ? modified : 1000 * key;
    a.savedAssetType = 256;
    // Sizes and orientation derive from the key so each record is recognisable. For key 1:
    // 641×481, file size 10001, orientation 1 + 1 % 8 = 2.
    a.width = a.originalWidth = 640 + key;
    a.height = a.originalHeight = 480 + key;
    a.fileSize = 10000 + key;
    a.orientation = 1 + key % 8;
    a.albums = albums;
    return a;
}

// A library that exercises every membership rule:
//  1 camera roll, 2 stream, 3 library + synced album, 4 library in no album,
//  5 in no album with saved-asset type 0, 6 camera roll with a negative
//  thumbnail index, 7 camera roll without attributes row, 8 synced album
//  without attributes row, 9 device-made album member from the camera roll.
LibraryDescription membershipLibrary(const QString &family)
{
    LibraryDescription d;
    d.family = family;
    d.albums = {album(kRoll, 1000, "Camera Roll"), album(kLibraryAlbum, 1552, "Photo Library"),
                album(kStream, 1500, "Photo Stream", true), album(kSynced, 1550, "Synced"),
                album(kDeviceEmpty, 2, "Empty"), album(kSyncedLater, 1550, "Later")};
    d.assets = {asset(1, {kRoll}), asset(2, {kStream}), asset(3, {kLibraryAlbum, kSynced}),
                asset(4, {kLibraryAlbum}), asset(5, {}), asset(6, {kRoll}), asset(7, {kRoll}),
                asset(8, {kSynced}), asset(9, {kRoll, kSyncedLater})};
    // Indices are zero-based, so assets[4] is asset 5, assets[5] is asset 6, and so on.
    d.assets[4].savedAssetType = 0;
    d.assets[5].thumbnailIndex = -1;
    d.assets[6].hasAttributes = false;
    d.assets[7].hasAttributes = false;
    return d;
}

QSet<int> keys(const PhotoList &list)
{
    QSet<int> s;
    for (const auto &p : *list)
        s.insert(p->photoZpk);
    return s;
}

PhotoRecordPtr albumByKey(const PhotoList &albums, int key)
{
    for (const auto &a : *albums)
        if (a->albumZpk == key)
            return a;
    return nullptr;
}

class FamilyQueries : public ::testing::TestWithParam<Family> {
protected:
    QString write(const LibraryDescription &d)
    {
        // Every call targets the same file in the fixture's directory, so a test that writes
        // several libraries reuses one path.
        const QString path = dir.file("Photos.sqlite");
        QString error;
        // EXPECT rather than ASSERT because gtest's fatal assertions only compile in functions
        // returning void. The path is returned even on failure, so the following checks still run.
        EXPECT_TRUE(PhotoLibraryGenerator::write(d, path, &error)) << error.toStdString();
        return path;
    }
    TempDir dir;
};

TEST_P(FamilyQueries, CategoryMembership)
{
    const Family f = GetParam();
    const Queries q = f.queries();
    const QString db = write(membershipLibrary(f.name));

    // Asset 6 (negative thumbnail index) and asset 7 (no attributes row) are expected to drop out
    // of the camera roll. Asset 9 stays even though it also belongs to a synced album.
    EXPECT_EQ(keys(q.cameraRoll(db)), QSet<int>({1, 9}));
    EXPECT_EQ(keys(q.stream(db)), QSet<int>({2}));
    // Asset 5 (in no album, saved-asset type 0) is library only before family 8.
    const QSet<int> library = f.code == 8 ? QSet<int>{3, 4} : QSet<int>{3, 4, 5};
    EXPECT_EQ(keys(q.library(db)), library);
    // Expected to be the key of the kind-1552 album.
    EXPECT_EQ(q.libraryKey(db), kLibraryAlbum);

    const PhotoList albums = q.albums(db);
    ASSERT_EQ(albums->size(), 3); // kinds 2 and 1550 only
    // Assets 3 and 8 are the members of kSynced, so the count is 2 even though asset 8 has no
    // attributes row.
    EXPECT_EQ(albumByKey(albums, kSynced)->photoCounts, 2);
    EXPECT_EQ(albumByKey(albums, kSynced)->albumKind, 1550);
    EXPECT_EQ(albumByKey(albums, kSynced)->albumTitle, "Synced");
    EXPECT_EQ(albumByKey(albums, kDeviceEmpty)->photoCounts, 0);
    EXPECT_EQ(albumByKey(albums, kDeviceEmpty)->albumKind, 2);
    EXPECT_TRUE(q.albumPhotos(db, kDeviceEmpty)->isEmpty());

    // Family 5 joins the attributes row with an inner join; later families
    // list asset 8 with zero orientation and size.
    const PhotoList synced = q.albumPhotos(db, kSynced);
    if (f.code == 5) {
        EXPECT_EQ(keys(synced), QSet<int>({3}));
    } else {
        ASSERT_EQ(keys(synced), QSet<int>({3, 8}));
        for (const auto &p : *synced) {
            EXPECT_EQ(p->photoAsset, kSynced);
            if (p->photoZpk == 8) {
                EXPECT_EQ(p->photoOrientation, 0);
                EXPECT_EQ(p->photoSize, 0);
                EXPECT_EQ(p->photoName, "IMG_8.JPG");
            }
        }
    }

    // Given kSynced, only the other kind-1550 album is expected back. Given 0, both kind-1550
    // albums (10 and 12) come back and the kind-2 album does not.
    const PhotoList later = q.importAlbums(db, kSynced);
    ASSERT_EQ(later->size(), 1);
    EXPECT_EQ(later->first()->albumZpk, kSyncedLater);
    EXPECT_EQ(q.importAlbums(db, 0)->size(), 2);
}

TEST_P(FamilyQueries, RecordFieldsAndUuidRendering)
{
    const Family f = GetParam();
    const Queries q = f.queries();
    LibraryDescription d = membershipLibrary(f.name);
    d.assets[0].subtype = 1;
    // 86400.5 seconds is one day and half a second, expected to read as 2001-01-02 00:00:00.500
    // UTC below.
    d.assets[0].created = 86400.5;
    const QString db = write(d);

    const PhotoList roll = q.cameraRoll(db);
    PhotoRecordPtr p;
    for (const auto &r : *roll)
        if (r->photoZpk == 1)
            p = r;
    ASSERT_TRUE(p);
    EXPECT_EQ(p->photoName, "IMG_1.JPG");
    EXPECT_EQ(p->photoPath, "DCIM/100APPLE");
    EXPECT_EQ(p->photoDateData, 1000);
    EXPECT_EQ(p->photoWidth, 641);
    EXPECT_EQ(p->photoHeight, 481);
    EXPECT_EQ(p->photoSize, 10001);
    EXPECT_EQ(p->photoOrientation, 2);
    EXPECT_EQ(p->photoKind, 0);
    EXPECT_EQ(p->photoAsset, 0);
    EXPECT_EQ(p->albumZpk, 0);
    EXPECT_EQ(p->photoDate, QDateTime(QDate(2001, 1, 2), QTime(0, 0, 0, 500), Qt::UTC));

    const QByteArray bytes = LibraryDescription::uuidBytes(1);
    const QString text = UuidText::fromHex(UuidText::hexOf(bytes));
    // Family 8 reads the UUID from a text column, so photoUUID holds that text's Latin-1 bytes.
    // Earlier families hold the raw 16-style bytes and leave the string null.
    if (f.code == 8) {
        EXPECT_EQ(p->photoUUIDString, text);
        EXPECT_EQ(p->photoUUID, text.toLatin1()); // the text column's characters
        EXPECT_EQ(p->photoKindSubtype, 1);
        EXPECT_TRUE(p->photoTitle.isNull());
    } else {
        EXPECT_EQ(p->photoUUID, bytes);
        EXPECT_TRUE(p->photoUUIDString.isNull());
        if (f.code == 7) {
            EXPECT_EQ(p->photoKindSubtype, 1);
            EXPECT_TRUE(p->photoTitle.isNull());
        } else {
            EXPECT_EQ(p->photoKindSubtype, 0);
            EXPECT_EQ(p->photoTitle, "IMG_1");
        }
    }
    const auto a = albumByKey(q.albums(db), kSynced);
    EXPECT_EQ(a->albumUUIDString.isNull(), f.code != 8);
    // Album records carry no photo fields.
    EXPECT_TRUE(a->photoZpk == 0 && a->photoName.isNull());
}

TEST_P(FamilyQueries, LibraryExclusionFollowsTheAlbumKeys)
{
    const Family f = GetParam();
    const Queries q = f.queries();
    // rollKey is both the camera-roll album's key and asset 1's membership. Asset 2 always names
    // kStream, even when no stream album is written.
    struct Case {
        const char *what;
        bool withRoll, withStream;
        int rollKey;
        QSet<int> library;
    } cases[] = {
        // Only a camera roll: stream members count as library pictures.
        {"camera roll only", true, false, kRoll, {2, 3, 4}},
        {"stream only", false, true, 0, {1, 3, 4}},
        {"neither album", false, false, 0, {}},
        // A key of 0 adds no album condition: members of every album are excluded.
        {"camera roll key 0", true, false, 0, {4}},
    };
    for (const Case &c : cases) {
        LibraryDescription d;
        d.family = f.name;
        if (c.withRoll)
            d.albums.append(album(c.rollKey, 1000, "Camera Roll"));
        if (c.withStream)
            d.albums.append(album(kStream, 1500, "Stream", true));
        d.albums.append(album(kLibraryAlbum, 1552, "Photo Library"));
        d.assets = {asset(1, {c.rollKey}), asset(2, {kStream}), asset(3, {kLibraryAlbum}), asset(4, {})};
        // Without a camera roll, asset 1 is left in no album rather than in album 0.
        if (!c.withRoll)
            d.assets[0].albums.clear();
        const QString db = write(d);
        // Only assets outside any album whose key matches the camera roll or stream are expected
        // as library pictures. With neither album present, the expected list is empty, asset 4
        // included.
        EXPECT_EQ(keys(q.library(db)), c.library) << c.what;
        if (!c.withRoll) {
            EXPECT_TRUE(q.cameraRoll(db)->isEmpty()) << c.what;
        }
    }
}

TEST_P(FamilyQueries, NullColumnsAndHostileTextStayData)
{
    const Family f = GetParam();
    const Queries q = f.queries();
    LibraryDescription d = membershipLibrary(f.name);
    FixtureAsset &nulls = d.assets[0];
    // Asset 1 loses its UUID, directory, file name and title, so each column is written as NULL.
    nulls.uuid.clear();
    nulls.directory.reset();
    nulls.fileName.reset();
    nulls.title.reset();
    FixtureAsset &odd = d.assets[8];
    // 5000 copies of 'é' plus ".JPG" checks that a long non-ASCII title comes back unchanged.
    const QString longName = QString(5000, QChar(u'é')) + ".JPG";
    odd.fileName = "../../x";
    odd.directory = "../../..";
    odd.title = longName;
    d.albums[3].title = QStringLiteral("Ferien 2014 — 日本 ../../etc");
    const QString db = write(d);

    const PhotoList roll = q.cameraRoll(db);
    ASSERT_EQ(roll->size(), 2);
    for (const auto &p : *roll) {
        if (p->photoZpk == 1) {
            EXPECT_TRUE(p->photoName.isNull());
            EXPECT_TRUE(p->photoPath.isNull());
            EXPECT_TRUE(p->photoUUID.isNull());
            EXPECT_TRUE(p->photoUUIDString.isNull());
            EXPECT_TRUE(p->photoTitle.isNull());
        } else {
            EXPECT_EQ(p->photoName, "../../x");
            EXPECT_EQ(p->photoPath, "../../..");
            // Titles are only compared for families 5 and 6; from family 7 on,
            // RecordFieldsAndUuidRendering expects a null title.
            if (f.code <= 6) {
                EXPECT_EQ(p->photoTitle, longName);
            }
        }
    }
    EXPECT_EQ(albumByKey(q.albums(db), kSynced)->albumTitle, QStringLiteral("Ferien 2014 — 日本 ../../etc"));
    // Nothing was created from the hostile names.
    EXPECT_FALSE(QFile::exists(dir.file("../../x")));
}

TEST_P(FamilyQueries, BadInputGivesEmptyLists)
{
    const Family f = GetParam();
    const Queries q = f.queries();
    // keyToo is false where the damage leaves the album table readable enough for the key
    // statement, so -1 is not expected there.
    auto expectEmpty = [&](const QString &db, const char *what, bool keyToo = true) {
        EXPECT_TRUE(q.cameraRoll(db)->isEmpty()) << what;
        EXPECT_TRUE(q.stream(db)->isEmpty()) << what;
        EXPECT_TRUE(q.library(db)->isEmpty()) << what;
        EXPECT_TRUE(q.albums(db)->isEmpty()) << what;
        EXPECT_TRUE(q.importAlbums(db, 0)->isEmpty()) << what;
        EXPECT_TRUE(q.albumPhotos(db, kSynced)->isEmpty()) << what;
        if (keyToo) { // (the key statement reads the album table alone)
            EXPECT_EQ(q.libraryKey(db), -1) << what;
        }
        // ... and not an empty library: the query set says why.
        EXPECT_FALSE(q.albumsError(db).isEmpty()) << what;
    };
    expectEmpty(dir.file("missing.sqlite"), "missing file");
    // A missing database must be reported, not created by the open.
    EXPECT_FALSE(QFile::exists(dir.file("missing.sqlite"))) << "opening must not create the working copy";

    const QString garbage = dir.file("garbage.sqlite");
    {
        QFile file(garbage);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
    }
    expectEmpty(garbage, "not a database");

    // A database of another family: its join table is not there.
    const char *other = QString(f.name) == "8.3" ? "5" : "8.3";
    LibraryDescription d = membershipLibrary(other);
    // Index 1 is the kind-1552 album.
    d.albums.removeAt(1); // no photo-library album either
    const QString db = write(d);
    EXPECT_TRUE(q.cameraRoll(db)->isEmpty());
    EXPECT_TRUE(q.library(db)->isEmpty());
    EXPECT_TRUE(q.albums(db)->isEmpty());
    EXPECT_TRUE(q.albumPhotos(db, kSynced)->isEmpty());
    EXPECT_TRUE(q.albumsError(db).contains("no table")) << q.albumsError(db).toStdString();

    // Crafted schemas: refused, not run.
    for (const HostileSchema &c : hostileSchemas()) {
        SCOPED_TRACE(c.name);
        // Each crafted schema gets its own directory so the damaged file never replaces the
        // fixture's Photos.sqlite.
        TempDir own;
        const QString hostile = own.file("Photos.sqlite");
        ASSERT_TRUE(PhotoLibraryGenerator::write(membershipLibrary(f.name), hostile));
        QString error;
        ASSERT_TRUE(makeHostile(hostile, c, &error)) << error.toStdString();
        // For crafted schemas, libraryKey is only expected to be -1 when the reported message
        // names ZGENERICALBUM.
        expectEmpty(hostile, c.name, QString(c.message).startsWith("ZGENERICALBUM"));
        EXPECT_TRUE(q.albumsError(hostile).contains(c.message)) << q.albumsError(hostile).toStdString();
    }
    // A well-formed library gives an empty error, so the messages above come from the damage
    // alone.
    EXPECT_TRUE(q.albumsError(write(membershipLibrary(f.name))).isEmpty());
}

TEST_P(FamilyQueries, EveryQueryLogsBeforeAndAfter)
{
    const Family f = GetParam();
    const Queries q = f.queries();
    const QString db = write(membershipLibrary(f.name));
    QStringList lines;
    // The tap captures lines by reference, so it is cleared before the local list goes out of
    // scope.
    LogManager::singleton().setTap([&](LogManager::Level, const QString &line) { lines << line; });
    q.cameraRoll(db);
    q.stream(db);
    q.library(db);
    q.albums(db);
    q.importAlbums(db, 0);
    q.albumPhotos(db, kSynced);
    LogManager::singleton().setTap({});
    // Families 5 and 6 end the album-photo query with a lower-case "query".
    const QString end = f.code <= 6 ? "query correspond album photodata end" : "Query correspond album photodata end";
    EXPECT_EQ(lines, QStringList({"Begin query CameraRoll photodata", "Query CameraRoll photodata end",
                                  "Begin query PhotoStream photodata", "Query PhotoStream photodata end",
                                  "Begin query PhotoLibrary photodata", "Query PhotoLibrary photodata end",
                                  "Begin query OthersAlbum data", "Query OthersAlbum data end",
                                  "Begin query just ImportAlbum data", "Query just ImportAlbum data end",
                                  "Begin query correspond album photodata", end}));
}

INSTANTIATE_TEST_SUITE_P(AllFamilies, FamilyQueries, ::testing::ValuesIn(kFamilies),
                         [](const auto &info) {
                             // Dots are removed because gtest parameter names allow only letters,
                             // digits and underscores, giving Family5 through Family83.
                             return std::string("Family") + QString(info.param.name).remove('.').toStdString();
                         });

} // namespace

namespace {

// Readers on other connections open and close the copy at the same time
// (recovering and checkpointing its log); no reader may see an empty list.
TEST(PhotoSqlQueryConcurrency, ParallelReadersOfAFreshCopySeeEveryRow)
{
    // Five rounds, each on a freshly written copy, so each round's readers race on an unopened
    // file.
    for (int round = 0; round < 5; ++round) {
        TempDir dir;
        const QString db = dir.file("Photos.sqlite");
        ASSERT_TRUE(PhotoLibraryGenerator::write(LibraryDescription::generated("8.3", 40, 30, 10, 2), db));
        // Slots start at -1 so a reader that never finished stands out. Each thread writes only
        // its own slot, and every thread opens its own ReleaseQuerySet.
        std::vector<qsizetype> sizes(4, -1);
        std::vector<std::thread> readers;
        for (size_t i = 0; i < sizes.size(); ++i)
            readers.emplace_back([&, i] { sizes[i] = ReleaseQuerySet(db, PhotoSqlSchema::ios83()).queryPhotoLibrary()->size(); });
        for (auto &t : readers)
            t.join();
        // All four readers must count the same 30 library pictures in every round.
        EXPECT_EQ(sizes, std::vector<qsizetype>(4, 30)) << "round " << round;
    }
}

} // namespace
