// The edits of the synced library from the browser, end to end: the album
// cards of My Albums and their function bar, the Photo Library's and an
// album's Import, Delete and Add to album, on simulated devices whose sync
// agent applies what the program sends. After every edit the device's own
// database (read afresh) holds what was asked, and the browser shows exactly
// that. The dialogs are answered at once through the flows' hooks.

#include "DeviceEvents.h"
#include "DeviceGenerator.h"
#include "DeviceSession.h"
#include "FeedbackWindow.h"
#include "Localization.h"
#include "MobileDevice.h"
#include "AlbumCardTile.h"
#include "CategoryView.h"
#include "AlbumGrid.h"
#include "PictureGrid.h"
#include "PhotoBrowser.h"
#include "DeviceDetails.h"
#include "PhotoLibrary.h"
#include "PictureButton.h"
#include "DeviceRegistry.h"
#include "MainWindow.h"
#include "AlbumsView.h"
#include "NoDeviceView.h"
#include "TransferProgressWindow.h"
#include "AlbumCard.h"
#include "TransferResultWindow.h"
#include "TransferResultDetailWindow.h"
#include "EditWaitWindow.h"
#include "PictureEditFlows.h"
#include "AddToAlbumDialog.h"
#include "ImportPicker.h"
#include "AlbumNameDialog.h"
#include "ReleaseFamily.h"
#include "SampleJpeg.h"
#include "SimulatedDeviceHub.h"
#include "SimulatedImageCapture.h"
#include "ReadOnlyDeviceBackend.h"
#include "SimulatedSyncAgent.h"
#include "SqliteDatabase.h"
#include "DeviceOverview.h"
#include "CategoryNameButton.h"
#include "CategoryMenuEntry.h"
#include "PhotoCategory.h"
#include "UuidText.h"
#include "TempDir.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QTest>

#include <sqlite3.h>

#include <gtest/gtest.h>

namespace {

using Action = AlbumsView::Action;
using DisplayPhoto = PictureEditFlows::DisplayPhoto;

// Expected texts go through the same translation the program shows, so the tests compare against
// what the window actually says.
QString text(const char *key)
{
    return Localization::text(key);
}

// What a library holds, by names a test can state: each album's title with
// the sorted UUIDs of its pictures, and the Photo Library's sorted UUIDs.
struct Holdings {
    // The "#n" suffix follows the order of the album list it is built from: the first "Flag" stays
    // "Flag" and the next becomes "Flag#2".
    QMap<QString, QStringList> albums; // titles may repeat: "title#n" from the second on
    QStringList library;
    // QMap keeps its keys sorted and both lists are sorted, so two holdings are equal whatever
    // order the albums and pictures were read in.
    bool operator==(const Holdings &o) const { return albums == o.albums && library == o.library; }
};

// When a comparison fails, gtest prints the holdings this way: one album per line with its UUIDs,
// then the library.
std::ostream &operator<<(std::ostream &out, const Holdings &h)
{
    for (auto it = h.albums.cbegin(); it != h.albums.cend(); ++it)
        out << it.key().toStdString() << ": " << it.value().join(',').toStdString() << "\n";
    return out << "library: " << h.library.join(',').toStdString() << "\n";
}

// Each record's UUID is turned into text the way the device's family stores it, and the list is
// sorted so that comparisons ignore order.
QStringList uuidsOf(const PhotoList &list, bool textUuids)
{
    QStringList out;
    // A null PhotoList reads as empty; the temporary PhotoArray lives for the length of the loop.
    for (const PhotoRecordPtr &p : list ? *list : PhotoArray())
        out << UuidText::ofRecord(p->photoUUID, p->photoUUIDString, textUuids);
    out.sort();
    return out;
}

// members maps an album's albumZpk to its pictures, so the same builder serves both the device's
// map and the browser's lists.
Holdings holdingsOf(const PhotoList &albums, const std::function<PhotoList(int)> &members,
                    const PhotoList &library, bool textUuids)
{
    Holdings h;
    for (const PhotoRecordPtr &a : albums ? *albums : PhotoArray()) {
        QString name = a->albumTitle;
        // With three albums titled "Flag", the second finds "Flag" taken and stops at "Flag#2";
        // the third passes "Flag" and "Flag#2" and becomes "Flag#3".
        for (int n = 2; h.albums.contains(name); ++n)
            name = a->albumTitle + QLatin1Char('#') + QString::number(n);
        h.albums.insert(name, uuidsOf(members(a->albumZpk), textUuids));
    }
    h.library = uuidsOf(library, textUuids);
    return h;
}

// Writes `n` small JPEGs named <prefix>_<i>.jpg into `folder`.
QStringList writePictures(const QString &folder, const QString &prefix, int n, int seed)
{
    // mkpath also creates nested folders such as "Holiday/inner" along with their parents.
    QDir().mkpath(folder);
    QStringList paths;
    for (int i = 0; i < n; ++i) {
        // Numbering starts at 1: prefix "trip" with n = 2 gives trip_1.jpg and trip_2.jpg.
        const QString path = folder + QStringLiteral("/%1_%2.jpg").arg(prefix).arg(i + 1);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // Each picture gets its own scene seed, seed plus 37 times its index; seed 11 gives 11 and
        // 48. The scene is 96 by 64, encoded at quality 85.
        f.write(SampleJpeg::encode(SampleJpeg::scene(QSize(96, 64), seed + 37 * i), 85));
        paths << path;
    }
    return paths;
}

// Wraps files as the rows a picker hands to the flows: the path, the bare file name and the size
// in bytes.
QList<DisplayPhoto> records(const QStringList &paths)
{
    QList<DisplayPhoto> out;
    for (const QString &p : paths) {
        auto d = std::make_shared<PhotoRow>();
        d->imagePath = p;
        d->imageName = QFileInfo(p).fileName();
        d->photoSize = int(QFileInfo(p).size());
        out << d;
    }
    return out;
}

// A window on a generated device of one release family, with the flows'
// dialogs answered by the test.
class EditFixture {
public:
    // `realDialogs`: the name, folder-as-album and add-to-album questions
    // are the program's own dialogs, answered by the test through their
    // widgets.
    // `demo`: the demo device as it is (its own counts and titles).
    // `readOnly`: the device reports that it takes no writes, as a real one.
    explicit EditFixture(const QString &family, DeviceOptions options = {}, bool realDialogs = false,
                         bool demo = false, bool readOnly = false)
    {
        // The simulated capture and sync agent are installed before any backend is set or any
        // device is attached.
        SimulatedImageCapture::install();
        SimulatedSyncAgent::install();
        // Sets FeedbackWindow's close pause to zero, so the waits in settle are not stretched by
        // it.
        FeedbackWindow::setClosePause(0);
        // The read-only backend wraps the simulated hub. It is kept as a member because
        // MobileDevice points at it until the destructor resets the backend.
        if (readOnly)
            readOnlyBackend = std::make_unique<ReadOnlyDeviceBackend>(&SimulatedDeviceHub::instance());
        MobileDevice::setBackend(readOnlyBackend ? static_cast<DeviceBackend *>(readOnlyBackend.get())
                                                 : &SimulatedDeviceHub::instance());
        // The registry listens before the window starts taking devices and before the device is
        // attached, so the attach is seen.
        DeviceRegistry::singleton().startListen();
        window.resize(1000, 680);
        window.show();
        PictureEditFlows *flows = window.flows();
        // Every folder question is answered with the export folder at once.
        flows->setFolderChooser([this](QWidget *, std::function<void(const QString &)> chosen) {
            chosen(exportDir.path());
        });
        // Every question is recorded. It is answered "yes" only while confirm is set, so confirm =
        // false records the question but starts nothing.
        flows->setConfirmer([this](QWidget *, const QString &q, std::function<void()> yes) {
            questions << q;
            if (confirm)
                yes();
        });
        // With the fake asker, a null nextName leaves the question unanswered and nothing starts.
        // An empty or blank string that is not null is passed on, which lets the tests check the
        // refusal.
        if (!realDialogs)
            flows->setNameAsker(
                [this](QWidget *, const QString &start, std::function<void(const QString &)> chosen) {
                    offeredNames << start;
                    if (!nextName.isNull())
                        chosen(nextName);
                });
        // The picture chooser is replaced even with realDialogs, so imports take nextPictures
        // without a real picker.
        flows->setPictureChooser(
            [this](QWidget *, std::function<void(const QList<DisplayPhoto> &, const QString &)> chosen) {
                chosen(nextPictures, QString());
            });
        if (!realDialogs)
            flows->setFolderPictureChooser(
                [this](QWidget *, std::function<void(const QString &, const QList<DisplayPhoto> &)> chosen) {
                    chosen(nextFolder, nextPictures);
                });
        // The offered albums are kept for the test to inspect, and the answer is the UUID texts in
        // nextAlbums.
        if (!realDialogs)
            flows->setAlbumChooser([this](QWidget *, const PhotoList &albums, const ReleaseFamily &,
                                          std::function<void(const QStringList &)> chosen) {
                offeredAlbums = albums;
                chosen(nextAlbums);
            });
        // ended counts editEnded signals; settle compares it with a count taken before the edit.
        QObject::connect(flows, &PictureEditFlows::editEnded, flows, [this] { ++ended; });
        window.startTakingDevices();
        options.family = family;
        // Only a generated device gets these small, fixed counts; the demo keeps its own.
        // cameraRoll stays as the caller set it (12 for videos), otherwise it is 2.
        if (!demo) {
            options.cameraRoll = options.cameraRoll ? options.cameraRoll : 2;
            options.library = 4;
            options.stream = 1;
            // "Album 1" and "Album 3" from a computer, "Album 2" made on the device.
            options.albums = options.albumTitles.isEmpty() ? 3 : int(options.albumTitles.size());
            options.pictureSize = {64, 48};
        }
        // The serial, and so the device folder, comes from the family without dots: "8.3" gives
        // "EDITS83".
        options.serialNumber = QStringLiteral("EDITS%1").arg(QString(family).remove('.'));
        folder = dir.file(options.serialNumber);
        QString error;
        EXPECT_TRUE(DeviceGenerator::write(options, folder, &error)) << error.toStdString();
        device = SimulatedDeviceHub::instance().attach(folder);
        // A loaded device opens on its overview; the browser opens from it.
        EXPECT_TRUE(spinUntil([&] { return window.overview() != nullptr; }, 20000));
        // If the camera roll cannot be opened, the Photo Library is opened instead, so a browser
        // appears either way.
        if (window.overview() && !window.overview()->openCategory(PhotoCategory::CameraRoll))
            window.overview()->openCategory(PhotoCategory::PhotoLibrary);
        EXPECT_TRUE(spinUntil([&] { return window.browser() != nullptr; }, 20000));
        // The device's product version decides how UUIDs are written as text; every UUID
        // comparison in these tests uses this flag.
        textUuids = ReleaseFamily(window.session()->record()->deviceInfo()->productVersion()).storesUuidAsText();
    }
    ~EditFixture()
    {
        // Devices are detached and the registry shut down before the backend is cleared, while
        // readOnlyBackend, declared first, is still alive.
        detachAllSimulatedDevices();
        DeviceRegistry::singleton().applicationWillTerminate();
        MobileDevice::setBackend(nullptr);
    }

    PhotoBrowser *browser() const { return window.browser(); }
    AlbumsView *albums() const { return browser()->albumsView(); }

    // The device's library read afresh, as a load reads it.
    Holdings onDevice() const
    {
        // A separate PhotoLibrary on the session's record reads the device's database on its own.
        // This result is independent of the browser's lists, and skipping thumbnails makes the
        // read quicker.
        PhotoLibrary service(window.session()->record());
        service.setDeferThumbnails(true);
        EXPECT_TRUE(service.getAllPhotos()) << service.loadError().toStdString();
        const AlbumPhotoMap map = service.myAlbumsPhotos();
        // A null album map gives every album an empty member list.
        return holdingsOf(service.myAlbums(), [&](int key) { return map ? map->value(key) : PhotoList(); },
                          service.photoLibPhotos(), textUuids);
    }
    // What the browser shows: the lists and the album cards agree.
    Holdings shown() const
    {
        // Besides building the holdings, this checks that every listed album has a card with the
        // same title and picture count. Those checks only fail the test; they do not change what
        // is returned.
        const DeviceLists &l = browser()->lists();
        Holdings h = holdingsOf(l.albums, [&](int key) { return browser()->albumPhotos(key); }, l.photoLibrary,
                                textUuids);
        for (const PhotoRecordPtr &a : l.albums ? *l.albums : PhotoArray()) {
            const AlbumCard *card = albums()->card(a->albumZpk);
            EXPECT_TRUE(card != nullptr) << a->albumTitle.toStdString();
            if (card) {
                EXPECT_EQ(card->title(), a->albumTitle);
                EXPECT_EQ(card->photoCounts(), browser()->albumPhotos(a->albumZpk)->size());
            }
        }
        return h;
    }
    PhotoRecordPtr album(const QString &title) const
    {
        for (const PhotoRecordPtr &a : *browser()->lists().albums)
            if (a->albumTitle == title)
                return a;
        return nullptr;
    }
    QString uuid(const PhotoRecordPtr &p) const
    {
        return UuidText::ofRecord(p->photoUUID, p->photoUUIDString, textUuids);
    }
    // Waits for the edit's flow to end and the re-read lists to arrive,
    // closing the result window on the way.
    bool settle(int endedBefore)
    {
        const bool done = spinUntil(
            [&] {
                if (auto *result = qobject_cast<TransferResultWindow *>(window.feedbackWindow())) {
                    if (result != lastResult) {
                        ++results;
                        lastResult = result;
                    }
                    result->close();
                }
                return ended > endedBefore && !browser()->isUpdating() && !window.feedbackWindow();
            },
            30000);
        // A further 50 ms of events runs whatever the outcome, so work queued behind the last
        // close has happened before the caller reads the window.
        spinUntil([] { return false; }, 50);
        return done;
    }
    void enterAlbums()
    {
        ASSERT_TRUE(browser()->enterCategory(PhotoCategory::MyAlbums));
        ASSERT_TRUE(browser()->showsAlbums());
    }
    // NewAlbum and Import pass no keys: the click works on an empty selection.
    void pressAlbums(Action action, const QList<int> &keys)
    {
        enterAlbums();
        albums()->selectKeys(keys);
        albums()->button(action)->click();
    }

    // Declared first so it is destroyed last, after the window that used it through MobileDevice.
    std::unique_ptr<ReadOnlyDeviceBackend> readOnlyBackend;
    TempDir dir;
    TempDir exportDir;
    MainWindow window;
    QString folder;
    std::shared_ptr<SimulatedDevice> device;
    bool textUuids = false;

    QStringList questions;
    // Cleared by the tests that want the question asked but answered "no".
    bool confirm = true;
    QStringList offeredNames;
    // Null by default, so the fake name asker asks but does not answer.
    QString nextName;
    QList<DisplayPhoto> nextPictures;
    QString nextFolder;
    QStringList nextAlbums;
    PhotoList offeredAlbums;
    int ended = 0;
    int results = 0;
    // A QPointer turns null when a closed result window is deleted, so the comparison in settle
    // never reads a dangling pointer.
    QPointer<TransferResultWindow> lastResult;
};

// The parameter is a release family, or "demo" for the demo device.
class AlbumEdits : public ::testing::TestWithParam<const char *> {};

} // namespace

TEST_P(AlbumEdits, EveryEditReachesTheDeviceAndTheWindowShowsWhatTheDeviceHolds)
{
    const QString param = QString::fromLatin1(GetParam());
    // "demo" means the demo device of family 8.3, with its own counts and titles.
    const bool demo = param == QLatin1String("demo");
    EditFixture f(demo ? QStringLiteral("8.3") : param, demo ? DeviceOptions::demo("8.3") : DeviceOptions(), false,
                  demo);
    // The fixture's constructor reports its problems with EXPECT; stop here if any of them failed.
    ASSERT_FALSE(::testing::Test::HasFailure());
    Holdings expected = f.onDevice();
    // Before any edit, the browser must already show exactly what the device holds.
    ASSERT_EQ(f.shown(), expected);
    // The first album from a computer that holds pictures.
    QString fromComputer;
    // Albums are picked by albumKind 1550, the same kind the Add to album offer is checked against
    // in step 5.
    for (const PhotoRecordPtr &a : *f.browser()->lists().albums)
        if (fromComputer.isEmpty() && a->albumKind == 1550 && !f.browser()->albumPhotos(a->albumZpk)->isEmpty())
            fromComputer = a->albumTitle;
    ASSERT_FALSE(fromComputer.isEmpty());

    // 1. A new album lives in the model until the first import into it.
    f.nextName = QStringLiteral("Trip");
    int ended = f.ended;
    f.pressAlbums(Action::NewAlbum, {});
    // The name question starts from the localized default name for a new album.
    EXPECT_EQ(f.offeredNames.value(0), text("NVXEdit_New_Album_Name"));
    ASSERT_TRUE(spinUntil([&] { return f.album("Trip") && !f.browser()->isUpdating(); }, 10000));
    // The device still holds the baseline: making the album sent nothing.
    EXPECT_EQ(f.onDevice(), expected) << "no device traffic for a new album";
    ASSERT_NE(f.albums()->card(PhotoLibrary::kNewAlbumKey), nullptr);
    EXPECT_EQ(f.albums()->card(PhotoLibrary::kNewAlbumKey)->title(), QStringLiteral("Trip"));

    // 2. Importing into it (from the album's own view) makes it on the device.
    ASSERT_TRUE(f.browser()->openSingleAlbum(PhotoLibrary::kNewAlbumKey));
    f.nextPictures = records(writePictures(f.dir.file("trip"), "trip", 2, 11));
    ended = f.ended;
    f.browser()->currentView()->button(CategoryView::Action::Import)->click();
    // An import runs under a transfer progress window, not the edit wait window.
    ASSERT_NE(qobject_cast<TransferProgressWindow *>(f.window.feedbackWindow()), nullptr);
    ASSERT_TRUE(f.settle(ended));
    // Exactly one result window appeared and settle closed it.
    EXPECT_EQ(f.results, 1);
    expected = f.onDevice();
    ASSERT_EQ(expected.albums.value("Trip").size(), 2) << expected;
    // Each picture imported into the album is also in the Photo Library.
    for (const QString &u : expected.albums.value("Trip"))
        EXPECT_TRUE(expected.library.contains(u));
    EXPECT_EQ(f.shown(), expected);
    // The album view that asked stays on the album, now under its device key.
    const PhotoRecordPtr trip = f.album("Trip");
    ASSERT_TRUE(trip && trip->albumZpk > 0);
    // After the re-read, the album has a real positive key and the open view follows it to that
    // key.
    EXPECT_EQ(f.browser()->shownAlbumKey(), trip->albumZpk);
    EXPECT_EQ(f.browser()->currentView()->list()->size(), 2);

    // 3. Rename; an empty or blank name is refused before anything is sent.
    for (const QString &bad : {QString(""), QString("   "), QString(300, QLatin1Char('x'))}) {
        f.nextName = bad;
        f.pressAlbums(Action::Rename, {trip->albumZpk});
        // Streaming the length shows which of the three names failed.
        ASSERT_TRUE(f.window.alert() != nullptr) << bad.size();
        EXPECT_EQ(f.window.feedbackWindow(), nullptr);
        f.window.alert()->close();
    }
    f.nextName = QStringLiteral("Trip 2024");
    ended = f.ended;
    f.pressAlbums(Action::Rename, {trip->albumZpk});
    // The name question starts from the album's current title.
    EXPECT_EQ(f.offeredNames.last(), QStringLiteral("Trip"));
    // A rename runs under the edit wait window.
    ASSERT_NE(qobject_cast<EditWaitWindow *>(f.window.feedbackWindow()), nullptr);
    ASSERT_TRUE(f.settle(ended));
    expected = f.onDevice();
    EXPECT_FALSE(expected.albums.contains("Trip"));
    EXPECT_EQ(expected.albums.value("Trip 2024").size(), 2) << expected;
    EXPECT_EQ(f.shown(), expected);

    // 3b. Import into the renamed album, from its own view.
    ASSERT_TRUE(f.browser()->openSingleAlbum(f.album("Trip 2024")->albumZpk));
    f.nextPictures = records(writePictures(f.dir.file("more"), "more", 1, 70));
    ended = f.ended;
    f.browser()->currentView()->button(CategoryView::Action::Import)->click();
    ASSERT_TRUE(f.settle(ended));
    expected = f.onDevice();
    // The album had 2 pictures and gains 1, so it holds 3.
    EXPECT_EQ(expected.albums.value("Trip 2024").size(), 3) << expected;
    EXPECT_EQ(f.shown(), expected);
    EXPECT_EQ(f.browser()->currentView()->list()->size(), 3);

    // 4. A folder as a new album named after it.
    const QString holiday = f.dir.file("Holiday");
    f.nextFolder = holiday;
    // Two pictures in the folder plus one in "inner" make 3, so subfolders count toward the album.
    f.nextPictures = records(writePictures(holiday, "h", 2, 50) + writePictures(holiday + "/inner", "i", 1, 90));
    ended = f.ended;
    // Import on My Albums with nothing selected takes a folder and makes it an album.
    f.pressAlbums(Action::Import, {});
    ASSERT_NE(qobject_cast<TransferProgressWindow *>(f.window.feedbackWindow()), nullptr);
    ASSERT_TRUE(f.settle(ended));
    expected = f.onDevice();
    EXPECT_EQ(expected.albums.value("Holiday").size(), 3) << expected;
    EXPECT_EQ(f.shown(), expected);

    // 5. Add a picture of that album and one of "Holiday" to "Trip 2024"
    // from the Photo Library.
    const PhotoRecordPtr renamed = f.album("Trip 2024");
    ASSERT_TRUE(renamed);
    const PhotoList inAlbum1 = f.browser()->albumPhotos(f.album(fromComputer)->albumZpk);
    ASSERT_GE(inAlbum1->size(), 1);
    // Holiday's first UUID in sorted order becomes the picture the two albums will share.
    const QString sharedUuid = expected.albums.value("Holiday").value(0);
    ASSERT_TRUE(f.browser()->enterCategory(PhotoCategory::PhotoLibrary));
    CategoryView *library = f.browser()->currentView();
    // Rows are matched by key for the album's picture and by UUID for Holiday's; exactly two must
    // end up selected.
    for (int row = 0; row < library->list()->size(); ++row)
        if (library->list()->at(row)->photoZpk == inAlbum1->first()->photoZpk ||
            f.uuid(library->list()->at(row)) == sharedUuid)
            library->gridView()->selectionModel()->select(library->gridView()->model()->index(row, 0),
                                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ASSERT_EQ(library->selectedPhotos().size(), 2);
    // The album chooser answers with UUID text, the same way the flows identify albums.
    f.nextAlbums = {UuidText::ofRecord(renamed->albumUUID, renamed->albumUUIDString, f.textUuids)};
    ended = f.ended;
    library->button(CategoryView::Action::AddToAlbum)->click();
    // Only albums from a computer that hold pictures are offered.
    ASSERT_TRUE(f.offeredAlbums);
    for (const PhotoRecordPtr &a : *f.offeredAlbums)
        EXPECT_EQ(a->albumKind, 1550) << a->albumTitle.toStdString();
    ASSERT_TRUE(f.settle(ended));
    const QString movedUuid = f.uuid(inAlbum1->first());
    expected = f.onDevice();
    EXPECT_TRUE(expected.albums.value("Trip 2024").contains(movedUuid)) << expected;
    // Adding links the picture into the target; it stays in its first album.
    EXPECT_TRUE(expected.albums.value(fromComputer).contains(movedUuid)) << expected;
    EXPECT_TRUE(expected.albums.value("Trip 2024").contains(sharedUuid)) << expected;
    EXPECT_EQ(f.shown(), expected);

    // 6. Deleting that picture in "Trip 2024" deletes it from the device:
    // from the library and from its first album too, and the question says so.
    ASSERT_TRUE(f.browser()->openSingleAlbum(f.album("Trip 2024")->albumZpk));
    CategoryView *single = f.browser()->currentView();
    for (int row = 0; row < single->list()->size(); ++row)
        if (f.uuid(single->list()->at(row)) == movedUuid)
            single->gridView()->selectionModel()->select(single->gridView()->model()->index(row, 0),
                                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ASSERT_EQ(single->selectedPhotos().size(), 1);
    ended = f.ended;
    single->button(CategoryView::Action::Delete)->click();
    // The question for a picture in an album names that album.
    EXPECT_EQ(f.questions.last(), text("NVXEdit_Confirm_Remove_Album_Item_Single").arg("Trip 2024"));
    ASSERT_TRUE(f.settle(ended));
    expected = f.onDevice();
    EXPECT_FALSE(expected.library.contains(movedUuid)) << expected;
    for (auto it = expected.albums.cbegin(); it != expected.albums.cend(); ++it)
        EXPECT_FALSE(it.value().contains(movedUuid)) << it.key().toStdString();
    // 3 pictures, plus the 2 added in step 5, minus the one just deleted, leaves 4.
    EXPECT_EQ(expected.albums.value("Trip 2024").size(), 4);
    EXPECT_EQ(f.shown(), expected);

    // 7. Deleting "Holiday" deletes the album and its pictures that are in
    // no other album.
    const QStringList holidayPictures = expected.albums.value("Holiday");
    ended = f.ended;
    f.pressAlbums(Action::Delete, {f.album("Holiday")->albumZpk});
    EXPECT_EQ(f.questions.last(), text("MSG_COM_Confirm_Remove_Album_Single").arg("Holiday"));
    ASSERT_TRUE(f.settle(ended));
    expected = f.onDevice();
    EXPECT_FALSE(expected.albums.contains("Holiday")) << expected;
    // The picture "Trip 2024" shares stays there and in the library.
    for (const QString &u : holidayPictures)
        EXPECT_EQ(expected.library.contains(u), u == sharedUuid) << u.toStdString() << expected;
    EXPECT_TRUE(expected.albums.value("Trip 2024").contains(sharedUuid)) << expected;
    EXPECT_TRUE(expected.albums.contains("Trip 2024"));
    EXPECT_EQ(f.shown(), expected);

    // 8. Deleting a picture in the Photo Library takes it out of its albums.
    const PhotoList trip2024 = f.browser()->albumPhotos(f.album("Trip 2024")->albumZpk);
    ASSERT_FALSE(trip2024->isEmpty());
    const QString goneUuid = f.uuid(trip2024->first());
    ASSERT_TRUE(f.browser()->enterCategory(PhotoCategory::PhotoLibrary));
    CategoryView *libraryView = f.browser()->currentView();
    // The library view may still hold the selection from step 5, so it is cleared before the
    // single row is picked.
    libraryView->gridView()->selectionModel()->clearSelection();
    for (int row = 0; row < libraryView->list()->size(); ++row)
        if (f.uuid(libraryView->list()->at(row)) == goneUuid)
            libraryView->gridView()->selectionModel()->select(libraryView->gridView()->model()->index(row, 0),
                                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ASSERT_EQ(libraryView->selectedPhotos().size(), 1);
    ended = f.ended;
    libraryView->button(CategoryView::Action::Delete)->click();
    EXPECT_EQ(f.questions.last(), text("NVXEdit_Confirm_Remove_Library_Item_Single"));
    ASSERT_TRUE(f.settle(ended));
    expected = f.onDevice();
    EXPECT_FALSE(expected.library.contains(goneUuid));
    EXPECT_FALSE(expected.albums.value("Trip 2024").contains(goneUuid)) << expected;
    EXPECT_EQ(f.shown(), expected);
    EXPECT_EQ(f.window.alert(), nullptr) << "no edit reported a failure";
}

// Two release families and the demo device run the same sequence of edits.
INSTANTIATE_TEST_SUITE_P(Families, AlbumEdits, ::testing::Values("6", "8.3", "demo"));

TEST(AlbumEditChecks, SelectionsThatCannotBeEditedGiveTheirAlertAndSendNothing)
{
    EditFixture f(QStringLiteral("8.3"), [] {
        DeviceOptions o;
        o.cameraRoll = 12; // with videos: the Video card exists
        return o;
    }());
    ASSERT_FALSE(::testing::Test::HasFailure());
    const int synced = f.album("Album 1")->albumZpk;
    const int made = f.album("Album 2")->albumZpk;
    // "Album 2" is the album the fixture makes on the device, kind 2, which the cases below rely
    // on.
    ASSERT_EQ(f.album("Album 2")->albumKind, 2);
    f.enterAlbums();
    // Key -100 is the Video card, present because the camera roll holds videos.
    ASSERT_NE(f.albums()->card(-100), nullptr);
    const Holdings before = f.onDevice();

    // The Video card opens every video of the device, with nothing to
    // import into it or delete from it there.
    ASSERT_TRUE(f.browser()->openSingleAlbum(-100));
    CategoryView *videos = f.browser()->currentView();
    // The Video view lists as many entries as its card counts.
    EXPECT_EQ(videos->list()->size(), f.albums()->card(-100)->photoCounts());
    for (const PhotoRecordPtr &p : std::as_const(*videos->list()))
        EXPECT_EQ(p->photoKind, 1);
    EXPECT_EQ(videos->button(CategoryView::Action::Import), nullptr);
    EXPECT_EQ(videos->button(CategoryView::Action::Delete), nullptr);
    // Nor does an album made on the device; one from a computer does.
    ASSERT_TRUE(f.browser()->openSingleAlbum(made));
    EXPECT_EQ(f.browser()->currentView()->button(CategoryView::Action::Import), nullptr);
    ASSERT_TRUE(f.browser()->openSingleAlbum(synced));
    EXPECT_NE(f.browser()->currentView()->button(CategoryView::Action::Import), nullptr);
    f.enterAlbums();

    const struct {
        Action action;
        QList<int> keys;
        const char *informative;
    } cases[] = {
        {Action::Rename, {synced, made}, "MSG_COM_No_Item_Selected_Album_Only"},
        {Action::Rename, {made}, "MSG_COM_No_Item_Selected_Album_Single"},
        {Action::Rename, {-100}, "MSG_COM_No_Item_Selected_Album_Single"},
        {Action::Delete, {made}, "MSG_COM_No_Item_Selected_Album_Single"},
        {Action::Delete, {synced, made}, "MSG_COM_No_Item_Selected_Albums"},
        {Action::Delete, {synced, -100}, "MSG_COM_No_Item_Selected_Albums"},
        {Action::Delete, {-100, synced}, "MSG_COM_No_Item_Selected_Album_Single"},
    };
    // Each case must raise an alert with its text, ask nothing and open no feedback window. The
    // same two keys in a different order can give a different text ({synced, -100} against {-100,
    // synced}).
    for (const auto &c : cases) {
        SCOPED_TRACE(c.informative);
        f.nextName = QStringLiteral("Renamed");
        f.questions.clear();
        // The cards in the order asked (the view asks in card order; the
        // flow judges the keys in the order it gets them).
        f.window.flows()->albumsAction(c.action, c.keys);
        ASSERT_NE(f.window.alert(), nullptr);
        EXPECT_EQ(f.window.alert()->informativeText(), text(c.informative));
        EXPECT_TRUE(f.questions.isEmpty());
        EXPECT_EQ(f.window.feedbackWindow(), nullptr);
        f.window.alert()->close();
        // Waiting for the alert to go makes sure the next case reads a new alert, not this one.
        spinUntil([&] { return f.window.alert() == nullptr; }, 1000);
    }
    // No refused action changed the device.
    EXPECT_EQ(f.onDevice(), before);
}

TEST(AlbumEditChecks, AlbumsExportEachIntoItsOwnFolderWhateverTheirTitles)
{
    DeviceOptions o;
    o.cameraRoll = 12;
    // Two albums share a title, one is called "video", and "../up" would point outside a naive
    // path.
    o.albumTitles = {QStringLiteral("Flag"), QStringLiteral("Flag"), QStringLiteral("video"),
                     QStringLiteral("../up")};
    EditFixture f(QStringLiteral("8.3"), o);
    ASSERT_FALSE(::testing::Test::HasFailure());
    QList<int> keys;
    QMap<int, QStringList> names;
    for (const PhotoRecordPtr &a : *f.browser()->lists().albums) {
        const PhotoList photos = f.browser()->albumPhotos(a->albumZpk);
        // Empty albums are left out of the selection and the expected folders.
        if (photos->isEmpty())
            continue;
        keys << a->albumZpk;
        for (const PhotoRecordPtr &p : *photos)
            names[a->albumZpk] << p->photoName;
    }
    ASSERT_GE(keys.size(), 2);
    // The Video card exports as a folder of its own.
    keys << -100;
    const PhotoList videos = f.browser()->albumPhotos(-100);
    for (const PhotoRecordPtr &p : std::as_const(*videos))
        names[-100] << p->photoName;
    f.pressAlbums(Action::Export, keys);
    ASSERT_NE(qobject_cast<TransferProgressWindow *>(f.window.feedbackWindow()), nullptr);
    // The export first shows its result window; after that, feedback windows are closed until none
    // is left.
    ASSERT_TRUE(spinUntil(
        [&] { return qobject_cast<TransferResultWindow *>(f.window.feedbackWindow()) != nullptr; }, 20000));
    ASSERT_TRUE(spinUntil(
        [&] {
            if (FeedbackWindow *w = f.window.feedbackWindow())
                w->close();
            return f.window.feedbackWindow() == nullptr;
        },
        5000));
    // One folder per album, directly in the export folder, each with
    // exactly that album's pictures; nothing outside it.
    EXPECT_EQ(QDir(f.exportDir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{"Snapvale export"});
    const QString root = f.exportDir.path() + "/Snapvale export";
    // ("../up" becomes ".._up": one folder, inside.)
    const QStringList folders = QDir(root).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    // One folder per exported key, so the two "Flag" albums land in separate folders.
    EXPECT_EQ(folders.size(), keys.size()) << folders.join(',').toStdString();
    EXPECT_TRUE(QDir(root).entryList(QDir::Files).isEmpty());
    QList<QStringList> exported;
    for (const QString &folder : folders) {
        QStringList files = QDir(root + "/" + folder).entryList(QDir::Files);
        files.sort();
        exported << files;
    }
    QList<QStringList> wanted;
    for (int key : keys) {
        QStringList n = names.value(key);
        n.sort();
        wanted << n;
    }
    // The folder names are not predicted, so the sorted file lists are compared as a whole.
    std::sort(exported.begin(), exported.end());
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(exported, wanted);
    // Nothing was written next to the export folder through "../up".
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(f.exportDir.path()).dir().filePath("up")));

    // Only empty albums selected: nothing happens and nothing is said.
    f.nextName = QStringLiteral("Empty");
    f.pressAlbums(Action::NewAlbum, {});
    ASSERT_TRUE(spinUntil([&] { return f.album("Empty") && !f.browser()->isUpdating(); }, 10000));
    // An export of only empty albums opens no window and raises no alert.
    f.pressAlbums(Action::Export, {f.album("Empty")->albumZpk});
    EXPECT_EQ(f.window.feedbackWindow(), nullptr);
    EXPECT_EQ(f.window.alert(), nullptr);
}

TEST(AlbumEditChecks, AnEditTheDeviceRefusesIsToldAndTheWindowShowsTheDeviceUnchanged)
{
    EditFixture f(QStringLiteral("6"));
    ASSERT_FALSE(::testing::Test::HasFailure());
    const Holdings before = f.onDevice();
    // A fault in the simulated sync agent makes the device refuse the rename.
    SimulatedSyncAgent::of(f.device)->faults().connectionInvalidBeforeAllowed = 1000;
    f.nextName = QStringLiteral("Never");
    const int ended = f.ended;
    f.pressAlbums(Action::Rename, {f.album("Album 1")->albumZpk});
    ASSERT_TRUE(f.settle(ended));
    ASSERT_NE(f.window.alert(), nullptr);
    // The alert's title is the edit failure, and its detail gives some reason.
    EXPECT_EQ(f.window.alert()->text(), text("NVXEdit_Failed"));
    EXPECT_FALSE(f.window.alert()->informativeText().isEmpty());
    EXPECT_EQ(f.onDevice(), before);
    EXPECT_EQ(f.shown(), before);
    // No album with the refused name appears in the browser.
    EXPECT_EQ(f.album("Never"), nullptr);
}

TEST(AlbumEditChecks, ADeviceThatTakesNoChangesRefusesEveryEditBeforeAnyQuestion)
{
    // The fifth argument makes the backend report a device that takes no writes.
    EditFixture f(QStringLiteral("8.3"), {}, false, false, true);
    ASSERT_FALSE(::testing::Test::HasFailure());
    const Holdings before = f.onDevice();
    // Enters the Photo Library and selects its first picture for the library cases.
    const auto library = [&]() {
        EXPECT_TRUE(f.browser()->enterCategory(PhotoCategory::PhotoLibrary));
        CategoryView *view = f.browser()->currentView();
        view->gridView()->selectionModel()->select(view->gridView()->model()->index(0, 0),
                                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
        return view;
    };
    bool asked = false;
    // Both choosers are replaced so that any request for pictures sets asked.
    f.window.flows()->setPictureChooser([&](QWidget *, auto) { asked = true; });
    f.window.flows()->setFolderPictureChooser([&](QWidget *, auto) { asked = true; });
    const struct {
        const char *title;
        std::function<void()> start;
    } cases[] = {
        {"MSG_Function_Name_Prompt_NewAlbum", [&] { f.pressAlbums(Action::NewAlbum, {}); }},
        {"MSG_Function_Name_Prompt_Rename", [&] { f.pressAlbums(Action::Rename, {f.album("Album 1")->albumZpk}); }},
        {"MSG_Function_Name_Prompt_Delete", [&] { f.pressAlbums(Action::Delete, {f.album("Album 1")->albumZpk}); }},
        {"MSG_Function_Name_Prompt_Import", [&] { f.pressAlbums(Action::Import, {}); }},
        {"MSG_Function_Name_Prompt_Import",
         [&] { library()->button(CategoryView::Action::Import)->click(); }},
        {"MSG_Function_Name_Prompt_Delete",
         [&] { library()->button(CategoryView::Action::Delete)->click(); }},
        {"MSG_Function_Name_Prompt_AddToAlbum",
         [&] { library()->button(CategoryView::Action::AddToAlbum)->click(); }},
        {"MSG_Function_Name_Prompt_Import", [&] { f.window.flows()->importIntoDevice(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        c.start();
        // Each case must raise the read-only alert titled after its own action, before any
        // chooser, question or window.
        ASSERT_NE(f.window.alert(), nullptr);
        EXPECT_EQ(f.window.alert()->text(), text(c.title));
        EXPECT_EQ(f.window.alert()->informativeText(), text("NVXEdit_Read_Only_Device"));
        f.window.alert()->close();
        // Nothing was asked and nothing started.
        EXPECT_FALSE(asked);
        EXPECT_TRUE(f.questions.isEmpty());
        EXPECT_TRUE(f.offeredNames.isEmpty());
        // The album chooser was never reached, so offeredAlbums is still null.
        EXPECT_FALSE(f.offeredAlbums);
        EXPECT_EQ(f.window.feedbackWindow(), nullptr);
        spinUntil([] { return false; }, 20);
    }
    EXPECT_EQ(f.onDevice(), before);
}

TEST(AlbumEditChecks, ADepartureDuringAnImportShowsNoResultNoFailureAndNothingOfThatDevice)
{
    DeviceOptions slow;
    // 15 ms per request slows the sync enough for the detach to land while the import is running.
    slow.link.requestLatency = std::chrono::milliseconds(15);
    EditFixture f(QStringLiteral("8.3"), slow);
    ASSERT_FALSE(::testing::Test::HasFailure());
    f.nextPictures = records(writePictures(f.dir.file("many"), "m", 6, 3));
    ASSERT_TRUE(f.browser()->enterCategory(PhotoCategory::PhotoLibrary));
    f.browser()->currentView()->button(CategoryView::Action::Import)->click();
    QPointer<FeedbackWindow> progress = f.window.feedbackWindow();
    ASSERT_FALSE(progress.isNull());
    // The import runs for 150 ms before the device is pulled.
    spinUntil([] { return false; }, 150);
    SimulatedDeviceHub::instance().detach(f.device);
    ASSERT_TRUE(spinUntil([&] { return f.window.session() == nullptr; }, 10000));
    EXPECT_TRUE(spinUntil([&] { return progress.isNull() || !progress->isVisible(); }, 10000));
    spinUntil([] { return false; }, 500);
    EXPECT_EQ(f.window.currentView(), MainWindow::View::NoDevice);
    EXPECT_EQ(f.window.feedbackWindow(), nullptr);
    EXPECT_EQ(f.window.alert(), nullptr);
    // An import cut off by the device leaving does not fire editEnded.
    EXPECT_EQ(f.ended, 0);
}

TEST(AlbumEditChecks, ADepartureDuringAnyEditClosesItsWaitWindowAndTellsNothing)
{
    // Every edit that runs under the wait window, started on a slow link so
    // the device leaves while the sync runs.
    const auto selectLibraryPicture = [](EditFixture &f) {
        EXPECT_TRUE(f.browser()->enterCategory(PhotoCategory::PhotoLibrary));
        CategoryView *library = f.browser()->currentView();
        library->gridView()->selectionModel()->select(library->gridView()->model()->index(0, 0),
                                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
        return library;
    };
    const struct {
        const char *name;
        std::function<void(EditFixture &)> start;
    } cases[] = {
        {"rename",
         [](EditFixture &f) {
             f.nextName = QStringLiteral("Gone with the device");
             f.pressAlbums(Action::Rename, {f.album("Album 1")->albumZpk});
         }},
        {"delete album", [](EditFixture &f) { f.pressAlbums(Action::Delete, {f.album("Album 1")->albumZpk}); }},
        {"delete library picture",
         [&](EditFixture &f) {
             selectLibraryPicture(f)->button(CategoryView::Action::Delete)->click();
         }},
        {"add to album",
         [&](EditFixture &f) {
             const PhotoRecordPtr target = f.album("Album 3");
             f.nextAlbums = {UuidText::ofRecord(target->albumUUID, target->albumUUIDString, f.textUuids)};
             selectLibraryPicture(f)->button(CategoryView::Action::AddToAlbum)->click();
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DeviceOptions slow;
        slow.link.requestLatency = std::chrono::milliseconds(15);
        // Each case builds a fresh fixture on family 6, because its device is detached at the end.
        EditFixture f(QStringLiteral("6"), slow);
        ASSERT_FALSE(::testing::Test::HasFailure());
        c.start(f);
        QPointer<FeedbackWindow> wait = f.window.feedbackWindow();
        ASSERT_NE(qobject_cast<EditWaitWindow *>(wait.data()), nullptr);
        // The edit runs for 60 ms before the device leaves, so the departure falls inside the
        // sync.
        spinUntil([] { return false; }, 60);
        SimulatedDeviceHub::instance().detach(f.device);
        ASSERT_TRUE(spinUntil([&] { return f.window.session() == nullptr; }, 10000));
        EXPECT_TRUE(spinUntil([&] { return wait.isNull() || !wait->isVisible(); }, 10000));
        spinUntil([] { return false; }, 500);
        EXPECT_EQ(f.window.currentView(), MainWindow::View::NoDevice);
        EXPECT_EQ(f.window.feedbackWindow(), nullptr);
        EXPECT_EQ(f.window.alert(), nullptr);
        EXPECT_EQ(f.ended, 0);
    }
}

namespace {

// A failed ASSERT returns only from this helper; the caller goes on.
void pressOk(ChoiceDialog *dialog)
{
    ASSERT_NE(dialog->okButton(), nullptr);
    dialog->okButton()->click();
}

} // namespace

TEST(AlbumEditChecks, TheNameAndAlbumDialogsDriveRenameAndAddToAlbumAndCloseWithTheDevice)
{
    // The third argument, realDialogs, makes the program's own name, folder and album dialogs
    // appear.
    EditFixture f(QStringLiteral("8.3"), {}, true);
    ASSERT_FALSE(::testing::Test::HasFailure());
    const int key = f.album("Album 1")->albumZpk;

    // Rename through the name dialog, which starts from the album's title.
    int ended = f.ended;
    f.pressAlbums(Action::Rename, {key});
    // The dialog is found among the window's children, and a QPointer notices when it is deleted.
    QPointer<AlbumNameDialog> name = f.window.findChild<AlbumNameDialog *>();
    ASSERT_FALSE(name.isNull());
    EXPECT_EQ(name->nameField()->text(), QStringLiteral("Album 1"));
    name->nameField()->setText(QStringLiteral("Renamed in the dialog"));
    pressOk(name);
    ASSERT_TRUE(f.settle(ended));
    Holdings device = f.onDevice();
    EXPECT_TRUE(device.albums.contains("Renamed in the dialog")) << device;
    EXPECT_EQ(f.shown(), device);

    // Add to album through its dialog: the first offered album ticked.
    ASSERT_TRUE(f.browser()->enterCategory(PhotoCategory::PhotoLibrary));
    CategoryView *library = f.browser()->currentView();
    PhotoRecordPtr outside; // a library picture not in the renamed album yet
    const PhotoList members = f.browser()->albumPhotos(key);
    for (int row = 0; row < library->list()->size() && !outside; ++row) {
        const PhotoRecordPtr p = library->list()->at(row);
        // Pictures are compared by UUID text, since a library row and an album member can be
        // different records.
        if (std::none_of(members->cbegin(), members->cend(), [&](const PhotoRecordPtr &m) { return f.uuid(m) == f.uuid(p); })) {
            outside = p;
            library->gridView()->selectionModel()->select(library->gridView()->model()->index(row, 0),
                                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    ASSERT_TRUE(outside);
    ended = f.ended;
    library->button(CategoryView::Action::AddToAlbum)->click();
    QPointer<AddToAlbumDialog> add = f.window.findChild<AddToAlbumDialog *>();
    ASSERT_FALSE(add.isNull());
    // A dialog row's index in albumUuids is also the index of its check box.
    const int row = int(add->albumUuids().indexOf(UuidText::ofRecord(
        f.album("Renamed in the dialog")->albumUUID, f.album("Renamed in the dialog")->albumUUIDString, f.textUuids)));
    ASSERT_GE(row, 0);
    add->albumBoxes().at(row)->setChecked(true);
    pressOk(add);
    ASSERT_TRUE(f.settle(ended));
    device = f.onDevice();
    EXPECT_TRUE(device.albums.value("Renamed in the dialog").contains(f.uuid(outside))) << device;
    EXPECT_EQ(f.shown(), device);

    // A folder as an album through the folder dialog and the picker: its
    // pictures and those of its subfolders, not a picture reached through
    // a symbolic link, and no file that is not a picture.
    const QString folder = f.dir.file("Summer");
    const QStringList inside = writePictures(folder, "s", 2, 21) + writePictures(folder + "/deeper", "d", 1, 31);
    writePictures(f.dir.file("elsewhere"), "x", 2, 41);
    // The link leads to 2 more pictures, and notes.txt is not a picture; neither may be picked, so
    // 3 remain.
    ASSERT_TRUE(QFile::link(f.dir.file("elsewhere"), folder + "/linked"));
    QFile notes(folder + "/notes.txt");
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("not a picture");
    notes.close();
    ended = f.ended;
    f.pressAlbums(Action::Import, {});
    QFileDialog *folders = f.window.findChild<QFileDialog *>();
    ASSERT_NE(folders, nullptr);
    folders->setDirectory(f.dir.path());
    folders->selectFile(folder);
    static_cast<QDialog *>(folders)->accept();
    QPointer<ImportPicker> picker;
    // The picker loads the folder asynchronously; its records are read only once loading has
    // finished.
    ASSERT_TRUE(spinUntil([&] {
        picker = f.window.findChild<ImportPicker *>();
        return picker && !picker->isLoading();
    }, 20000));
    EXPECT_EQ(picker->records().size(), inside.size());
    pressOk(picker);
    ASSERT_TRUE(f.settle(ended));
    device = f.onDevice();
    EXPECT_EQ(device.albums.value("Summer").size(), inside.size()) << device;
    EXPECT_EQ(f.shown(), device);

    // A question open when the device leaves closes, and nothing follows.
    f.pressAlbums(Action::NewAlbum, {});
    name = f.window.findChild<AlbumNameDialog *>();
    ASSERT_FALSE(name.isNull());
    SimulatedDeviceHub::instance().detach(f.device);
    ASSERT_TRUE(spinUntil([&] { return f.window.session() == nullptr; }, 10000));
    // The open name dialog is deleted once the session ends.
    EXPECT_TRUE(spinUntil([&] { return name.isNull(); }, 5000));
    EXPECT_EQ(f.window.feedbackWindow(), nullptr);
    EXPECT_EQ(f.window.alert(), nullptr);
}

// Rename and Delete are offered only while the selection holds albums from a
// computer; an album made on the device or the Video card in it disables
// both, and their tooltips say why. Export stays.
TEST(AlbumEditChecks, RenameAndDeleteAreOfferedOnlyForAlbumsFromAComputer)
{
    EditFixture f(QStringLiteral("8.3"), [] {
        DeviceOptions o;
        o.cameraRoll = 12; // with videos: the Video card exists
        return o;
    }());
    ASSERT_FALSE(::testing::Test::HasFailure());
    const int synced = f.album("Album 1")->albumZpk;
    const int made = f.album("Album 2")->albumZpk;
    f.enterAlbums();
    ASSERT_NE(f.albums()->card(-100), nullptr);
    const struct {
        QList<int> keys;
        bool editable;
    } cases[] = {
        {{synced}, true},
        {{synced, f.album("Album 3")->albumZpk}, true},
        {{made}, false},
        {{-100}, false},
        {{synced, made}, false},
        {{synced, -100}, false},
    };
    // With confirm cleared, a question reached by a key is recorded but not answered.
    f.confirm = false;
    for (const auto &c : cases) {
        // The trace shows the selected keys of a failing case.
        SCOPED_TRACE(::testing::PrintToString(std::vector<int>(c.keys.cbegin(), c.keys.cend())));
        f.albums()->selectKeys(c.keys);
        EXPECT_TRUE(f.albums()->button(Action::Export)->isEnabled());
        EXPECT_EQ(f.albums()->button(Action::Rename)->isEnabled(), c.editable);
        EXPECT_EQ(f.albums()->button(Action::Delete)->isEnabled(), c.editable);
        EXPECT_EQ(f.albums()->button(Action::Rename)->toolTip(),
                  text(c.editable ? "MSG_Function_Name_Prompt_Rename" : "NVXAlbums_Rename_Not_Possible"));
        EXPECT_EQ(f.albums()->button(Action::Delete)->toolTip(),
                  text(c.editable ? "MSG_Function_Name_Prompt_Delete" : "NVXAlbums_Delete_Not_Possible"));
        // The keys do not reach a disabled action either.
        QTest::keyClick(f.albums(), Qt::Key_Delete);
        QTest::keyClick(f.albums(), Qt::Key_F2);
        // Answered "no": nothing is sent, but the question was asked.
        EXPECT_EQ(f.questions.size(), c.editable ? 1 : 0);
        EXPECT_EQ(f.window.feedbackWindow(), nullptr);
        f.questions.clear();
        // An alert raised by a key press is closed so that it cannot carry into the next case.
        if (f.window.alert()) {
            f.window.alert()->close();
            spinUntil([&] { return f.window.alert() == nullptr; }, 1000);
        }
    }
}

// A new album or a new name must differ from every other album's title
// (ignoring case and surrounding spaces): the name dialog says so under its
// field and stays open, and nothing is sent.
TEST(AlbumEditChecks, ANameAnotherAlbumHasIsRefusedUnderTheNameField)
{
    EditFixture f(QStringLiteral("6"), {}, true);
    ASSERT_FALSE(::testing::Test::HasFailure());
    const Holdings before = f.onDevice();
    f.confirm = false;
    const struct {
        Action action;
        const char *typed;
        const char *taken; // the other album's title, as the reason quotes it
    } cases[] = {
        {Action::Rename, "album 3", "Album 3"},
        {Action::Rename, "  ALBUM 2 ", "Album 2"}, // made on the device
        {Action::NewAlbum, "Album 1", "Album 1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        // Rename works on "Album 1"; a new album takes no keys.
        f.pressAlbums(c.action, c.action == Action::Rename ? QList<int>{f.album("Album 1")->albumZpk} : QList<int>{});
        QPointer<AlbumNameDialog> name = f.window.findChild<AlbumNameDialog *>();
        ASSERT_FALSE(name.isNull());
        name->nameField()->setText(QString::fromUtf8(c.typed));
        pressOk(name);
        // The reason quotes the other album's title as stored, not as it was typed.
        EXPECT_EQ(name->problemText(), text("Rename_Problem_Taken").arg(QString::fromLatin1(c.taken)));
        EXPECT_TRUE(name->isVisible());
        EXPECT_EQ(f.window.feedbackWindow(), nullptr);
        // After rejecting, the test waits for the dialog's deletion so that findChild finds the
        // next one.
        name->reject();
        ASSERT_TRUE(spinUntil([&] { return name.isNull(); }, 5000));
    }
    // Its own title in another case is no clash.
    f.pressAlbums(Action::Rename, {f.album("Album 1")->albumZpk});
    QPointer<AlbumNameDialog> name = f.window.findChild<AlbumNameDialog *>();
    ASSERT_FALSE(name.isNull());
    name->nameField()->setText(QStringLiteral("ALBUM 1"));
    const int ended = f.ended;
    pressOk(name);
    // The dialog either closed or accepted the name without a problem.
    EXPECT_TRUE(name.isNull() || name->problemText().isEmpty());
    ASSERT_TRUE(f.settle(ended));
    Holdings expected = before;
    // take moves Album 1's pictures under the new key, so the expected holdings differ only in the
    // title's case.
    expected.albums.insert("ALBUM 1", expected.albums.take("Album 1"));
    EXPECT_EQ(f.onDevice(), expected);
}

// The header of My Albums, the sidebar and the overview count the same
// thing: the device's albums, not the Video and Panoramas cards.
TEST(AlbumEditChecks, TheAlbumCountIsTheSameInTheHeaderTheSidebarAndTheOverview)
{
    EditFixture f(QStringLiteral("8.3"), [] {
        DeviceOptions o;
        // 45 camera roll items bring both videos and panoramas, so both cards appear.
        o.cameraRoll = 45; // videos and panoramas: both pseudo cards
        return o;
    }());
    ASSERT_FALSE(::testing::Test::HasFailure());
    f.enterAlbums();
    ASSERT_NE(f.albums()->card(-100), nullptr);
    // Key -101 is the Panoramas card.
    ASSERT_NE(f.albums()->card(-101), nullptr);
    const int albums = int(f.browser()->lists().albums->size());
    // The generated device has 3 albums; the two cards must not add to that count.
    EXPECT_EQ(albums, 3);
    EXPECT_EQ(f.albums()->titleText(), text("NVXBrowser_Title_Count")
                                           .arg(PhotoCategories::displayName(PhotoCategory::MyAlbums))
                                           .arg(albums));
    EXPECT_EQ(f.browser()->menuEntry(PhotoCategory::MyAlbums)->count(), albums);
    ASSERT_NE(f.window.overview(), nullptr);
    EXPECT_EQ(f.window.overview()->nameButton(PhotoCategory::MyAlbums)->count(), albums);
}

// A picture the Photo Library shows that the device does not count as
// synced (it is in no synced album) cannot be deleted by a sync: the edit is
// refused before anything is sent, the window says why, and the device
// keeps it.
TEST(AlbumEditChecks, ADeletionASyncCannotDoIsRefusedWithTheReason)
{
    EditFixture f(QStringLiteral("8.3"));
    ASSERT_FALSE(::testing::Test::HasFailure());
    // A library picture in no album, taken out of the library album on the
    // device after the window read it.
    PhotoRecordPtr loose;
    // The loose picture is the first library picture, by key, that no album lists.
    for (const PhotoRecordPtr &p : *f.browser()->lists().photoLibrary) {
        bool inAlbum = false;
        for (const PhotoRecordPtr &a : *f.browser()->lists().albums)
            for (const PhotoRecordPtr &m : *f.browser()->albumPhotos(a->albumZpk))
                inAlbum = inAlbum || m->photoZpk == p->photoZpk;
        if (!inAlbum && !loose)
            loose = p;
    }
    ASSERT_TRUE(loose);
    {
        // The picture is removed straight from the simulated device's database file, behind the
        // window's back, so the browser still lists it.
        SqliteDatabase db(f.folder + "/Media/PhotoData/Photos.sqlite", SqliteDatabase::Mode::ReadWriteCreate);
        // Keeps SQLite from checkpointing the write-ahead log when this connection closes.
        sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM Z_17ASSETS WHERE Z_24ASSETS = %1").arg(loose->photoZpk)));
    }
    // The baseline is read after the change, so it is the state the refused deletion must leave
    // untouched.
    const Holdings before = f.onDevice();
    ASSERT_TRUE(f.browser()->enterCategory(PhotoCategory::PhotoLibrary));
    CategoryView *library = f.browser()->currentView();
    for (int row = 0; row < library->list()->size(); ++row)
        if (library->list()->at(row)->photoZpk == loose->photoZpk)
            library->gridView()->selectionModel()->select(library->gridView()->model()->index(row, 0),
                                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ASSERT_EQ(library->selectedPhotos().size(), 1);
    const int ended = f.ended;
    library->button(CategoryView::Action::Delete)->click();
    ASSERT_TRUE(f.settle(ended));
    ASSERT_NE(f.window.alert(), nullptr);
    EXPECT_EQ(f.window.alert()->text(), text("NVXEdit_Failed"));
    // The reason names the picture's file name, followed by " (picture".
    EXPECT_TRUE(f.window.alert()->informativeText().contains(loose->photoName + " (picture"))
        << f.window.alert()->informativeText().toStdString();
    // No message reached the sync agent: the refusal happened before anything was sent.
    EXPECT_TRUE(SimulatedSyncAgent::of(f.device)->hostMessages().isEmpty());
    EXPECT_EQ(f.onDevice(), before);
}
