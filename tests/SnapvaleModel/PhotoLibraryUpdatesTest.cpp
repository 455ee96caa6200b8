// The model updates of the photo data service after edits, on a loaded
// simulated device of release 6 (UUIDs as bytes) and 8.3 (UUIDs as text).

#include "DeviceGenerator.h"
#include "LogLines.h"
#include "UuidText.h"
#include "PhotoLibrary.h"
#include "PhotoLibraryGenerator.h"
#include "SimulatedDeviceSession.h"
#include "TempDir.h"

#include <QFileInfo>

#include <gtest/gtest.h>


namespace {

QString uuidText(const QByteArray &bytes) { return UuidText::fromHex(UuidText::hexOf(bytes)); }

// An album's UUID text as the transfer procedures pass it: release 8 keeps
// the text itself, the others the bytes.
QString albumUuid(const PhotoRecord &album)
{
    return album.albumUUIDString.isEmpty() ? uuidText(album.albumUUID) : album.albumUUIDString;
}

class ModelUpdates : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override
    {
        options.family = GetParam();
        options.cameraRoll = 10;
        options.library = 9;
        options.stream = 3;
        options.albums = 4; // two synced (1550), two made on the device (2)
        library = DeviceGenerator::describe(options);
        ASSERT_TRUE(DeviceGenerator::write(options, library, dir.file("device")));
        session = std::make_unique<SimulatedDeviceSession>(dir.file("device"));
        ASSERT_TRUE(session->record);
        service = std::make_unique<PhotoLibrary>(session->record);
        ASSERT_TRUE(service->getAllPhotos());
        log = std::make_unique<LogLines>(); // the lines of the updates only
    }
    void TearDown() override
    {
        log.reset();
        service.reset();
        session.reset();
    }
    bool logged(const QString &line) { return log->contains(line); }
    // Rewrites the device database as a sync would have left it.
    void rewriteDevice() { ASSERT_TRUE(PhotoLibraryGenerator::write(library, dir.file("device") + "/Media/PhotoData/Photos.sqlite")); }
    // A new synced picture in the description, optionally in an album.
    FixtureAsset &addLibraryPicture(int key, QList<int> albums = {})
    {
        FixtureAsset a = library.assets.first();
        for (const FixtureAsset &b : library.assets)
            if (b.directory == "PhotoData/Sync/100SYNCD")
                a = b;
        a.key = key;
        a.uuid = LibraryDescription::uuidBytes(quint64(key));
        a.fileName = QString("IMG_%1.JPG").arg(key);
        a.title = QString("IMG_%1").arg(key);
        a.modified = 900000000; // newer than everything else
        a.albums = QList<int>{LibraryDescription::kPhotoLibraryKey} + albums;
        library.assets.append(a);
        return library.assets.last();
    }
    PhotoRecordPtr album(int index) const
    {
        // Albums with photos, in query order.
        QList<PhotoRecordPtr> full;
        for (const PhotoRecordPtr &a : *service->myAlbums())
            if (service->myAlbumsPhotos()->value(a->albumZpk) && !service->myAlbumsPhotos()->value(a->albumZpk)->isEmpty())
                full << a;
        return full.value(index);
    }
    PhotoRecordPtr syncedAlbum() const
    {
        for (const PhotoRecordPtr &a : *service->myAlbums())
            if (a->albumKind == 1550 && a->photoCounts > 0)
                return a;
        return nullptr;
    }
    int total() const
    {
        return int(service->cameraRollPhotos()->size() + service->photoLibPhotos()->size() +
                   service->photoStrPhotos()->size());
    }

    TempDir dir;
    DeviceOptions options;
    LibraryDescription library;
    std::unique_ptr<SimulatedDeviceSession> session;
    std::unique_ptr<PhotoLibrary> service;
    std::unique_ptr<LogLines> log;
};

TEST_P(ModelUpdates, NewAlbumPlaceholdersRenameAndAddToAlbum)
{
    const qsizetype albums = service->myAlbums()->size();
    service->newAlbumChangePhotoData("Trip");
    service->newAlbumChangePhotoData("Party");
    EXPECT_EQ(service->myAlbums()->size(), albums + 2);
    EXPECT_EQ(service->myAlbums()->at(albums)->albumZpk, -102);
    EXPECT_EQ(service->myAlbums()->at(albums + 1)->albumTitle, "Party");
    EXPECT_EQ(service->myAlbums()->at(albums + 1)->albumKind, 1550);
    ASSERT_TRUE(service->myAlbumsPhotos()->value(-102));
    EXPECT_TRUE(service->myAlbumsPhotos()->value(-102)->isEmpty());
    EXPECT_TRUE(logged("newAlbum update (NewAlbum)"));
    EXPECT_TRUE(logged("Updated Complete (NewAlbum)"));

    const PhotoRecordPtr target = syncedAlbum();
    ASSERT_TRUE(target);
    const QString oldTitle = target->albumTitle;
    service->renameChangeAlbumData("Renamed", target->albumZpk);
    // The list holds a renamed copy; the record already handed out (it may
    // be on screen while this runs on a worker) is not written.
    PhotoRecordPtr renamed;
    for (const PhotoRecordPtr &a : *service->myAlbums())
        if (a->albumZpk == target->albumZpk)
            renamed = a;
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->albumTitle, "Renamed");
    EXPECT_EQ(target->albumTitle, oldTitle);
    EXPECT_NE(renamed, target);
    EXPECT_TRUE(logged("Rename'album update (Rename)"));

    // Adding: a picture the album holds stays once, a new one is appended;
    // no text reaches the placeholder, which has no UUID.
    const PhotoList list = service->myAlbumsPhotos()->value(target->albumZpk);
    const qsizetype before = list->size();
    const PhotoRecordPtr held = list->first();
    PhotoRecordPtr fresh;
    for (const PhotoRecordPtr &p : *service->photoLibPhotos())
        if (std::none_of(list->begin(), list->end(), [&](const PhotoRecordPtr &q) { return q->photoUUID == p->photoUUID; }))
            fresh = p;
    ASSERT_TRUE(fresh);
    PhotoList add = makePhotoList();
    *add << held << fresh;
    service->addToAlbumChangePhotoData(add, {albumUuid(*target)});
    EXPECT_EQ(list->size(), before + 1);
    EXPECT_EQ(list->last(), fresh);
    service->addToAlbumChangePhotoData(add, {"00000000-0000-0000-0000-000000000000", ""});
    EXPECT_EQ(list->size(), before + 1);
    EXPECT_TRUE(service->myAlbumsPhotos()->value(-102)->isEmpty());
    EXPECT_TRUE(logged("Updated Complete (AddToAlbum)"));
}

TEST_P(ModelUpdates, DeletionsFromLibraryAlbumAndWholeAlbums)
{
    const PhotoRecordPtr target = syncedAlbum();
    ASSERT_TRUE(target);
    const PhotoList albumList = service->myAlbumsPhotos()->value(target->albumZpk);
    ASSERT_FALSE(albumList->isEmpty());

    // From the library: gone from the library and from every album, once.
    const PhotoRecordPtr inAlbum = albumList->first();
    PhotoRecordPtr libraryRecord;
    for (const PhotoRecordPtr &p : *service->photoLibPhotos())
        if (p->photoUUID == inAlbum->photoUUID)
            libraryRecord = p;
    ASSERT_TRUE(libraryRecord);
    // The album list holds the picture twice (an add raced a load): one goes.
    albumList->append(inAlbum);
    const qsizetype albumSize = albumList->size();
    const qsizetype librarySize = service->photoLibPhotos()->size();
    const PhotoRecordPtr roll = service->cameraRollPhotos()->first();
    PhotoList gone = makePhotoList();
    *gone << libraryRecord << roll;
    service->deleteChangePhotoData(gone, -1, {}, "photoLibOrCameraDelete");
    EXPECT_EQ(service->photoLibPhotos()->size(), librarySize - 1);
    EXPECT_FALSE(service->cameraRollPhotos()->contains(roll));
    EXPECT_EQ(albumList->size(), albumSize - 1);
    EXPECT_EQ(service->allPhotos()->size(), total());
    EXPECT_TRUE(logged("delete PhotoLibraryOrCameraRoll'photos, photodata update (Delete)"));
    EXPECT_TRUE(logged("Updated Complete (Delete)"));

    // From one album: the album record goes, and one library record.
    const PhotoRecordPtr albumRecord = albumList->first();
    const qsizetype libraryBefore = service->photoLibPhotos()->size();
    PhotoList one = makePhotoList();
    one->append(albumRecord);
    service->deleteChangePhotoData(one, target->albumZpk, {}, "singleAlubmDelete");
    EXPECT_FALSE(albumList->contains(albumRecord));
    EXPECT_EQ(service->photoLibPhotos()->size(), libraryBefore - 1);

    // Whole albums: each picture once from the library; unknown keys skipped.
    // The album still holds the picture deleted from the library above,
    // which has no library record left to remove.
    qsizetype inLibrary = 0;
    PhotoArray libraryCopy = *service->photoLibPhotos();
    for (const PhotoRecordPtr &p : *albumList) {
        for (qsizetype i = 0; i < libraryCopy.size(); ++i) {
            if (libraryCopy.at(i)->photoUUID == p->photoUUID) {
                libraryCopy.removeAt(i);
                ++inLibrary;
                break;
            }
        }
    }
    EXPECT_EQ(inLibrary, albumList->size() - 1);
    const qsizetype libraryNow = service->photoLibPhotos()->size();
    const qsizetype albumsNow = service->myAlbums()->size();
    service->deleteChangePhotoData(makePhotoList(), -1, {target->albumZpk, 99999}, "myAlbumsDelete");
    EXPECT_EQ(service->photoLibPhotos()->size(), libraryNow - inLibrary);
    EXPECT_EQ(service->myAlbums()->size(), albumsNow - 1);
    EXPECT_FALSE(service->myAlbumsPhotos()->contains(target->albumZpk));
    EXPECT_TRUE(logged("delete WholeAlbum, albumdata update (Delete)"));
}

TEST_P(ModelUpdates, LibraryImportPlacesTheNewPicturesByUuid)
{
    addLibraryPicture(700);
    addLibraryPicture(701);
    rewriteDevice();
    const qsizetype before = service->photoLibPhotos()->size();
    service->importChangePhotoData({uuidText(LibraryDescription::uuidBytes(700)), uuidText(LibraryDescription::uuidBytes(701)),
                                    uuidText(LibraryDescription::uuidBytes(702))},
                                   "libraryImport");
    ASSERT_EQ(service->photoLibPhotos()->size(), before + 2);
    // The new pictures are the newest, so they come first.
    const int first = service->photoLibPhotos()->first()->photoZpk;
    EXPECT_TRUE(first == 700 || first == 701) << first;
    if (QString(GetParam()) != "6") { // release 6 makes none: the device has no file for them
        EXPECT_FALSE(service->photoLibPhotos()->first()->thumbPath.isEmpty());
    }
    EXPECT_EQ(service->allPhotos()->size(), total());
    EXPECT_TRUE(logged("Need update photo counts: 3 (Import)"));
    EXPECT_TRUE(logged("Updated import photodata end (import)"));

    // Another flag changes nothing but the rebuilt list of all photos.
    service->importChangePhotoData({}, "somethingElse");
    EXPECT_EQ(service->photoLibPhotos()->size(), before + 2);
}

TEST_P(ModelUpdates, AlbumImportFindsTheNewAlbumAndDropsThePlaceholder)
{
    service->newAlbumChangePhotoData("Imported");
    int maxKey = 0;
    for (const FixtureAlbum &a : library.albums)
        maxKey = std::max(maxKey, a.key);
    library.albums.append(LibraryDescription::makeAlbum(maxKey + 5, 1550, "Imported"));
    addLibraryPicture(800, {maxKey + 5});
    addLibraryPicture(801, {maxKey + 5});
    rewriteDevice();
    const qsizetype before = service->photoLibPhotos()->size();
    service->importChangePhotoData({}, "albumImport");
    ASSERT_TRUE(service->myAlbumsPhotos()->value(maxKey + 5));
    EXPECT_EQ(service->myAlbumsPhotos()->value(maxKey + 5)->size(), 2);
    EXPECT_FALSE(service->myAlbumsPhotos()->contains(-102));
    EXPECT_TRUE(std::none_of(service->myAlbums()->begin(), service->myAlbums()->end(),
                             [](const PhotoRecordPtr &a) { return a->albumZpk == -102; }));
    EXPECT_EQ(service->photoLibPhotos()->size(), before + 2);
}

TEST_P(ModelUpdates, ImportIntoOneAlbum)
{
    const PhotoRecordPtr target = syncedAlbum();
    ASSERT_TRUE(target);
    const qsizetype albumBefore = service->myAlbumsPhotos()->value(target->albumZpk)->size();
    addLibraryPicture(900, {target->albumZpk});
    rewriteDevice();
    service->importChangePhotoDataSingle({uuidText(LibraryDescription::uuidBytes(900))}, target);
    const PhotoList list = service->myAlbumsPhotos()->value(target->albumZpk);
    ASSERT_EQ(list->size(), albumBefore + 1);
    EXPECT_EQ(list->first()->photoZpk, 900); // the newest, sorted first
    EXPECT_TRUE(logged("Need update photo counts: 1 (Import single album)"));

    // An album the device already knew with no photos: no album is newer
    // than the previous maximum, so nothing is placed.
    auto empty = std::make_shared<PhotoRecord>();
    empty->albumZpk = target->albumZpk;
    empty->photoCounts = 0;
    const qsizetype library = service->photoLibPhotos()->size();
    service->importChangePhotoDataSingle({}, empty);
    EXPECT_EQ(service->photoLibPhotos()->size(), library);
}

TEST_P(ModelUpdates, RefreshKinds)
{
    using Kind = PhotoLibrary::RefreshKind;
    const bool modern = QString(GetParam()) != "6";
    const qsizetype rollSize = service->cameraRollPhotos()->size();
    const PhotoList oldRoll = service->cameraRollPhotos();
    service->refresh(Kind::CameraRoll, 0);
    EXPECT_NE(service->cameraRollPhotos(), oldRoll);
    EXPECT_EQ(service->cameraRollPhotos()->size(), rollSize);
    EXPECT_TRUE(logged("Refresh Photo :3 (Refresh)"));

    // One album by key: -101 on release 6 re-reads the albums only (the
    // placeholder goes); on 7/8 it re-reads roll and library.
    service->newAlbumChangePhotoData("Pending");
    const PhotoList library = service->photoLibPhotos();
    service->refresh(Kind::Album, -101);
    EXPECT_EQ(std::any_of(service->myAlbums()->begin(), service->myAlbums()->end(),
                          [](const PhotoRecordPtr &a) { return a->albumZpk == -102; }),
              modern);
    EXPECT_EQ(service->photoLibPhotos() != library, modern);

    // Albums: a new map with every album, empty ones included.
    service->refresh(Kind::Albums, 0);
    EXPECT_EQ(service->myAlbumsPhotos()->size(), service->myAlbums()->size());

    // The overview: a full reload.
    service->refresh(Kind::Everything, 0);
    EXPECT_EQ(service->allPhotos()->size(), total());
    EXPECT_EQ(service->cameraRollPhotos()->size(), rollSize);

    service->refresh(static_cast<Kind>(9), 0);
    EXPECT_TRUE(logged("Refresh error..."));
    EXPECT_EQ(service->allPhotos()->size(), total());
}

INSTANTIATE_TEST_SUITE_P(Families, ModelUpdates, ::testing::Values("6", "8.3"),
                         [](const auto &info) { return QString("Family%1").arg(info.param).remove('.').toStdString(); });

} // namespace
