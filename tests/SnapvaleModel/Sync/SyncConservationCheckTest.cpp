// The check every description passes before delivery: compared with the
// library it was built from (read with the check's own statements), it may
// differ only by what the edit asked. A picture or album left out, another
// title or membership, or an item the library does not hold is refused; the
// intended edit of each kind is accepted.

#include "LibraryDescription.h"
#include "SyncDescriptionBuilder.h"
#include "DescriptionEdit.h"
#include "PhotoLibraryGenerator.h"
#include "SqliteDatabase.h"
#include "SyncConservationCheck.h"
#include "SyncedLibrary.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Intent = SyncConservationCheck::Intent;

// Camera Roll 1-2, the library 3-8 (3 also in "Album 1", 6 in "Album 3"),
// Photo Stream 9; "Album 2" is made on the device. Picture 8 is a member of
// the library whose row holds what once hid it from the builder: a negative
// thumbnail index and a saved-asset type of 0.
constexpr int kRollPicture = 1, kAlbum1Picture = 3, kLibraryPicture = 4, kOddPicture = 8;
// Album keys in the generated library; kDeviceAlbum is the "Album 2" made on the device.
constexpr int kAlbum1 = 10, kDeviceAlbum = 11, kAlbum3 = 12;

// Holds a generated library in a temp dir and its SyncedLibrary reading `before`. honest() gives
// the builder's description for a requested deletion, which each case then alters or leaves as it
// is.
class ConservationCheck : public ::testing::Test {
protected:
    // kOddPicture's row gets a thumbnail index of -1 and a saved-asset type of 0 before the
    // library is written. The final assertion ensures SyncedLibrary::read still counts it as a
    // synced picture, which the "left out" case depends on.
    void SetUp() override
    {
        LibraryDescription d = LibraryDescription::generated("6", 2, 6, 1, 3, 7);
        for (FixtureAsset &a : d.assets)
            if (a.key == kOddPicture) {
                a.thumbnailIndex = -1;
                a.savedAssetType = 0;
            }
        QString error;
        ASSERT_TRUE(PhotoLibraryGenerator::write(d, db(), &error)) << error.toStdString();
        const auto library = SyncedLibrary::read(db(), "6.1.3", &error);
        ASSERT_TRUE(library) << error.toStdString();
        before = *library;
        ASSERT_TRUE(before.pictures.contains(uuid(kOddPicture)));
    }
    QString db() const { return dir.file("Photos.sqlite"); }
    SyncDescriptionBuilder::Device device() const { return {"6.1.3", db(), {}}; }
    // The lookup uses the keys as read into `before`. An unknown key gives an empty QString.
    QString uuid(int key) const { return before.uuidOfKey.value(key); }
    QString albumUuid(int key) const { return before.everyAlbum.value(key).uuid; }
    // Runs the builder with the given picture, album and album-picture deletions. If
    // getPlistDictionary yields nothing, an empty map is returned and the check judges that.
    QVariantMap honest(const QList<int> &deletePictures = {}, const QList<int> &deleteAlbums = {},
                       const QList<int> &deleteAlbumPictures = {}) const
    {
        SyncDescriptionBuilder builder(device(), {deletePictures, deleteAlbums, deleteAlbumPictures});
        return builder.getPlistDictionary().value_or(QVariantMap());
    }

    TempDir dir;
    SyncedLibrary before;
};

// The items of `d` changed by `change`, one at a time.
QVariantMap edited(QVariantMap d, const std::function<void(QVariantList &)> &change)
{
    // `d` is taken by value, so the honest description passed in stays as it was. The altered list
    // is written back under "updates".
    QVariantList updates = d.value("updates").toList();
    change(updates);
    d.insert("updates", updates);
    return d;
}

// Every item with `uuid` dropped, and `uuid` taken out of every album.
void dropEverywhere(QVariantList &updates, const QString &uuid)
{
    // Items are dropped when their uuid matches ignoring case. assetUUIDs is rewritten only when
    // something was removed, so items without a list do not gain an empty one.
    QVariantList kept;
    for (QVariant v : updates) {
        QVariantMap item = v.toMap();
        if (item.value("uuid").toString().compare(uuid, Qt::CaseInsensitive) == 0)
            continue;
        QStringList members = item.value("assetUUIDs").toStringList();
        if (members.removeAll(uuid) > 0)
            item.insert("assetUUIDs", members);
        kept << item;
    }
    updates = kept;
}

void changeAlbum(QVariantList &updates, const QString &uuid, const std::function<void(QVariantMap &)> &change)
{
    // Iterates by reference so that `v = item` stores the change. Only Album items match, so an
    // asset sharing the UUID is left alone, and every matching album is changed, not just the
    // first.
    for (QVariant &v : updates) {
        QVariantMap item = v.toMap();
        if (item.value("itemType") == "Album" && item.value("uuid").toString().compare(uuid, Qt::CaseInsensitive) == 0) {
            change(item);
            v = item;
        }
    }
}

// Fills a default Intent through a lambda, so each case can state its intent inline.
Intent with(const std::function<void(Intent &)> &fill)
{
    Intent i;
    fill(i);
    return i;
}

// A bare Asset item with a fixed modificationDate, used to slip in items the library does not
// hold.
QVariantMap assetItem(const QString &uuid)
{
    return {{"itemType", "Asset"}, {"uuid", uuid}, {"modificationDate", qint64(3461152000LL)}};
}

TEST_F(ConservationCheck, RefusesEveryChangeNotAskedForAndAcceptsEachIntendedEdit)
{
    const QString newAlbumUuid = "5A3E9C1D-0000-0000-0000-00000000FFF1";
    const QString newPicture = "5A3E9C1D-0000-0000-0000-00000000FFF2";
    struct Case {
        const char *what;
        Intent intent;
        std::function<QVariantMap()> describe;
        bool accepted;
    };
    // Each case pairs an Intent with a description. Refused cases change the honest description
    // without the intent naming the change; accepted cases make exactly the change the intent
    // names.
    const QList<Case> cases{
        // ---- Refused ----
        {"a synced picture left out", {},
         [&] { return edited(honest(), [&](QVariantList &u) { dropEverywhere(u, uuid(kOddPicture)); }); }, false},
        {"a synced album left out", {},
         [&] { return edited(honest(), [&](QVariantList &u) { dropEverywhere(u, albumUuid(kAlbum3)); }); }, false},
        {"a title changed", {},
         [&] {
             return edited(honest(), [&](QVariantList &u) {
                 // Only Album 1's title changes, and the intent asks for no rename.
                 changeAlbum(u, albumUuid(kAlbum1), [](QVariantMap &a) { a.insert("albumName", "Other"); });
             });
         },
         false},
        {"a picture taken out of an album", {},
         [&] {
             return edited(honest(), [&](QVariantList &u) {
                 // Emptying Album 1's list takes kAlbum1Picture out of it while the picture stays
                 // in the library.
                 changeAlbum(u, albumUuid(kAlbum1), [](QVariantMap &a) { a.insert("assetUUIDs", QStringList()); });
             });
         },
         false},
        {"a picture put into an album", {},
         [&] {
             return edited(honest(), [&](QVariantList &u) {
                 changeAlbum(u, albumUuid(kAlbum3), [&](QVariantMap &a) {
                     // kLibraryPicture is appended to Album 3, but the intent has no addedMembers.
                     a.insert("assetUUIDs", a.value("assetUUIDs").toStringList() << uuid(kLibraryPicture));
                 });
             });
         },
         false},
        {"an extra picture (from the Camera Roll)", {},
         [&] { return edited(honest(), [&](QVariantList &u) { u.prepend(assetItem(uuid(kRollPicture))); }); }, false},
        {"an extra album", {},
         [&] {
             return edited(honest(), [&](QVariantList &u) {
                 // A fresh UUID the library does not hold, as a memberless synced album.
                 u << QVariantMap{{"itemType", "Album"}, {"uuid", newAlbumUuid}, {"albumName", "Extra"}, {"subclass", 1}};
             });
         },
         false},
        {"a device-made album listed", {},
         [&] {
             return edited(honest(), [&](QVariantList &u) {
                 // The device-made album's real UUID and title are listed as a synced album
                 // (subclass 1).
                 u << QVariantMap{{"itemType", "Album"}, {"uuid", albumUuid(kDeviceAlbum)}, {"albumName", "Album 2"},
                                  {"subclass", 1}};
             });
         },
         false},
        {"a deletion beyond the one asked", with([](Intent &i) { i.deletedPictures = {kLibraryPicture}; }),
         [&] { return honest({kLibraryPicture, kOddPicture}); }, false},
        {"another album renamed than the one asked",
         with([&](Intent &i) { i.renamedAlbums = {{albumUuid(kAlbum1), "Renamed"}}; }),
         [&] {
             QVariantMap d = honest();
             // The intent names Album 1, but Album 3 is the one renamed. The result of the call is
             // ignored; only the description is judged.
             DescriptionEdit::renameAlbum(d, albumUuid(kAlbum3), "Renamed", nullptr);
             return d;
         },
         false},
        {"a picture with a malformed UUID", {},
         [&] { return edited(honest(), [&](QVariantList &u) { u << assetItem("../../etc"); }); }, false},
        // ---- Accepted ----
        {"nothing asked, nothing changed", {}, [&] { return honest(); }, true},
        {"a picture deleted", with([](Intent &i) { i.deletedPictures = {kAlbum1Picture}; }), [&] { return honest({kAlbum1Picture}); },
         true},
        {"an album deleted with its pictures",
         with([](Intent &i) {
             // The same album and picture deletions are declared in the intent and passed to the
             // builder, so the description differs from the library by exactly what was asked.
             i.deletedAlbums = {kAlbum1};
             i.deletedAlbumPictures = {kAlbum1Picture};
         }),
         [&] {
             return honest({}, {kAlbum1}, {kAlbum1Picture});
         },
         true},
        {"an album renamed", with([&](Intent &i) { i.renamedAlbums = {{albumUuid(kAlbum3), "Renamed"}}; }),
         [&] {
             QVariantMap d = honest();
             // The rename must succeed for the case to test anything. describe() runs inside the
             // loop's SCOPED_TRACE, so a failure here is reported under the case's name.
             EXPECT_TRUE(DescriptionEdit::renameAlbum(d, albumUuid(kAlbum3), "Renamed", nullptr));
             return d;
         },
         true},
        {"a picture added to an album", with([&](Intent &i) { i.addedMembers = {{albumUuid(kAlbum3), {uuid(kOddPicture)}}}; }),
         [&] {
             QVariantMap d = honest();
             // kOddPicture, the row with the odd thumbnail fields, is added to Album 3, matching
             // the addedMembers of the intent.
             EXPECT_TRUE(DescriptionEdit::addToAlbums(d, {albumUuid(kAlbum3)}, {uuid(kOddPicture)}, nullptr));
             return d;
         },
         true},
        {"a picture imported into a new album",
         with([&](Intent &i) {
             // An import into a new album is declared in three parts: the new picture, the new
             // album with its title, and the membership that links them.
             i.addedMembers = {{newAlbumUuid, {newPicture}}};
             i.newPictures = {newPicture};
             i.newAlbums = {{newAlbumUuid, "Trip"}};
         }),
         [&] {
             QVariantMap d = honest();
             auto record = std::make_shared<SyncItemInfo>();
             record->setPhotoUUID(newPicture);
             const QVariantMap album{{"itemType", "Album"}, {"uuid", newAlbumUuid}, {"albumName", "Trip"}, {"subclass", 1}};
             // An empty target together with an album item makes addImportedPictures create that
             // album.
             EXPECT_TRUE(DescriptionEdit::addImportedPictures(d, {record}, QString(), album, nullptr));
             return d;
         },
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // An empty reason means accepted; otherwise the reason is printed when the expectation
        // fails.
        const QString why = SyncConservationCheck::check(before, c.intent, c.describe());
        EXPECT_EQ(why.isEmpty(), c.accepted) << why.toStdString();
    }
}

// Two synced albums that share a UUID would become one on the device: the
// builder describes the second under a new UUID, which the check accepts as
// the same album; both under the shared UUID is refused.
TEST_F(ConservationCheck, AlbumsSharingAUuidMustBeKeptApart)
{
    {
        // Scoped so that the writing connection closes before the library is read again. The
        // statement gives Album 3 the UUID of Album 1.
        SqliteDatabase w(db(), SqliteDatabase::Mode::ReadWriteCreate);
        ASSERT_TRUE(w.exec(QStringLiteral("UPDATE ZGENERICALBUM SET ZUUID = (SELECT ZUUID FROM ZGENERICALBUM WHERE "
                                          "Z_PK = %1) WHERE Z_PK = %2").arg(kAlbum1).arg(kAlbum3)));
    }
    QString error;
    // Read after the change, so in `shared` both albums carry one UUID.
    const auto shared = SyncedLibrary::read(db(), "6.1.3", &error);
    ASSERT_TRUE(shared) << error.toStdString();
    SyncDescriptionBuilder builder(device());
    const QVariantMap separated = builder.getPlistDictionary().value_or(QVariantMap());
    // The builder must reissue a UUID for exactly one album, Album 3, keyed by its album key.
    ASSERT_EQ(builder.reissuedAlbumUuids().keys(), QList<int>{kAlbum3});
    // The separated description passes the check: the reissued UUID is accepted as the same album.
    const QString why = SyncConservationCheck::check(*shared, {}, separated);
    EXPECT_TRUE(why.isEmpty()) << why.toStdString();

    const QString fresh = builder.reissuedAlbumUuids().value(kAlbum3);
    // Setting the reissued album back to the shared UUID puts both albums under one UUID, and the
    // check must refuse that.
    const QVariantMap merged = edited(separated, [&](QVariantList &u) {
        changeAlbum(u, fresh, [&](QVariantMap &a) { a.insert("uuid", shared->everyAlbum.value(kAlbum1).uuid); });
    });
    EXPECT_FALSE(SyncConservationCheck::check(*shared, {}, merged).isEmpty());
    // Renaming one of them cannot say which: the library refuses it.
    EXPECT_FALSE(shared->whyNotSyncedAlbum(shared->everyAlbum.value(kAlbum1).uuid).isEmpty());
}

} // namespace
