// Imports and library edits run end to end against simulated devices of
// every release family: the operation builds the description, the device's
// sync agent applies it to its own database, and a fresh load shows exactly
// the change that was asked for and nothing else.

#include "UuidText.h"
#include "ExportJob.h"
#include "ImportJob.h"
#include "LibraryEditJob.h"
#include "PhotoLibrary.h"
#include "WorkerLane.h"
#include "TransferResult.h"
#include "ReadOnlyDeviceBackend.h"
#include "ReleaseFamily.h"
#include "SampleJpeg.h"
#include "SyncFixture.h"
#include "TransferFixture.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSet>

#include <gtest/gtest.h>

namespace {

using DisplayPhoto = ImportRequest::Picture;

// What a load shows of the synced library: the library pictures, every
// synced album by UUID (title and sorted members) and the camera roll.
struct Library {
    // Filled by load as upper-cased, sorted UUIDs, so two loads compare equal whatever order the
    // service returns pictures in and whatever letter case the stored UUIDs use.
    QStringList pictures;                       // sorted library UUIDs
    // Keys are upper-cased album UUIDs, and load enters only albums of kind 1550. QMap keeps the
    // keys ordered, so equality and the printed form do not depend on load order.
    QMap<QString, QPair<QString, QStringList>> albums; // album UUID -> (title, sorted UUIDs)
    // Camera roll UUIDs, sorted the same way; PrintTo shows only their count.
    QStringList cameraRoll;
    // Member-wise equality used by EXPECT_EQ. All three parts must match, so an edit that also
    // touched the camera roll or an unrelated album fails the comparison.
    bool operator==(const Library &o) const
    {
        return pictures == o.pictures && albums == o.albums && cameraRoll == o.cameraRoll;
    }
};

// gtest finds this overload by argument-dependent lookup in the same namespace and uses it to show
// a Library in failure messages.
void PrintTo(const Library &l, std::ostream *os)
{
    *os << "library " << l.pictures.join(',').toStdString() << "; albums";
    // Albums print in key order as title and member list; the album UUIDs themselves are not
    // printed.
    for (auto it = l.albums.cbegin(); it != l.albums.cend(); ++it)
        *os << " [" << it.value().first.toStdString() << ": " << it.value().second.join(',').toStdString() << "]";
    *os << "; camera roll " << l.cameraRoll.size();
}

// Keeps the raw records beside the comparable Library, so tests can pick an album, its member
// records and their primary keys when building edits.
struct Loaded {
    Library library;
    // Only the albums that passed the kind filter in load, in the service's order.
    PhotoArray albumRecords;                // synced albums as loaded
    // Keyed by albumZpk; an album without a member list maps to an empty array.
    QMap<int, PhotoArray> albumPictures;    // by album key
    PhotoArray libraryPictures;
};

// The device read again in-process (the test holds the device).
Loaded load(const DeviceRecordPtr &record)
{
    Loaded out;
    // A new PhotoLibrary on each call reads the device database again, so each load reflects what
    // the sync agent wrote rather than earlier state.
    PhotoLibrary service(record);
    // A failed read is recorded as a test failure, but load carries on and returns whatever lists
    // the service holds, possibly none.
    EXPECT_TRUE(service.getAllPhotos()) << service.loadError().toStdString();
    // Whether this release family stores UUIDs as text decides which of a record's two UUID fields
    // UuidText::ofRecord reads.
    const bool text = ReleaseFamily(record->deviceInfo()->productVersion()).storesUuidAsText();
    // Turns a possibly null list into sorted upper-case UUID strings; a null list gives an empty
    // result.
    const auto uuidsOf = [&](const PhotoList &list) {
        QStringList u;
        for (const PhotoRecordPtr &p : list ? *list : PhotoArray())
            u << UuidText::ofRecord(p->photoUUID, p->photoUUIDString, text).toUpper();
        u.sort();
        return u;
    };
    out.library.pictures = uuidsOf(service.photoLibPhotos());
    out.library.cameraRoll = uuidsOf(service.cameraRollPhotos());
    // Guards the dereference; without a library list libraryPictures stays empty.
    if (service.photoLibPhotos())
        out.libraryPictures = *service.photoLibPhotos();
    // A null album list is treated as no albums.
    for (const PhotoRecordPtr &a : service.myAlbums() ? *service.myAlbums() : PhotoArray()) {
        // Albums of any other kind are left out of both the comparable Library and the raw
        // records.
        if (a->albumKind != 1550)
            continue;
        // value() gives a null list for an album key missing from the member map, which uuidsOf
        // and the albumPictures entry both treat as empty.
        const PhotoList members = service.myAlbumsPhotos()->value(a->albumZpk);
        out.library.albums.insert(UuidText::ofRecord(a->albumUUID, a->albumUUIDString, text).toUpper(),
                                  {a->albumTitle, uuidsOf(members)});
        out.albumRecords << a;
        out.albumPictures.insert(a->albumZpk, members ? *members : PhotoArray());
    }
    return out;
}

// Applies the same UUID rule as load to one record; album selects the album UUID fields instead of
// the picture ones, so the result matches the keys and members of Library.
QString uuidOf(const DeviceRecordPtr &record, const PhotoRecordPtr &p, bool album)
{
    const bool text = ReleaseFamily(record->deviceInfo()->productVersion()).storesUuidAsText();
    return album ? UuidText::ofRecord(p->albumUUID, p->albumUUIDString, text).toUpper()
                 : UuidText::ofRecord(p->photoUUID, p->photoUUIDString, text).toUpper();
}

// Runs the operation to its end; how it ended.
struct Ended {
    // Outcome name as the tests compare it, for example "applied", "failed" or "cancelled". It is
    // left empty when no Finished announcement arrived.
    QString outcome;
    QString reason;
    QStringList lines; // the result record, as r.lines gives it
};
// Starts the job and waits up to 120000 ms for completion. It then waits for the shared worker
// lane to go idle, so work still queued after completion has finished before the device is read
// again.
Ended run(const TransferJob::Ptr &op)
{
    OperationRecorder rec(op);
    op->start();
    EXPECT_TRUE(rec.waitForCompletion(120000));
    TransferJob::lane().waitForIdle();
    Ended r;
    r.lines = resultLines(op);
    // Exactly one Finished announcement is expected; none or two fail the test. Outcome and reason
    // are read only if at least one arrived.
    const auto done = rec.named(Announcement::Finished);
    EXPECT_EQ(done.size(), 1);
    if (!done.isEmpty()) {
        r.outcome = TransferJob::outcomeName(op->outcome());
        r.reason = op->outcomeReason();
    }
    return r;
}

// Builds import rows from files on disk. photoSize is the file size in bytes cast to int, and 0
// for a file that does not exist.
QList<DisplayPhoto> displayPhotos(const QStringList &paths)
{
    QList<DisplayPhoto> out;
    for (const QString &p : paths) {
        auto d = std::make_shared<PhotoRow>();
        d->imagePath = p;
        d->photoSize = int(QFileInfo(p).size());
        out << d;
    }
    return out;
}

// Writes n small JPEGs named picture_1.jpg to picture_n.jpg at quality 85, creating the folder if
// needed and overwriting files of the same name. Each scene gets a different second argument 30 *
// i, e.g. 30, 60 and 90 for n = 3.
QStringList writePictures(const QString &folder, int n)
{
    QDir().mkpath(folder);
    QStringList paths;
    for (int i = 1; i <= n; ++i) {
        const QString path = folder + QStringLiteral("/picture_%1.jpg").arg(i);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(SampleJpeg::encode(SampleJpeg::scene(QSize(96, 64), 30 * i), 85));
        paths << path;
    }
    return paths;
}

// Returns a sorted copy of list with more appended, keeping duplicates: {B, A} plus {A} gives {A,
// A, B}.
QStringList sortedPlus(QStringList list, const QStringList &more)
{
    list += more;
    list.sort();
    return list;
}

// Removes every occurrence of each entry of gone from a copy; entries of gone that list lacks are
// ignored.
QStringList without(QStringList list, const QStringList &gone)
{
    for (const QString &g : gone)
        list.removeAll(g);
    return list;
}

// Pictures in after that are not in before. The result stays sorted, because after.pictures is
// sorted and removal keeps order.
QStringList added(const Library &before, const Library &after)
{
    return without(after.pictures, before.pictures);
}

// Counts lines containing " 1 " anywhere. A failed picture's line reads "name 2 message", so a 1
// in that field is what counts here.
int successLines(const Ended &ended)
{
    int n = 0;
    for (const QString &l : ended.lines)
        n += l.contains(" 1 ");
    return n;
}

// The parameter is a release family string. SetUp builds a new SyncFixture for that family per
// test, so one test's edits never reach the next.
class LibraryEditOnDevice : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override
    {
        f = std::make_unique<SyncFixture>(QString::fromLatin1(GetParam()));
        ASSERT_TRUE(f->ok()) << f->error().toStdString();
        // Snapshot taken before any edit; each test's expected Library starts from it.
        before = load(f->record());
        // Keeps the last synced album in load order that has at least one member, so album stays
        // null only if there is no such album.
        for (const PhotoRecordPtr &a : before.albumRecords)
            if (!before.albumPictures.value(a->albumZpk).isEmpty())
                album = a;
        ASSERT_TRUE(album) << "the fixture has a synced album with pictures";
        albumUuid = uuidOf(f->record(), album, true);
    }
    // Picture folders sit beside the fixture's work directory, one per name, so the cases of one
    // test write to separate folders.
    QString folder(const QString &name) const { return f->work() + "/../pictures/" + name; }

    std::unique_ptr<SyncFixture> f;
    Loaded before;
    PhotoRecordPtr album;
    QString albumUuid;
};

TEST_P(LibraryEditOnDevice, ImportIntoTheLibraryAddsExactlyThePictures)
{
    const auto op = ImportJob::make(ImportRequest::intoLibrary(displayPhotos(writePictures(folder("lib"), 2))), f->record());
    const Ended r = run(op);
    EXPECT_EQ(r.outcome, "applied") << r.reason.toStdString();
    const Library after = load(f->record()).library;
    // The job picks the new UUIDs, so the test takes them from the difference. It then checks that
    // the whole library equals the old one plus just these.
    const QStringList fresh = added(before.library, after);
    ASSERT_EQ(fresh.size(), 2);
    Library expected = before.library;
    expected.pictures = sortedPlus(expected.pictures, fresh);
    EXPECT_EQ(after, expected);
    // One success line per picture, and the job reports both UUIDs.
    EXPECT_EQ(successLines(r), 2);
    EXPECT_EQ(op->importedUuids().size(), 2);
}

TEST_P(LibraryEditOnDevice, ImportIntoAnAlbumWithPicturesAddsThemThereAndToTheLibrary)
{
    const auto op = ImportJob::make(ImportRequest::intoAlbum(album, displayPhotos(writePictures(folder("album"), 2))), f->record());
    const Ended r = run(op);
    EXPECT_EQ(r.outcome, "applied") << r.reason.toStdString();
    const Library after = load(f->record()).library;
    const QStringList fresh = added(before.library, after);
    ASSERT_EQ(fresh.size(), 2);
    Library expected = before.library;
    expected.pictures = sortedPlus(expected.pictures, fresh);
    // albumUuid came from the same snapshot, so operator[] finds the existing entry rather than
    // adding one.
    expected.albums[albumUuid].second = sortedPlus(expected.albums[albumUuid].second, fresh);
    EXPECT_EQ(after, expected);
}

// An album made in the model only (key -102) reaches the device with its
// first import; a folder becomes an album named after it. Either way the new
// album lists exactly the imported pictures, once each, and takes a UUID no
// picture has.
TEST_P(LibraryEditOnDevice, ANewAlbumListsExactlyItsImportedPictures)
{
    struct Case {
        const char *title;
        int pictures;
        bool fromFolder;
    };
    // The first case targets an album record built here with the model-only key. The second builds
    // the album from a folder whose path ends in the title.
    for (const Case c : {Case{"Made here", 2, false}, Case{"Trip", 3, true}}) {
        SCOPED_TRACE(c.title);
        // Each case starts from a fresh load, because the previous case has already changed the
        // library.
        const Library start = load(f->record()).library;
        const QStringList paths = writePictures(folder(c.title), c.pictures);
        TransferJob::Ptr op;
        if (c.fromFolder) {
            op = ImportJob::make(ImportRequest::asNewAlbum(folder(c.title), displayPhotos(paths)), f->record());
        } else {
            auto made = std::make_shared<PhotoRecord>();
            // Model-only key, so the import has to create the album on the device instead of
            // adding to an existing one.
            made->albumZpk = PhotoLibrary::kNewAlbumKey;
            made->albumKind = 1550;
            made->albumTitle = c.title;
            op = ImportJob::make(ImportRequest::intoAlbum(made, displayPhotos(paths)), f->record());
        }
        const Ended r = run(op);
        EXPECT_EQ(r.outcome, "applied") << r.reason.toStdString();
        const Library after = load(f->record()).library;
        const QStringList fresh = added(start, after);
        ASSERT_EQ(fresh.size(), c.pictures);
        // The new album's UUID is found by key difference, and exactly one must appear.
        const QStringList newAlbums = without(after.albums.keys(), start.albums.keys());
        ASSERT_EQ(newAlbums.size(), 1);
        EXPECT_FALSE(after.pictures.contains(newAlbums.first()));
        EXPECT_FALSE(after.cameraRoll.contains(newAlbums.first()));
        Library expected = start;
        expected.pictures = sortedPlus(expected.pictures, fresh);
        // fresh is already sorted, matching how load stores member lists.
        expected.albums.insert(newAlbums.first(), {c.title, fresh});
        EXPECT_EQ(after, expected);
    }
}

TEST_P(LibraryEditOnDevice, RenameChangesOnlyTheAlbumsTitle)
{
    // Names the album by the same UUID field that load read for this family: the text field where
    // UUIDs are stored as text, the other field otherwise.
    const QVariant id = ReleaseFamily(f->record()->deviceInfo()->productVersion()).storesUuidAsText()
                            ? QVariant(album->albumUUIDString)
                            : QVariant(album->albumUUID);
    // The album's current title is passed alongside the new one.
    const Ended r = run(LibraryEditJob::make(LibraryEdit::renameAlbum(id, "Holidays", album->albumTitle), f->record()));
    EXPECT_EQ(r.outcome, "applied") << r.reason.toStdString();
    Library expected = before.library;
    // Only this album's title may change; its members and every other album stay as loaded.
    expected.albums[albumUuid].first = "Holidays";
    EXPECT_EQ(load(f->record()).library, expected);
}

TEST_P(LibraryEditOnDevice, AddToAlbumListsEachPictureOnce)
{
    // One picture the album holds already and one it does not.
    const QStringList members = before.library.albums.value(albumUuid).second;
    // Takes the last library picture that the album does not hold; the test needs at least one.
    QString outsider;
    for (const QString &p : before.library.pictures)
        if (!members.contains(p))
            outsider = p;
    ASSERT_FALSE(outsider.isEmpty());
    // members.first() is already in the album, so the expected member list has it once, plus the
    // outsider.
    const Ended r = run(LibraryEditJob::make(LibraryEdit::addToAlbums({albumUuid}, {members.first(), outsider}), f->record()));
    EXPECT_EQ(r.outcome, "applied") << r.reason.toStdString();
    Library expected = before.library;
    expected.albums[albumUuid].second = sortedPlus(members, {outsider});
    const Library after = load(f->record()).library;
    EXPECT_EQ(after, expected);
}

TEST_P(LibraryEditOnDevice, DeletingPicturesRemovesExactlyThem)
{
    // The first loaded library picture record; its photoZpk is the key the delete receives.
    const PhotoRecordPtr gone = before.libraryPictures.first();
    const QString goneUuid = uuidOf(f->record(), gone, false);
    const Ended r = run(LibraryEditJob::make(LibraryEdit::deletePictures(QList<int>{gone->photoZpk}), f->record()));
    EXPECT_EQ(r.outcome, "applied") << r.reason.toStdString();
    Library expected = before.library;
    expected.pictures.removeAll(goneUuid);
    // A deleted picture must also leave every album that listed it.
    for (auto &a : expected.albums)
        a.second.removeAll(goneUuid);
    EXPECT_EQ(load(f->record()).library, expected);
}

TEST_P(LibraryEditOnDevice, DeletingAnAlbumRemovesItWithItsPictures)
{
    // Collects primary keys and UUIDs of the chosen album's members as they were loaded before the
    // edit.
    QList<int> keys;
    QStringList goneUuids;
    for (const PhotoRecordPtr &p : before.albumPictures.value(album->albumZpk)) {
        keys << p->photoZpk;
        goneUuids << uuidOf(f->record(), p, false);
    }
    // The album key and its members' picture keys are passed together. The expected result drops
    // the album and those pictures from the library and from every other album.
    const Ended r = run(LibraryEditJob::make(LibraryEdit::deleteAlbums(QList<int>{album->albumZpk}, keys), f->record()));
    EXPECT_EQ(r.outcome, "applied") << r.reason.toStdString();
    Library expected = before.library;
    expected.albums.remove(albumUuid);
    expected.pictures = without(expected.pictures, goneUuids);
    for (auto &a : expected.albums)
        a.second = without(a.second, goneUuids);
    EXPECT_EQ(load(f->record()).library, expected);
}

// Each value is a family string handed to SyncFixture. The name generator replaces dots, giving
// names such as 8_0 and 8_3, because gtest parameter names allow only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Families, LibraryEditOnDevice, ::testing::Values("5", "6", "7", "8.0", "8.3"),
                         [](const auto &info) { return QString(info.param).replace('.', '_').toStdString(); });

// ---- What must never be reported as done, or sent at all ----------------------

class LibraryEditFaults : public ::testing::Test {
protected:
    // Every fault test uses family 7 and two pictures written beside the fixture's work folder.
    void SetUp() override
    {
        f = std::make_unique<SyncFixture>(QStringLiteral("7"));
        ASSERT_TRUE(f->ok()) << f->error().toStdString();
        before = load(f->record());
        paths = writePictures(f->work() + "/../pictures", 2);
    }
    // True when the simulated agent has received no message from the host.
    bool nothingSent() const { return f->agent()->hostMessages().isEmpty(); }

    std::unique_ptr<SyncFixture> f;
    Loaded before;
    QStringList paths;
};

// Importing nothing ends as applied without any message to the device.
TEST_F(LibraryEditFaults, AnEmptyChoiceCompletesAtOnce)
{
    const Ended r = run(ImportJob::make(ImportRequest::intoLibrary({}), f->record()));
    EXPECT_EQ(r.outcome, "applied");
    EXPECT_TRUE(nothingSent());
}

// A description that could not be built whole is never delivered: every
// picture is recorded as failed and the device keeps its library.
TEST_F(LibraryEditFaults, AnUnreadableLibraryOrLibraryUuidSendsNothing)
{
    struct Case {
        const char *what;
        QString file;
    };
    // Each case damages one file on its own fixture, so the shared fixture f stays intact.
    for (const Case &c : {Case{"working copy", "/PhotoData/Photos.sqlite"},
                          Case{"library UUID", "/Photos/Sync/CurrentLibraryUUID.plist"}}) {
        SCOPED_TRACE(c.what);
        SyncFixture g(QStringLiteral("7"));
        ASSERT_TRUE(g.ok());
        // Removes the file and any -wal and -shm companions so SQLite cannot recover the content
        // from them. The file is then replaced with 4096 bytes of 'x'.
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(g.media() + c.file + suffix);
        QFile damaged(g.media() + c.file);
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write(QByteArray(4096, 'x'));
        damaged.close();
        const Ended r = run(ImportJob::make(ImportRequest::intoLibrary(displayPhotos(paths)), g.record()));
        EXPECT_EQ(r.outcome, "failed");
        EXPECT_FALSE(r.reason.isEmpty());
        EXPECT_TRUE(g.agent()->hostMessages().isEmpty());
        // One result line per requested picture, although nothing was sent.
        EXPECT_EQ(r.lines.size(), 2);
        EXPECT_EQ(successLines(r), 0);
    }
}

TEST_F(LibraryEditFaults, CancelBeforeTheDescriptionCancelsEveryPictureAndSendsNothing)
{
    const auto op = ImportJob::make(ImportRequest::intoLibrary(displayPhotos(paths)), f->record());
    // Cancelled before start, so the job ends before any message reaches the device.
    op->setCancelled(true);
    const Ended r = run(op);
    EXPECT_EQ(r.outcome, "cancelled");
    EXPECT_TRUE(nothingSent());
    for (const QString &l : r.lines)
        EXPECT_TRUE(l.endsWith("MSG_TranResult_Cancelled")) << l.toStdString();
    EXPECT_EQ(r.lines.size(), 2);
}

TEST_F(LibraryEditFaults, ADeviceThatAsksForNoPictureImportsNone)
{
    // With this agent fault set, the import must not end as applied, must report no success and
    // must leave the library as loaded.
    f->agent()->faults().finishInsteadOfManifest = true;
    const Ended r = run(ImportJob::make(ImportRequest::intoLibrary(displayPhotos(paths)), f->record()));
    EXPECT_NE(r.outcome, "applied");
    EXPECT_EQ(successLines(r), 0);
    EXPECT_EQ(r.lines.size(), 2);
    EXPECT_EQ(load(f->record()).library, before.library);
}

TEST_F(LibraryEditFaults, ADeviceLeavingMidImportEndsWithoutReportingAnImport)
{
    // The first picture is uploaded whole; the device leaves before the second.
    f->agent()->faults().leaveOn(AirTrafficHost::kFileComplete, 2);
    const auto op = ImportJob::make(ImportRequest::intoLibrary(displayPhotos(paths)), f->record());
    const Ended r = run(op);
    // The fully uploaded first picture also counts as not imported, and importedUuids stays empty.
    EXPECT_EQ(r.outcome, "failed");
    EXPECT_EQ(successLines(r), 0);
    EXPECT_TRUE(op->importedUuids().isEmpty());
}

// A picture uploaded whole that the device leaves out (an invalid
// container) is not imported, although the device ended without an error.
TEST_F(LibraryEditFaults, APictureTheDeviceDidNotKeepIsNotReportedAsImported)
{
    // Refusing arrival number 1 should leave one success line, one new picture in the library, and
    // importedUuids naming only that picture.
    f->agent()->faults().refuseArrivalNumber = 1;
    const auto op = ImportJob::make(ImportRequest::intoLibrary(displayPhotos(paths)), f->record());
    const Ended r = run(op);
    EXPECT_EQ(r.outcome, "failed");
    EXPECT_EQ(successLines(r), 1);
    const QStringList fresh = added(before.library, load(f->record()).library);
    ASSERT_EQ(fresh.size(), 1);
    // Compared as lists; with a single picture the order cannot differ.
    EXPECT_EQ(op->importedUuids(), fresh);
}

TEST_F(LibraryEditFaults, APictureThatIsNoRasterImageFailsAndTheOthersGoOn)
{
    // SVG text under a .jpg name, so the extension alone does not give it away.
    const QString svg = f->work() + "/../pictures/vector.jpg";
    QFile file(svg);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"/>");
    file.close();
    // The vector file sits between the two JPEGs, so the picture after it must still be imported.
    const Ended r = run(ImportJob::make(ImportRequest::intoLibrary(displayPhotos({paths[0], svg, paths[1]})), f->record()));
    EXPECT_EQ(r.outcome, "failed"); // not everything asked for was done
    EXPECT_EQ(successLines(r), 2);
    // Accepts either the exact failed line or exactly one line containing the name followed by
    // status 2.
    EXPECT_TRUE(r.lines.contains(QStringLiteral("vector.jpg 2 MSG_COM_Transfer_Failed")) ||
                r.lines.filter("vector.jpg 2").size() == 1)
        << r.lines.join('\n').toStdString();
    EXPECT_EQ(added(before.library, load(f->record()).library).size(), 2);
}

// A target that cannot be synced into, or an album or picture the
// description does not hold, is refused before anything is sent.
TEST_F(LibraryEditFaults, EditsOfWhatTheDeviceCannotTakeAreRefusedUpFront)
{
    // Album record of kind 2 rather than 1550, with key 9999; load never lists albums of that
    // kind.
    auto deviceAlbum = std::make_shared<PhotoRecord>();
    deviceAlbum->albumZpk = 9999;
    deviceAlbum->albumKind = 2;
    deviceAlbum->albumTitle = "Made on the phone";
    // A UUID the fixture gives to no album or picture.
    const QString missing = "00000000-0000-0000-0000-0000DEADBEEF";
    const QString somePicture = before.library.pictures.first();
    const QString someAlbum = before.library.albums.firstKey();
    struct Case {
        const char *what;
        TransferJob::Ptr op;
    };
    // All jobs are built first and then run in turn. Each must fail with a reason, send nothing
    // and report no success.
    const QList<Case> cases{
        {"import into a device-made album", ImportJob::make(ImportRequest::intoAlbum(deviceAlbum, displayPhotos(paths)), f->record())},
        {"rename of an album not on the device", LibraryEditJob::make(LibraryEdit::renameAlbum(missing, "X", "Y"), f->record())},
        {"add to an album not on the device", LibraryEditJob::make(LibraryEdit::addToAlbums({missing}, {somePicture}), f->record())},
        {"add a picture not on the device", LibraryEditJob::make(LibraryEdit::addToAlbums({someAlbum}, {missing}), f->record())},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Ended r = run(c.op);
        EXPECT_EQ(r.outcome, "failed");
        EXPECT_FALSE(r.reason.isEmpty());
        EXPECT_TRUE(nothingSent());
        EXPECT_EQ(successLines(r), 0);
    }
    // After all four refusals the library still equals the snapshot.
    EXPECT_EQ(load(f->record()).library, before.library);
}

// A device that takes no writes (a real one) refuses every edit at once with
// a reason, and nothing on it changes.
TEST(LibraryEditReadOnly, EveryEditIsRefusedWithAReason)
{
    // Builds and attaches its own generated device instead of using SyncFixture, so that access
    // goes through the read-only backend.
    SimulatedSyncAgent::install();
    TempDir dir;
    DeviceOptions o;
    o.family = "8.3";
    o.serialNumber = "EDITRO01";
    const QString folder = dir.file("device");
    QString error;
    // Writes a generated family 8.3 device into folder. The list of files below it is kept for
    // comparison at the end.
    ASSERT_TRUE(DeviceGenerator::write(o, folder, &error)) << error.toStdString();
    const QStringList files = TransferFixture::filesBelow(folder);
    const QStringList paths = writePictures(dir.file("pictures"), 1);

    // The read-only backend wraps the simulated hub. Setting it through MobileDevice::setBackend
    // routes device access through it until it is reset to nullptr at the end.
    ReadOnlyDeviceBackend backend(&SimulatedDeviceHub::instance());
    MobileDevice::setBackend(&backend);
    QString key;
    // Context object for the arrival connection, so the connection can be removed by disconnecting
    // it.
    QObject arrivals; // the context of the connection below
    QObject::connect(&DeviceRegistry::singleton(), &DeviceRegistry::deviceArrived, &arrivals,
                     [&](const QString &arrivedKey) { key = arrivedKey; });
    DeviceRegistry::singleton().startListen();
    const auto device = SimulatedDeviceHub::instance().attach(folder);
    ASSERT_TRUE(device);
    // Waits until the arrival signal has delivered the device's key.
    ASSERT_TRUE(spinUntil([&] { return !key.isEmpty(); }));
    const DeviceRecordPtr record = DeviceRegistry::singleton().recordForKey(key);
    ASSERT_TRUE(record);

    // Covers import into the library, import as a new album, rename, add to album and delete. The
    // IDs are arbitrary, since each job must be refused with a reason mentioning read.
    const QList<TransferJob::Ptr> ops{
        ImportJob::make(ImportRequest::intoLibrary(displayPhotos(paths)), record),
        ImportJob::make(ImportRequest::asNewAlbum(dir.file("pictures"), displayPhotos(paths)), record),
        LibraryEditJob::make(LibraryEdit::renameAlbum(QStringLiteral("00000000-0000-0000-0000-000000000001"), "X", "Y"), record),
        LibraryEditJob::make(LibraryEdit::addToAlbums({"A"}, {"B"}), record),
        LibraryEditJob::make(LibraryEdit::deletePictures(QList<int>{1}), record),
    };
    for (const TransferJob::Ptr &op : ops) {
        const Ended r = run(op);
        EXPECT_EQ(r.outcome, "failed");
        // The reason must contain "read" as a case-sensitive substring.
        EXPECT_TRUE(r.reason.contains("read")) << r.reason.toStdString();
    }
    // Neither the edit jobs nor the imports sent anything to the agent, and the device's file list
    // is unchanged.
    EXPECT_TRUE(SimulatedSyncAgent::of(device)->hostMessages().isEmpty());
    EXPECT_EQ(TransferFixture::filesBelow(folder), files);

    // Teardown detaches the devices, drops the arrival connection, stops the registry and then
    // removes the backend. The backend lives on this stack frame, so it is unset before the
    // function returns.
    detachAllSimulatedDevices();
    DeviceRegistry::singleton().disconnect(&arrivals);
    DeviceRegistry::singleton().applicationWillTerminate();
    MobileDevice::setBackend(nullptr);
}

} // namespace
