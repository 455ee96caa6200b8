// The description changes of the library edits: each picture is listed once
// per album, a new album lists exactly its pictures, and a change whose
// target is missing leaves the description as it was.

#include "SyncDescriptionBuilder.h"
#include "DescriptionEdit.h"

#include <gtest/gtest.h>

namespace {

const QString kA = "00000000-0000-0000-0000-0000000000A1"; // synced album with pictures
const QString kE = "00000000-0000-0000-0000-0000000000E1"; // synced album without "assetUUIDs"
const QString kP1 = "00000000-0000-0000-0000-000000000101";
const QString kP2 = "00000000-0000-0000-0000-000000000102";

// Builds an album item as subclass 1. The assetUUIDs key is added only when `assets` is valid, so
// leaving it out gives an album with no list at all, which is how kE is made.
QVariantMap album(const QString &uuid, const QString &name, const QVariant &assets = QVariant())
{
    QVariantMap m{{"itemType", "Album"}, {"uuid", uuid}, {"albumName", name}, {"subclass", 1}};
    if (assets.isValid())
        m.insert("assetUUIDs", assets);
    return m;
}

// Builds the same description on every call: the updates hold album kA, album kE, the library
// album (its subclass changed to 5) listing kP1 and kP2, and then one Asset item per picture.
// Tests compare an edited map against a fresh call to detect any change.
QVariantMap description()
{
    QVariantMap library = album(SyncDescriptionBuilder::kLibraryAlbumUUID, SyncDescriptionBuilder::kLibraryAlbumName,
                                QStringList{kP1, kP2});
    library.insert("subclass", 5);
    return {{"libraryUUID", "LIB"},
            {"updates", QVariantList{album(kA, "Family", QStringList{kP1}), album(kE, "Empty"), library,
                                     QVariantMap{{"itemType", "Asset"}, {"uuid", kP1}},
                                     QVariantMap{{"itemType", "Asset"}, {"uuid", kP2}}}}};
}

// A negative index from findItem returns the single entry "<missing>", so a lost album shows up in
// a comparison instead of passing as an empty list. An album with no assetUUIDs key gives an empty
// list.
QStringList assetsOf(const QVariantMap &d, const QString &uuid)
{
    const int i = DescriptionEdit::findItem(d, uuid, DescriptionEdit::kAlbum);
    return i < 0 ? QStringList{"<missing>"} : d.value("updates").toList().at(i).toMap().value("assetUUIDs").toStringList();
}

// A picture record that carries only its UUID and a photo name made from it.
std::shared_ptr<SyncItemInfo> picture(const QString &uuid)
{
    auto r = std::make_shared<SyncItemInfo>();
    r->setPhotoUUID(uuid);
    r->setPhotoName("/pictures/" + uuid + ".jpg");
    return r;
}

TEST(DescriptionEdit, AddToAlbumListsOnlyPicturesTheAlbumDoesNotHold)
{
    struct Case {
        const char *what;
        QString album;
        QStringList pictures;
        QStringList expected;
        int added;
    };
    // "the same picture twice": kP2 is added to kA only once, so kA becomes {kP1, kP2} and added
    // is 1. For kE, which has no list, the pictures keep the order given and added is 2.
    for (const Case &c : {Case{"one held, one new", kA, {kP1, kP2}, {kP1, kP2}, 1},
                          Case{"the same picture twice", kA, {kP2, kP2}, {kP1, kP2}, 1},
                          Case{"only held pictures", kA, {kP1}, {kP1}, 0},
                          Case{"album without a list", kE, {kP2, kP1}, {kP2, kP1}, 2}}) {
        SCOPED_TRACE(c.what);
        QVariantMap d = description();
        QString why;
        // Starting at -1 means an output count that is never written fails the comparison.
        int added = -1;
        ASSERT_TRUE(DescriptionEdit::addToAlbums(d, {c.album}, c.pictures, &why, &added)) << why.toStdString();
        EXPECT_EQ(assetsOf(d, c.album), c.expected);
        EXPECT_EQ(added, c.added);
        // The library album keeps {kP1, kP2} in every case: adding pictures to an album does not
        // touch the library album's list.
        EXPECT_EQ(assetsOf(d, SyncDescriptionBuilder::kLibraryAlbumUUID), (QStringList{kP1, kP2}));
    }
}

TEST(DescriptionEdit, ANewAlbumListsEachImportedPictureOnceAfterThePictures)
{
    QVariantMap d = description();
    const QStringList fresh{"00000000-0000-0000-0000-000000000201", "00000000-0000-0000-0000-000000000202",
                            "00000000-0000-0000-0000-000000000203"};
    QString why;
    // With an empty target and an album item, the new album is appended as the last update and
    // lists the three pictures in order. The same pictures are appended to the library album after
    // kP1 and kP2, and kA is left unchanged.
    ASSERT_TRUE(DescriptionEdit::addImportedPictures(
        d, {picture(fresh[0]), picture(fresh[1]), picture(fresh[2])}, QString(),
        album("00000000-0000-0000-0000-000000000204", "Trip"), &why));
    const QVariantList updates = d.value("updates").toList();
    EXPECT_EQ(updates.last().toMap().value("albumName"), "Trip");
    EXPECT_EQ(updates.last().toMap().value("assetUUIDs").toStringList(), fresh);
    EXPECT_EQ(assetsOf(d, SyncDescriptionBuilder::kLibraryAlbumUUID), (QStringList{kP1, kP2} + fresh));
    EXPECT_EQ(assetsOf(d, kA), QStringList{kP1});
}

TEST(DescriptionEdit, AnExistingAlbumGainsTheImportedPicturesAtItsEnd)
{
    // Both kinds of existing album gain the imported pictures at the end: kA becomes {kP1, …301,
    // …302}, and kE, which had no list, becomes {…301, …302}.
    for (const QString &target : {kA, kE}) {
        QVariantMap d = description();
        const QStringList before = assetsOf(d, target);
        QString why;
        ASSERT_TRUE(DescriptionEdit::addImportedPictures(
            d, {picture("00000000-0000-0000-0000-000000000301"), picture("00000000-0000-0000-0000-000000000302")},
            target, {}, &why));
        const QStringList fresh{"00000000-0000-0000-0000-000000000301", "00000000-0000-0000-0000-000000000302"};
        EXPECT_EQ(assetsOf(d, target), before + fresh);
        // No second item for the album.
        int items = 0;
        for (const QVariant &u : d.value("updates").toList())
            items += u.toMap().value("uuid") == target;
        EXPECT_EQ(items, 1);
    }
}

TEST(DescriptionEdit, AMissingTargetLeavesTheDescriptionUnchanged)
{
    const QString missing = "00000000-0000-0000-0000-0000DEADBEEF";
    QString why;
    QVariantMap d = description();
    // Five calls must each fail: renaming an unknown album, renaming the library album, adding to
    // an unknown album, adding an unknown picture, and importing into an unknown target.
    EXPECT_FALSE(DescriptionEdit::renameAlbum(d, missing, "X", &why));
    EXPECT_FALSE(DescriptionEdit::renameAlbum(d, SyncDescriptionBuilder::kLibraryAlbumUUID, "X", &why));
    EXPECT_FALSE(DescriptionEdit::addToAlbums(d, {missing}, {kP1}, &why));
    EXPECT_FALSE(DescriptionEdit::addToAlbums(d, {kA}, {missing}, &why));
    EXPECT_FALSE(DescriptionEdit::addImportedPictures(d, {picture(kP2)}, missing, {}, &why));
    EXPECT_FALSE(why.isEmpty());
    // After all these failures, d must equal a fresh description, so no failed edit may leave a
    // partial change.
    EXPECT_EQ(d, description());
    // A valid rename still succeeds on the same map afterwards. kA is the first update item, hence
    // index 0.
    ASSERT_TRUE(DescriptionEdit::renameAlbum(d, kA, "Holidays", &why));
    EXPECT_EQ(d.value("updates").toList().at(0).toMap().value("albumName"), "Holidays");
}

} // namespace
