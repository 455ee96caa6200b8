// The sync description builder, run against generated device databases. The
// device takes the description as the new state of its synced library, so the
// tests read the written file back and compare every item, key and value
// type.

#include "HostileDatabase.h"
#include "LibraryDescription.h"
#include "SyncDescriptionBuilder.h"
#include "LogManager.h"
#include "UuidAllocator.h"
#include "PhotoLibraryGenerator.h"
#include "PhotoSqlSchema.h"
#include "PropertyList.h"
#include "SqliteDatabase.h"
#include "LogLines.h"
#include "TempDir.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <plist/plist.h>

#include <gtest/gtest.h>

#include <limits>
#include <mutex>

namespace {

struct Family {
    // This is the family name LibraryDescription and PhotoLibraryGenerator take.
    const char *generator;  // generator family
    // This is the product version the builder is given, so the generator's family and the version
    // it reports always go in pairs.
    const char *version;    // device product version
};

const Family kFamilies[] = {{"5", "5.1.1"}, {"6", "6.1.3"}, {"7", "7.1.2"}, {"8.0", "8.1.2"}, {"8.3", "8.3"}};

// Album keys. kTrip appears only where a test adds that album.
constexpr int kRoll = 1, kLibrary = 2, kStream = 3, kHoliday = 5, kDeviceAlbum = 6, kTrip = 7;
// Picture keys, which also fix each picture's UUID through pictureUuid.
constexpr int kA = 11, kB = 12, kC = 13, kRollPic = 14, kStreamPic = 15, kHidden = 16;
// The UUID the generated database stores for its library. Descriptions that take the UUID from the
// database carry it as libraryUUID.
const QString kLibraryUuid = QStringLiteral("6F1C2B3A-0D4E-4F50-9A61-B72C83D94E05");
// Pictures in this directory get savedAssetType 256 in picture(); all others get 0.
const QString kSyncDir = QStringLiteral("PhotoData/Sync/100SYNCD");

// Upper-case hex in 8-4-4-4-12 groups. The last group takes whatever remains after the first 20
// hex digits.
QString uuidText(const QByteArray &b)
{
    const QString hex = QString::fromLatin1(b.toHex()).toUpper();
    return hex.left(8) + '-' + hex.mid(8, 4) + '-' + hex.mid(12, 4) + '-' + hex.mid(16, 4) + '-' + hex.mid(20);
}

// Offsetting the key by 0x1000 gives every picture key a distinct UUID that depends only on the
// key.
QByteArray pictureUuid(int key) { return LibraryDescription::uuidBytes(0x1000 + quint64(key)); }

FixtureAlbum album(int key, int kind, const QString &title, bool stream = false)
{
    return LibraryDescription::makeAlbum(key, kind, title, stream);
}

FixtureAsset picture(int key, const QList<int> &albums, const QString &dir, double modified)
{
    FixtureAsset a;
    a.key = key;
    a.uuid = pictureUuid(key);
    a.directory = dir;
    a.fileName = QStringLiteral("IMG_%1.JPG").arg(key);
    a.modified = modified;
    // kSyncDir is where the worked example keeps its synced pictures; the camera-roll and stream
    // pictures live elsewhere and keep 0.
    a.savedAssetType = dir == kSyncDir ? 256 : 0;
    a.albums = albums;
    return a;
}

// The worked example: the library-wide album, the synced album Holiday with
// A and B, the library-only picture C; around them a camera roll, a photo
// stream, a device-made album and a hidden picture, none of which may appear.
LibraryDescription workedExample(const QString &family)
{
    LibraryDescription d;
    d.family = family;
    d.libraryUuid = kLibraryUuid;
    d.albums = {album(kRoll, 1000, "Camera Roll"), album(kLibrary, 1552, "Photo Library"),
                album(kStream, 2, "My Photo Stream", true), album(kHoliday, 1550, "Holiday"),
                album(kDeviceAlbum, 2, "On the phone")};
    d.assets = {picture(kA, {kHoliday, kLibrary}, kSyncDir, 400000000.7),
                picture(kB, {kHoliday, kLibrary}, kSyncDir, 400000100),
                picture(kC, {kLibrary}, kSyncDir, 400000200),
                picture(kRollPic, {kRoll, kDeviceAlbum}, "DCIM/100APPLE", 400000300),
                picture(kStreamPic, {kStream}, "PhotoStreamsData/1", 400000400),
                picture(kHidden, {}, kSyncDir, 400000500)};
    // The last asset is kHidden; -1 gives it no thumbnail index.
    d.assets.last().thumbnailIndex = -1;
    return d;
}

QString generate(const LibraryDescription &d, const TempDir &dir)
{
    // A failed generation is only an EXPECT, so the test goes on and fails at its later checks on
    // the missing or partial file.
    const QString path = dir.file("Photos.sqlite");
    QString error;
    EXPECT_TRUE(PhotoLibraryGenerator::write(d, path, &error)) << error.toStdString();
    return path;
}

SyncDescriptionBuilder::Device device(const QString &version, const QString &path,
                             std::function<std::optional<QByteArray>()> libraryPlist = {})
{
    // An empty function means the builder has no way to fetch the device's library file at all,
    // which LibraryUuidComesFromTheDeviceFileBeforeTheDatabase tells apart from a fetch that
    // returns nothing.
    return {version, path, std::move(libraryPlist)};
}

// The description goes beside the working copy it describes.
QString descriptionPath(const QString &db) { return QFileInfo(db).absolutePath() + "/PhotoLibrary.plist"; }

// The written description as libplist reads it back; fails the test when the
// file is not a binary 1.0 property list with a dictionary root.
QVariantMap readDescription(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "no description at " << path.toStdString();
        return {};
    }
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("bplist00"));
    plist_t root = nullptr;
    // libplist parses the bytes independently, so a file PropertyList can read but the standard
    // binary format rejects still fails the test.
    plist_from_bin(bytes.constData(), uint32_t(bytes.size()), &root);
    EXPECT_TRUE(root && plist_get_node_type(root) == PLIST_DICT);
    plist_free(root);
    return PropertyList::fromBinary(bytes).toMap();
}

// Equal values of equal types, all the way down.
void expectSameTyped(const QVariant &actual, const QVariant &expected, const std::string &where)
{
    // The type is checked first. A mismatch ends only this level of the comparison, and the path
    // in where names it, for example root/updates[3]/assetUUIDs[0].
    ASSERT_EQ(actual.typeId(), expected.typeId()) << where << ": " << actual.typeName() << " vs "
                                                  << expected.typeName();
    if (expected.typeId() == QMetaType::QVariantMap) {
        const QVariantMap a = actual.toMap(), e = expected.toMap();
        // Key sets must match exactly, but only keys present in both are compared further, so one
        // missing key is reported once.
        EXPECT_EQ(a.keys(), e.keys()) << where;
        for (auto it = e.cbegin(); it != e.cend(); ++it) {
            if (a.contains(it.key()))
                expectSameTyped(a.value(it.key()), it.value(), where + "/" + it.key().toStdString());
        }
    } else if (expected.typeId() == QMetaType::QVariantList) {
        const QVariantList a = actual.toList(), e = expected.toList();
        ASSERT_EQ(a.size(), e.size()) << where;
        for (qsizetype i = 0; i < e.size(); ++i)
            expectSameTyped(a.at(i), e.at(i), where + "[" + std::to_string(i) + "]");
    } else {
        EXPECT_EQ(actual, expected) << where << ": " << actual.toString().toStdString() << " vs "
                                    << expected.toString().toStdString();
    }
}

// The expected date is the whole seconds of modified plus a fixed constant, so callers pass A's
// date already truncated (400000000 for 400000000.7). Coordinates are infinite for pictures
// without a place.
QVariantMap assetItem(int key, double modified)
{
    const double inf = std::numeric_limits<double>::infinity();
    return {{"itemType", "Asset"},
            {"caption", ""},
            {"modificationDate", qint64(modified) + 3061152000LL},
            {"isVideo", false},
            {"latitude", inf},
            {"longitude", inf},
            {"uuid", uuidText(pictureUuid(key))}};
}

QVariantList uuids(const QList<int> &keys)
{
    QVariantList list;
    for (int k : keys)
        list << uuidText(pictureUuid(k));
    return list;
}

QVariantMap libraryAlbumItem(std::optional<QList<int>> members)
{
    // The library-wide album has a fixed name, UUID and subclass 5. With nullopt there is no
    // assetUUIDs key at all, which differs from an empty list.
    QVariantMap m{{"itemType", "Album"},
                  {"albumName", "My Pictures"},
                  {"uuid", "00000000-0000-0000-0000-000000000064"},
                  {"subclass", qint64(5)}};
    if (members)
        m.insert("assetUUIDs", uuids(*members));
    return m;
}

QVariantMap albumItem(int key, const QString &name, const QList<int> &members)
{
    // The expected album UUID assumes makeAlbum derives album UUIDs from 0xAB00 plus the key.
    return {{"itemType", "Album"},
            {"albumName", name},
            {"uuid", uuidText(LibraryDescription::uuidBytes(0xAB00 + quint64(key)))},
            {"subclass", qint64(1)},
            {"assetUUIDs", uuids(members)}};
}

QVariantMap described(const QVariantList &updates)
{
    // updates appears only when non-empty, as the library with no synced albums shows.
    QVariantMap d{{"libraryKind", "Folder"}, {"libraryUUID", kLibraryUuid}};
    if (!updates.isEmpty())
        d.insert("updates", updates);
    return d;
}

void execOn(const QString &path, const QString &sql)
{
    // Runs raw SQL on the generated copy, for changes LibraryDescription cannot express.
    SqliteDatabase db(path, SqliteDatabase::Mode::ReadWriteCreate);
    ASSERT_TRUE(db.exec(sql)) << db.lastError().toStdString();
}

// ---- The worked example, on every family ------------------------------------

class SyncDescriptionBuilderFamilyTest : public ::testing::TestWithParam<Family> {};

TEST_P(SyncDescriptionBuilderFamilyTest, WorkedExampleListsAlbumPicturesThenLibraryThenAlbums)
{
    TempDir dir;
    const QString db = generate(workedExample(GetParam().generator), dir);
    // The example's premise: the album query returns the library-wide album
    // first. Without the kind index it scans in key order; with it (the
    // other tests) it returns the synced albums first.
    execOn(db, "DROP INDEX ZGENERICALBUM_ZKIND_INDEX");
    SyncDescriptionBuilder builder(device(GetParam().version, db));
    const QString path = builder.createSyncPlistContent(0);
    // createSyncPlistContent returns the path of the written description.
    ASSERT_EQ(path, descriptionPath(db));

    // Pictures come first, listed once per synced album they are in. Then comes the library-wide
    // album in key order C, A, B, placed ahead of Holiday because it came first from the query.
    // The camera-roll, stream and hidden pictures and the device-made album are absent.
    const QVariantList updates{assetItem(kA, 400000000), assetItem(kB, 400000100), assetItem(kC, 400000200),
                               libraryAlbumItem(QList<int>{kC, kA, kB}), albumItem(kHoliday, "Holiday", {kA, kB})};
    expectSameTyped(readDescription(path), described(updates), "root");
}

INSTANTIATE_TEST_SUITE_P(SyncDescriptionBuilder, SyncDescriptionBuilderFamilyTest, ::testing::ValuesIn(kFamilies),
                         [](const auto &info) { return QString(info.param.generator).remove('.').prepend("F").toStdString(); });

TEST(SyncDescriptionBuilder, CoordinatesAreFourByteInfinityAndDatesKeepSixtyFourBits)
{
    TempDir dir;
    const QString db = generate(workedExample("6"), dir);
    const QString path = SyncDescriptionBuilder(device("6.1.3", db)).createSyncPlistContent(0);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The raw bytes are searched because reading the file back would turn a 4-byte real and an
    // 8-byte real into the same value.
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.contains(QByteArray::fromHex("227f800000"))) << "4-byte real +infinity";
    EXPECT_FALSE(bytes.contains(QByteArray::fromHex("237ff0000000000000"))) << "no 8-byte infinity";
    // 400000000 + 3061152000 does not fit 31 bits: it must come back unchanged.
    const QVariantMap first = readDescription(path).value("updates").toList().value(0).toMap();
    EXPECT_EQ(first.value("modificationDate").toLongLong(), 3461152000LL);
}

TEST(SyncDescriptionBuilder, PictureInTwoSyncedAlbumsIsListedOncePerAlbum)
{
    TempDir dir;
    LibraryDescription d = workedExample("7");
    d.albums << album(kTrip, 1550, "Trip");
    // assets[1] is B.
    d.assets[1].albums << kTrip; // B is in Holiday and Trip
    const QString path = SyncDescriptionBuilder(device("7.1.2", generate(d, dir))).createSyncPlistContent(0);
    // B is listed once for each of its two albums. With the kind index in place, the synced albums
    // come before the library-wide album, whose list also names B twice (C, A, B, B).
    const QVariantList updates{assetItem(kA, 400000000), assetItem(kB, 400000100), assetItem(kB, 400000100),
                               assetItem(kC, 400000200), albumItem(kHoliday, "Holiday", {kA, kB}),
                               albumItem(kTrip, "Trip", {kB}), libraryAlbumItem(QList<int>{kC, kA, kB, kB})};
    expectSameTyped(readDescription(path), described(updates), "root");
}

// ---- Deletions ----------------------------------------------------------------

TEST(SyncDescriptionBuilder, DeletingAnAlbumWithItsPicturesDropsThemEverywhere)
{
    TempDir dir;
    const QString db = generate(workedExample("6"), dir);
    // Holiday in the second list with A and B in the third removes the album and both of its
    // pictures, leaving only C in the library.
    SyncDescriptionBuilder builder(device("6.1.3", db), {{}, {kHoliday}, {kA, kB}});
    const QVariantList updates{assetItem(kC, 400000200), libraryAlbumItem(QList<int>{kC})};
    expectSameTyped(readDescription(builder.createSyncPlistContent(0)), described(updates), "root");
}

TEST(SyncDescriptionBuilder, DeletingAPictureOfAnAlbumAndTheLibraryDropsItFromBoth)
{
    TempDir dir;
    const QString db = generate(workedExample("8.3"), dir);
    // A in the first list drops it from Holiday and from the library-wide album, while Holiday
    // stays with B.
    SyncDescriptionBuilder builder(device("8.3", db), {{kA}, {}, {}});
    const QVariantList updates{assetItem(kB, 400000100), assetItem(kC, 400000200),
                               albumItem(kHoliday, "Holiday", {kB}), libraryAlbumItem(QList<int>{kC, kB})};
    expectSameTyped(readDescription(builder.createSyncPlistContent(0)), described(updates), "root");
}

TEST(SyncDescriptionBuilder, DeletingEveryPictureOfAnAlbumLeavesItAnEmptyList)
{
    TempDir dir;
    const QString db = generate(workedExample("5"), dir);
    // With both of Holiday's pictures in the first list, the album stays with an empty assetUUIDs
    // list instead of vanishing.
    SyncDescriptionBuilder builder(device("5.1.1", db), {{kA, kB}, {}, {}});
    const QVariantList updates{assetItem(kC, 400000200), albumItem(kHoliday, "Holiday", {}),
                               libraryAlbumItem(QList<int>{kC})};
    expectSameTyped(readDescription(builder.createSyncPlistContent(0)), described(updates), "root");
}

// ---- Small libraries and the library UUID ---------------------------------------

TEST(SyncDescriptionBuilder, OnlyTheLibraryWideAlbumGivesMyPicturesWithoutMembers)
{
    TempDir dir;
    LibraryDescription d;
    d.family = "6";
    d.libraryUuid = kLibraryUuid;
    // With only the camera roll and the library-wide album, no picture is synced, so the
    // library-wide album comes out without an assetUUIDs key.
    d.albums = {album(kRoll, 1000, "Camera Roll"), album(kLibrary, 1552, "Photo Library")};
    d.assets = {picture(kRollPic, {kRoll}, "DCIM/100APPLE", 400000300)};
    const QString path = SyncDescriptionBuilder(device("6.1.3", generate(d, dir))).createSyncPlistContent(0);
    expectSameTyped(readDescription(path), described({libraryAlbumItem(std::nullopt)}), "root");
}

TEST(SyncDescriptionBuilder, LibraryWithoutSyncedAlbumsHasNoUpdates)
{
    TempDir dir;
    LibraryDescription d;
    d.family = "8.0";
    d.libraryUuid = kLibraryUuid;
    // With no library-wide album and no synced album, the description has no updates, and building
    // it logs no error.
    d.albums = {album(kRoll, 1000, "Camera Roll")};
    d.assets = {picture(kRollPic, {kRoll}, "DCIM/100APPLE", 400000300)};
    LogLines log;
    const QString path = SyncDescriptionBuilder(device("8.1.2", generate(d, dir))).createSyncPlistContent(0);
    expectSameTyped(readDescription(path), described({}), "root");
    // LogLines captures what the builder logs during its lifetime, so the check covers only this
    // build.
    EXPECT_TRUE(log.errors().isEmpty()) << log.errors().join('\n').toStdString();
}

TEST(SyncDescriptionBuilder, LibraryUuidComesFromTheDeviceFileBeforeTheDatabase)
{
    TempDir dir;
    const QString db = generate(workedExample("6"), dir);
    const QByteArray devicePlist = PropertyList::toXml(QVariantMap{{"libraryUUID", "FROM-THE-DEVICE"}});
    struct Case {
        const char *name;
        std::function<std::optional<QByteArray>()> source;
        QString expected;
    } cases[] = {
        {"device file", [&] { return std::optional(devicePlist); }, "FROM-THE-DEVICE"},
        {"no device file", [] { return std::optional<QByteArray>(); }, kLibraryUuid},
        {"no source", {}, kLibraryUuid},
        {"unreadable device file", [] { return std::optional(QByteArray()); }, QString()},
        {"device file without the key", [] { return std::optional(PropertyList::toXml(QVariantMap{{"x", 1}})); },
         QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SyncDescriptionBuilder(device("6.1.3", db, c.source)).getPhotoLibraryUUID(), c.expected);
    }
}

TEST(SyncDescriptionBuilder, NoLibraryUuidGivesLibraryKindOnly)
{
    TempDir dir;
    const QString db = generate(workedExample("6"), dir);
    const QVariantMap kindOnly{{"libraryKind", "Folder"}};
    // The description then has no items: it says so, and why.
    auto expectUndeliverable = [&](SyncDescriptionBuilder &builder, const char *reason) {
        // The dictionary still exists, but carriesLibrary says it names no library, and
        // missingLibraryReason explains why.
        const std::optional<QVariantMap> d = builder.getPlistDictionary();
        ASSERT_TRUE(d);
        EXPECT_FALSE(SyncDescriptionBuilder::carriesLibrary(*d));
        EXPECT_TRUE(builder.missingLibraryReason().contains(reason)) << builder.missingLibraryReason().toStdString();
        // The written file then holds only the library kind.
        expectSameTyped(readDescription(builder.createSyncPlistContent(0)), kindOnly, "root");
    };
    struct Case {
        const char *name;
        QByteArray file;
        const char *reason;
    } unreadable[] = {
        {"garbage", QByteArray("garbage"), "CurrentLibraryUUID.plist is not a readable property list"},
        {"not copied", QByteArray(), "CurrentLibraryUUID.plist could not be copied"},
        {"no UUID in it", PropertyList::toXml(QVariantMap{{"x", 1}}), "CurrentLibraryUUID.plist holds no library UUID"},
        {"an array", PropertyList::toXml(QVariantList{"x"}), "is not a readable property list"},
    };
    for (const Case &c : unreadable) {
        SCOPED_TRACE(c.name);
        // The database's UUID is there, but it may name another library.
        SyncDescriptionBuilder builder(device("6.1.3", db, [&] { return std::optional(c.file); }));
        expectUndeliverable(builder, c.reason);
    }
    {
        // Without a device-file source the database's UUID is used, so the description carries the
        // library and gives no reason.
        SyncDescriptionBuilder builder(device("6.1.3", db));
        const std::optional<QVariantMap> d = builder.getPlistDictionary();
        ASSERT_TRUE(d);
        EXPECT_TRUE(SyncDescriptionBuilder::carriesLibrary(*d));
        EXPECT_TRUE(builder.missingLibraryReason().isEmpty());
    }
    // The rows are damaged in stages: first a null UUID, then no metadata row at all. Both must
    // give the same reason.
    execOn(db, "UPDATE Z_METADATA SET Z_UUID = NULL");
    {
        SCOPED_TRACE("null Z_UUID");
        SyncDescriptionBuilder builder(device("6.1.3", db));
        expectUndeliverable(builder, "the database names no library");
    }
    execOn(db, "DELETE FROM Z_METADATA");
    {
        SCOPED_TRACE("no Z_METADATA row");
        SyncDescriptionBuilder builder(device("6.1.3", db));
        expectUndeliverable(builder, "the database names no library");
    }
}

// ---- A working copy that cannot be read ---------------------------------------------

TEST(SyncDescriptionBuilder, UnreadableWorkingCopyWritesNoDescription)
{
    struct Case {
        const char *name;
        std::function<void(const QString &db)> damage;
        // Only the unsupported-release case overrides the version; its database is left intact.
        const char *version = "6.1.3";
    } cases[] = {
        {"missing file", [](const QString &db) { QFile::remove(db); QFile::remove(db + "-wal"); }},
        {"corrupt file",
         [](const QString &db) {
             QFile::remove(db + "-wal");
             QFile::remove(db + "-shm");
             QFile f(db);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
             // 8192 filler bytes over the file, with its -wal and -shm companions removed so
             // SQLite cannot recover the old contents from them.
             f.write(QByteArray(8192, '\x5a'));
         }},
        {"join table missing", [](const QString &db) { execOn(db, "DROP TABLE Z_8ASSETS"); }},
        {"album table missing", [](const QString &db) { execOn(db, "DROP TABLE ZGENERICALBUM"); }},
        {"asset table missing", [](const QString &db) { execOn(db, "DROP TABLE ZGENERICASSET"); }},
        {"metadata table missing", [](const QString &db) { execOn(db, "DROP TABLE Z_METADATA"); }},
        {"album table is a view that never ends",
         [](const QString &db) {
             QString error;
             ASSERT_TRUE(makeHostile(db, hostileSchemas().at(0), &error)) << error.toStdString();
         }},
        {"album titles computed to 20 MB each",
         [](const QString &db) {
             QString error;
             ASSERT_TRUE(makeHostile(db, hostileSchemas().at(2), &error)) << error.toStdString();
         }},
        {"unsupported release", [](const QString &) {}, "4.3.5"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const QString db = generate(workedExample("6"), dir);
        c.damage(db);
        // An earlier description must not survive to be sent instead.
        QFile stale(descriptionPath(db));
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("stale");
        stale.close();

        LogLines log;
        SyncDescriptionBuilder builder(device(c.version, db));
        EXPECT_FALSE(builder.getPlistDictionary().has_value());
        EXPECT_TRUE(builder.createSyncPlistContent(0).isNull());
        EXPECT_FALSE(QFileInfo::exists(descriptionPath(db)));
        EXPECT_FALSE(builder.lastError().isEmpty());
        EXPECT_FALSE(log.errors().isEmpty());
        // Every failure also logs this line, whatever its cause.
        EXPECT_TRUE(log.contains("plist file is nil"));
    }
}

TEST(SyncDescriptionBuilder, MissingWorkingCopyIsNotCreatedAndAllocatesNothing)
{
    TempDir dir;
    const QString db = dir.file("Photos.sqlite");
    // The working copy does not exist and the builder is never asked to create it.
    SyncDescriptionBuilder builder(device("6.1.3", db));
    // With no database there is no allocator, and every method that draws on one gives an empty or
    // null result.
    EXPECT_EQ(builder.allocator(), nullptr);
    EXPECT_TRUE(builder.getMaxAlbumUUID().isNull());
    EXPECT_TRUE(builder.createNullAlbumInfo("New").isEmpty());
    EXPECT_TRUE(builder.getMaxZ_PKUUID().isNull());
    EXPECT_FALSE(QFileInfo::exists(db));
}

// ---- Which pictures are synced ------------------------------------------------------

// The device keeps exactly the pictures a description lists, and counts as
// synced every member of the library-wide album: one whose row holds an odd
// thumbnail index or saved-asset type, or that also has a row in the Camera
// Roll or the Photo Stream, is listed all the same (left out, the device
// would delete it). A picture in no synced album is not the library's.
TEST_P(SyncDescriptionBuilderFamilyTest, EveryMemberOfTheLibraryIsListedWhateverElseItsRowHolds)
{
    // These extra pictures all belong to the library-wide album but carry unusual row values: a
    // NULL thumbnail index, savedAssetType 0, or a second album row in the camera roll or the
    // stream.
    constexpr int kNullIndex = 21, kUnsaved = 22, kAlsoInRoll = 23, kAlsoInStream = 24;
    TempDir dir;
    LibraryDescription d = workedExample(GetParam().generator);
    // assets[2] is C, whose thumbnail index becomes -1.
    d.assets[2].thumbnailIndex = -1; // C
    d.assets << picture(kNullIndex, {kLibrary}, kSyncDir, 400000600)
             << picture(kUnsaved, {kLibrary}, kSyncDir, 400000700)
             << picture(kAlsoInRoll, {kLibrary, kRoll}, kSyncDir, 400000800)
             << picture(kAlsoInStream, {kLibrary, kStream}, kSyncDir, 400000900);
    // After the four appends, size()-3 is kUnsaved.
    d.assets[d.assets.size() - 3].savedAssetType = 0;
    const QString db = generate(d, dir);
    // LibraryDescription cannot express a NULL thumbnail index, so the row is changed with SQL.
    execOn(db, QStringLiteral("UPDATE ZGENERICASSET SET ZTHUMBNAILINDEX = NULL WHERE Z_PK = %1").arg(kNullIndex));

    const QVariantMap description = readDescription(SyncDescriptionBuilder(device(GetParam().version, db)).createSyncPlistContent(0));
    QSet<QString> assets, library;
    // Asset items and the members of the subclass-5 album are collected separately; both sets must
    // equal the library's seven pictures.
    for (const QVariant &v : description.value("updates").toList()) {
        const QVariantMap item = v.toMap();
        if (item.value("itemType") == "Asset")
            assets.insert(item.value("uuid").toString());
        else if (item.value("subclass").toInt() == 5)
            for (const QVariant &u : item.value("assetUUIDs").toList())
                library.insert(u.toString());
    }
    QSet<QString> expected;
    for (int key : {kA, kB, kC, kNullIndex, kUnsaved, kAlsoInRoll, kAlsoInStream})
        expected.insert(uuidText(pictureUuid(key)));
    EXPECT_EQ(assets, expected);
    EXPECT_EQ(library, expected);
}

// ---- Records to items ----------------------------------------------------------------

TEST(SyncDescriptionBuilder, PhotoUuidsSkipRecordsWithoutOne)
{
    auto rec = [](const QString &uuid) {
        auto r = std::make_shared<SyncItemInfo>();
        r->setPhotoUUID(uuid);
        return r;
    };
    // UUIDs are flattened across groups in order, keeping duplicates ("A" twice) and skipping
    // records whose UUID is empty.
    const QList<SyncDescriptionBuilder::RecordList> groups{{rec("A"), rec(QString())}, {}, {rec("B"), rec("A")}};
    EXPECT_EQ(SyncDescriptionBuilder::getPhotoUUID(groups), QStringList({"A", "B", "A"}));
    // A list holding only a record without a UUID yields an empty dictionary.
    EXPECT_TRUE(SyncDescriptionBuilder::createPhotoPlistDict({rec(QString())}).isEmpty());
}

// ---- UUID allocation -------------------------------------------------------------------

TEST(SyncDescriptionBuilderUuid, IncrementCarriesThroughTheWholeValue)
{
    struct Case {
        const char *from;      // hexadecimal bytes
        const char *expected;  // text of the next value
    } cases[] = {
        {"5a3e9c1d0000000000000000000000ff", "5A3E9C1D-0000-0000-0000-000000000100"},
        {"5a3e9c1d000000000000000000ffffff", "5A3E9C1D-0000-0000-0000-000001000000"},
        {"5a3e9c1d00000000ffffffffffffffff", "5A3E9C1D-0000-0001-0000-000000000000"},
        {"00000066", "00000000-0000-0000-0000-000000000067"},
        {"ab", "00000000-0000-0000-0000-0000000000AC"},
        {"ffffffffffffffffffffffffffffffff", "00000000-0000-0000-0000-000000000000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.from);
        const QByteArray bytes = QByteArray::fromHex(c.from);
        EXPECT_EQ(SyncDescriptionBuilder::getMaxUUIDAdd1(bytes), QString::fromLatin1(c.expected));
        EXPECT_EQ(UuidAllocator(bytes).next(), QString::fromLatin1(c.expected));
    }
}

TEST(SyncDescriptionBuilderUuid, AllocatorCountsOnAndStepsOverUsedValues)
{
    const QByteArray start = QByteArray::fromHex("000000000000000000000000000000fe");
    // Counting starts above the given value, and every value in the used list is stepped over.
    UuidAllocator a(start, {QByteArray::fromHex("00000000000000000000000000000100")});
    // The counter continues from fe to ff, then skips the used 0100 and gives 0101.
    EXPECT_EQ(a.next(), "00000000-0000-0000-0000-0000000000FF");
    EXPECT_EQ(a.next(), "00000000-0000-0000-0000-000000000101");
    // fromText accepts lower-case hyphenated text; text with too few groups gives a null array.
    EXPECT_EQ(UuidAllocator::fromText("5a3e9c1d-0000-0000-0000-0000000000ff"),
              QByteArray::fromHex("5a3e9c1d0000000000000000000000ff"));
    EXPECT_TRUE(UuidAllocator::fromText("5A3E9C1D-0000").isNull());
}

TEST(SyncDescriptionBuilderUuid, DeviceWithoutSyncedPicturesStartsAt67)
{
    for (const Family &f : kFamilies) {
        SCOPED_TRACE(f.generator);
        TempDir dir;
        LibraryDescription d;
        d.family = f.generator;
        d.albums = {album(kRoll, 1000, "Camera Roll"), album(kLibrary, 1552, "Photo Library")};
        d.assets = {picture(kRollPic, {kRoll}, "DCIM/100APPLE", 400000300)};
        SyncDescriptionBuilder builder(device(f.version, generate(d, dir)));
        // With no synced pictures, the largest synced UUID is 00000066 in every family, so the
        // first value handed out is ...0067.
        EXPECT_EQ(builder.getMaxZ_PKUUID(), QByteArray::fromHex("00000066"));
        const QVariantMap album = builder.createNullAlbumInfo("Summer");
        const QVariantMap expected{{"albumName", "Summer"},
                                   {"itemType", "Album"},
                                   {"subclass", qint64(1)},
                                   {"uuid", "00000000-0000-0000-0000-000000000067"}};
        EXPECT_EQ(album, expected);
        // The next picture of the same description takes the next value.
        EXPECT_EQ(builder.allocator()->next(), "00000000-0000-0000-0000-000000000068");
    }
}

TEST(SyncDescriptionBuilderUuid, NewAlbumAndPictureUuidsDifferFromEachOtherAndTheDatabase)
{
    for (const Family &f : kFamilies) {
        SCOPED_TRACE(f.generator);
        TempDir dir;
        LibraryDescription d = workedExample(f.generator);
        // The values just above the largest synced UUID are taken already: by
        // a camera-roll picture and by an album.
        const QByteArray largest = pictureUuid(kHidden);
        // assets[3] is the camera-roll picture and albums[4] is the device-made album. Each takes
        // one of the two values just above the largest synced UUID.
        d.assets[3].uuid = UuidAllocator::increment(largest);
        d.albums[4].uuid = UuidAllocator::increment(d.assets[3].uuid);
        SyncDescriptionBuilder builder(device(f.version, generate(d, dir)));
        // The largest value considers only synced pictures, so the two taken values above it are
        // not counted.
        EXPECT_EQ(builder.getMaxZ_PKUUID(), largest);

        QSet<QString> existing;
        for (const FixtureAsset &a : d.assets)
            existing << uuidText(a.uuid);
        for (const FixtureAlbum &a : d.albums)
            existing << uuidText(a.uuid);

        const std::shared_ptr<UuidAllocator> allocator = builder.allocator();
        ASSERT_NE(allocator, nullptr);
        QSet<QString> allocated;
        for (int i = 0; i < 3; ++i)
            allocated << allocator->next();
        const QString albumUuid = builder.createNullAlbumInfo("New album").value("uuid").toString();
        allocated << albumUuid;
        // Three picture UUIDs and one album UUID, all distinct and none already in the database.
        EXPECT_EQ(allocated.size(), 4);
        EXPECT_FALSE(allocated.intersects(existing));
        // The counter starts above the largest synced UUID and steps over the
        // two taken values.
        EXPECT_TRUE(allocated.contains(uuidText(UuidAllocator::increment(d.albums[4].uuid))));
    }
}

TEST(SyncDescriptionBuilderUuid, BuildersCanShareOneCounter)
{
    TempDir dir;
    const QString db = generate(workedExample("8.0"), dir);
    SyncDescriptionBuilder first(device("8.1.2", db));
    const QString picture = first.allocator()->next();
    SyncDescriptionBuilder second(device("8.1.2", db));
    // Sharing the allocator makes the second builder continue from the value the first just gave
    // out.
    second.setAllocator(first.allocator());
    const QString albumUuid = second.getMaxAlbumUUID();
    EXPECT_NE(albumUuid, picture);
    // The album UUID is the picture's UUID plus one.
    EXPECT_EQ(albumUuid, uuidText(UuidAllocator::increment(UuidAllocator::fromText(picture))));
}

} // namespace
