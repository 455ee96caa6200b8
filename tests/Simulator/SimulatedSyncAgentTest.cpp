// The sync agent of simulated devices, driven through the call set by hand.

#include "AirTrafficHost.h"
#include "ThumbnailContainer.h"
#include "SimulatedSyncConnection.h"
#include "SyncFixture.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFileInfo>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The device's database and log, as bytes: unchanged means untouched.
QByteArray libraryDigest(const QString &media)
{
    // Hashes the database file and then its write-ahead log; a file that cannot be opened adds
    // nothing, and the -shm index is left out, so only the stored content and its log count.
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (const char *suffix : {"", "-wal"}) {
        QFile f(media + "/PhotoData/Photos.sqlite" + suffix);
        if (f.open(QIODevice::ReadOnly))
            h.addData(f.readAll());
    }
    return h.result();
}

// Runs one query on a fresh read-only connection and returns column 0 of every row as text, with a
// null string for SQL NULL; a query that fails to prepare gives an empty list.
QStringList column(const QString &media, const char *sql)
{
    QStringList out;
    sqlite3 *db = nullptr;
    sqlite3_open_v2((media + "/PhotoData/Photos.sqlite").toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW) {
            const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
            out << (t ? QString::fromUtf8(t) : QString());
        }
    // Finalizing and closing run on every path, so no connection outlives the call while the agent
    // works on the same file.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// Opens the library read-write for one change made outside the agent; a failing statement is
// reported with SQLite's own message.
void execute(const QString &media, const QString &sql)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2((media + "/PhotoData/Photos.sqlite").toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    EXPECT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// Every entry below `folder`, a file with a digest of its bytes: equal
// means untouched.
std::string tree(const QString &folder)
{
    QStringList out;
    // Lists every entry below the folder, hidden and system ones included, without the dot
    // entries.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        // An entry that cannot be opened for reading, such as a folder, is recorded as the word
        // folder instead of a digest, so a folder that appears or disappears still changes the
        // text.
        out << QDir(folder).relativeFilePath(path) + ' ' +
                   (f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex()
                                                : QByteArray("folder"));
    }
    // Iteration order is not fixed, so sorting makes two snapshots of an unchanged tree give equal
    // strings.
    out.sort();
    return out.join('\n').toStdString();
}

// The host's side up to the device's answer to the description, which the
// test has put into the media area itself.
class Conversation {
public:
    // Runs the handshake in the order the agent expects: host info, answered by SyncAllowed, then
    // a sync request for Photo and Keybag with Photo at anchor 0, answered by ReadyForSync. Both
    // answers are kept for the tests, and describe() comes only after them.
    explicit Conversation(const SyncFixture &f) : f_(f)
    {
        c = ATHostConnectionCreateWithLibrary("11.3", f.simulated(), 0);
        ATHostConnectionSendHostInfo(c, SyncSession::hostInfo(false));
        allowed = next();
        ATHostConnectionSendSyncRequest(c, {"Photo", "Keybag"}, {{"Photo", "0"}}, SyncSession::hostInfo(true));
        ready = next();
    }
    // Invalidates the connection before releasing it, so each case ends its conversation before
    // the next one starts on the same fixture.
    ~Conversation()
    {
        ATHostConnectionInvalidate(c);
        ATHostConnectionRelease(c);
    }
    // Writes the description where the agent reads it, replacing any earlier one, then reports the
    // metadata done with Photo moved to anchor 1. Returns the agent's reply: AssetManifest when it
    // asks for pictures, SyncFinished otherwise.
    QVariantMap describe(const QByteArray &description)
    {
        QDir().mkpath(f_.media() + "/Photos/Sync");
        QFile out(f_.media() + "/Photos/Sync/PhotoLibrary.plist");
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        out.write(description);
        out.close();
        ATHostConnectionSendMetadataSyncFinished(c, {{"Keybag", 1}, {"Photo", 1}}, {{"Photo", "1"}});
        return next();
    }
    // Places one container in the airlock under the asset's UUID and reports it completed with a
    // thumbnail path named after that UUID; it reads no reply, so the caller calls next() after
    // the last upload.
    void upload(const QString &uuid, const QByteArray &container)
    {
        QDir().mkpath(f_.media() + "/Airlock/Photo");
        QFile out(f_.media() + "/Airlock/Photo/" + uuid);
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        out.write(container);
        out.close();
        ATHostConnectionSendAssetCompleted(c, uuid, "Photo", "Photos/Thumbs/" + uuid + ".mthmb");
    }
    // Waits for one message with 5000 as the timeout value, and gives an empty map when none
    // arrives.
    QVariantMap next() { return ATHostConnectionReadMessage(c, {5000, nullptr}).value_or(QVariantMap()); }

    ATHostConnectionRef c;
    QVariantMap allowed, ready;

private:
    // Held by reference, so the fixture must outlive the conversation.
    const SyncFixture &f_;
};

QString name(const QVariantMap &m) { return ATCFMessageGetName(m); }
QVariantMap params(const QVariantMap &m) { return m.value("Params").toMap(); }

TEST(SimulatedSyncAgent, AnswersTheStartWithItsAnchors)
{
    SyncFixture f;
    ASSERT_TRUE(f.ok());
    Conversation talk(f);
    EXPECT_EQ(name(talk.allowed), "SyncAllowed");
    EXPECT_EQ(name(talk.ready), "ReadyForSync");
    // The anchor the device answers with, "1", is the one that describe() later sends back for
    // Photo.
    EXPECT_EQ(params(talk.ready).value("DataclassAnchors").toMap().value("Photo"), "1");
}

// Every description the device cannot take is refused with an error code
// and changes nothing.
TEST(SimulatedSyncAgent, RefusesADescriptionItCannotTakeWithoutAnyChange)
{
    SyncFixture f;
    ASSERT_TRUE(f.ok());
    QVariantMap good;
    // A valid description of the unchanged library, built by the fixture; each case below is a
    // copy with one thing changed.
    ASSERT_FALSE(f.describe({}, QString(), {}, &good).isEmpty());
    const QByteArray goodBytes = PropertyList::toBinary(good);
    auto edited = [&](const std::function<void(QVariantMap &)> &edit) {
        QVariantMap d = good;
        edit(d);
        return PropertyList::toBinary(d);
    };
    // Changes one key of the first entry in updates, so these cases need the description to hold
    // at least one update.
    auto editedItem = [&](const QString &key, const QVariant &value) {
        return edited([&](QVariantMap &d) {
            QVariantList updates = d.value("updates").toList();
            QVariantMap item = updates.first().toMap();
            item.insert(key, value);
            updates[0] = item;
            d.insert("updates", updates);
        });
    };
    const struct {
        const char *what;
        QByteArray description;
    } cases[] = {
        {"not a property list", QByteArray("this is no description")},
        {"truncated", goodBytes.left(goodBytes.size() / 2)},
        {"empty", QByteArray()},
        {"another library", edited([](QVariantMap &d) { d.insert("libraryUUID", "00000000-1111-2222-3333-444444444444"); })},
        {"no library", edited([](QVariantMap &d) { d.remove("libraryUUID"); })},
        {"updates not a list", edited([](QVariantMap &d) { d.insert("updates", "all"); })},
        {"a picture without a UUID", editedItem("uuid", "../../etc")},
        {"a picture without a date", editedItem("modificationDate", "yesterday")},
        {"an unknown item", editedItem("itemType", "Video")},
    };
    // Taken once, before the cases: every refusal must leave the database and its log byte for
    // byte as they were, checked after each case.
    const QByteArray before = libraryDigest(f.media());
    const QStringList assetsBefore = column(f.media(), "SELECT Z_PK FROM ZGENERICASSET");
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        // Each case gets a new conversation on the same device, so after a refusal the agent must
        // be able to start again.
        Conversation talk(f);
        const QVariantMap answer = talk.describe(k.description);
        EXPECT_EQ(name(answer), "SyncFinished");
        EXPECT_EQ(params(answer).value("ErrorCode").toInt(), SimulatedSyncConnection::kRefusedDescription);
        EXPECT_FALSE(params(answer).value("ErrorDescription").toString().isEmpty());
        EXPECT_EQ(libraryDigest(f.media()), before);
    }
    EXPECT_EQ(column(f.media(), "SELECT Z_PK FROM ZGENERICASSET"), assetsBefore);
    // The unchanged description itself is taken: nothing to ask, finished.
    Conversation talk(f);
    // The unedited description is taken without an ErrorCode and adds or removes no asset, which
    // shows the refusals above come from the edits alone.
    const QVariantMap answer = talk.describe(goodBytes);
    EXPECT_EQ(name(answer), "SyncFinished");
    EXPECT_FALSE(params(answer).contains("ErrorCode"));
    EXPECT_EQ(column(f.media(), "SELECT Z_PK FROM ZGENERICASSET"), assetsBefore);
}

TEST(SimulatedSyncAgent, RemovesOnlyWhatTheDescriptionLeavesOutAndKeepsItsLog)
{
    // Family 7 with four library pictures; the key list is read before anything changes, so the
    // expected keys can be derived from it.
    SyncFixture f(QStringLiteral("7"), 8LL << 30, /*library=*/4);
    ASSERT_TRUE(f.ok());
    // Library pictures are keys 3 to 6 (after two camera-roll pictures).
    const QStringList before = column(f.media(), "SELECT Z_PK FROM ZGENERICASSET ORDER BY Z_PK");
    // The file of key 4 is looked up from its row before the sync, because the row is gone
    // afterwards.
    const QStringList files = column(f.media(), "SELECT ZDIRECTORY || '/' || ZFILENAME FROM ZGENERICASSET"
                                                " WHERE Z_PK = 4");
    ASSERT_EQ(files.size(), 1);
    ASSERT_TRUE(QFileInfo::exists(f.media() + "/" + files[0]));
    QVariantMap d;
    // Key 4 is passed as the one library entry to leave out of the description.
    ASSERT_FALSE(f.describe({}, QString(), {4}, &d).isEmpty());
    Conversation talk(f);
    const QVariantMap answer = talk.describe(PropertyList::toBinary(d));
    EXPECT_EQ(name(answer), "SyncFinished");
    EXPECT_FALSE(params(answer).contains("ErrorCode"));
    // Expected keys are the starting list with only 4 removed, so 1..6 becomes 1, 2, 3, 5, 6.
    QStringList expected = before;
    expected.removeAll("4");
    EXPECT_EQ(column(f.media(), "SELECT Z_PK FROM ZGENERICASSET ORDER BY Z_PK"), expected);
    EXPECT_FALSE(QFileInfo::exists(f.media() + "/" + files[0]));
    // After the removal the database must still be in write-ahead mode, with its log and index
    // beside it.
    for (const char *suffix : {"-wal", "-shm"})
        EXPECT_TRUE(QFileInfo::exists(f.media() + "/PhotoData/Photos.sqlite" + suffix)) << suffix;
    EXPECT_EQ(column(f.media(), "PRAGMA journal_mode"), QStringList{"wal"});
}

TEST(SimulatedSyncAgent, LeavesOutAnInvalidContainerAndARefusedAsset)
{
    SyncFixture f;
    ASSERT_TRUE(f.ok());
    // Three new pictures for a new album named Trip; the agent's fault injection refuses the third
    // before the sync starts.
    const auto pictures = f.pictures(3);
    QVariantMap d;
    ASSERT_FALSE(f.describe(pictures, "Trip", {}, &d).isEmpty());
    f.agent()->faults().refuseAsset(pictures[2]->photoUUID());
    Conversation talk(f);
    const QVariantMap manifest = talk.describe(PropertyList::toBinary(d));
    ASSERT_EQ(name(manifest), "AssetManifest");
    const QVariantList asked = params(manifest).value("AssetManifest").toMap().value("Photo").toList();
    // All three are asked for, since the refusal and the damage only show once the uploads arrive.
    ASSERT_EQ(asked.size(), 3);
    ThumbnailContainer maker(0, "8.3");
    QByteArray damaged = maker.createImageData(*pictures[1]);
    damaged[damaged.size() - 30] = char(0x55); // inside the UUID
    talk.upload(pictures[0]->photoUUID(), maker.createImageData(*pictures[0]));
    talk.upload(pictures[1]->photoUUID(), damaged);
    talk.upload(pictures[2]->photoUUID(), maker.createImageData(*pictures[2]));
    // A single reply after the last upload ends the sync cleanly, even though two of the three
    // pictures were left out.
    const QVariantMap end = talk.next();
    EXPECT_EQ(name(end), "SyncFinished");
    EXPECT_FALSE(params(end).contains("ErrorCode"));
    // New pictures are found by the UUID prefix the query looks for; only the first, whole and not
    // refused, is stored.
    const QStringList uuids = column(f.media(), "SELECT ZUUID FROM ZGENERICASSET WHERE ZUUID LIKE 'AAAAAAAA%'");
    EXPECT_EQ(uuids, QStringList{pictures[0]->photoUUID()});
    // The new album holds the one picture that arrived.
    EXPECT_EQ(column(f.media(), "SELECT COUNT(*) FROM Z_17ASSETS JOIN ZGENERICALBUM ON Z_PK = Z_17ALBUMS"
                                " WHERE ZTITLE = 'Trip'"),
              QStringList{"1"});
    EXPECT_EQ(QDir(f.media() + "/PhotoData/Sync/100SYNCD").entryList(QDir::Files).size(), 3 + 1);
}

// A folder the sync agent writes to or removes from, made a link to a folder
// outside the device: an import or a library deletion leaves the outside
// folder as it was, and the sync still ends cleanly (the picture that cannot
// be stored left out, the file that cannot be reached left where it is).
TEST(SimulatedSyncAgent, NeverWritesOrRemovesThroughALinkOutOfTheDeviceFolder)
{
    // The folder that synced pictures are stored in, and the thumbnail folder that mirrors its
    // path.
    const QString synced = "PhotoData/Sync/100SYNCD";
    const QString thumbnails = "PhotoData/Thumbnails/V2/PhotoData/Sync/100SYNCD";
    const struct Case {
        const char *what;
        QString link;      // below Media, made a link to the outside folder (what was there moved into it)
        bool import;       // an import of one picture; else a deletion of one synced picture
        bool stored;       // the import still stores the picture
        bool viaDirectory; // the deleted picture's ZDIRECTORY is made to name the link
    } cases[] = {
        {"import, picture folder", synced, true, false, false},
        {"import, thumbnail folder", thumbnails, true, true, false},
        {"deletion, picture folder", synced, false, false, false},
        {"deletion, thumbnail folder", thumbnails, false, false, false},
        {"deletion, the picture's own folder", "PhotoData/Elsewhere", false, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh device for each case: family 8.3 with three library pictures.
        SyncFixture f("8.3", 8LL << 30, /*library=*/3);
        ASSERT_TRUE(f.ok());
        TempDir elsewhere;
        const QString outside = elsewhere.file("outside");
        // The third synced picture (keys 1 and 2 are the Camera Roll).
        const int key = 5;
        // Key 5's file name is used for the outside file, so a deletion that followed the link
        // would find a file there to remove.
        const QStringList file = column(f.media(), "SELECT ZFILENAME FROM ZGENERICASSET WHERE Z_PK = 5");
        ASSERT_EQ(file.size(), 1);
        const QString link = f.media() + "/" + c.link;
        if (QFileInfo::exists(link)) {
            ASSERT_TRUE(QDir().rename(link, outside));
        } else {
            QDir().mkpath(outside);
            QFile bait(outside + "/" + file[0]);
            ASSERT_TRUE(bait.open(QIODevice::WriteOnly));
            bait.write("bait");
        }
        // Parent folders are made first, because the linked path may not exist yet on a fresh
        // device.
        QDir().mkpath(QFileInfo(link).path());
        ASSERT_TRUE(QFile::link(outside, link));
        // Points the row's folder at the link, so the deletion's own path runs through it.
        if (c.viaDirectory)
            execute(f.media(), "UPDATE ZGENERICASSET SET ZDIRECTORY = 'PhotoData/Elsewhere' WHERE Z_PK = 5");
        const std::string before = tree(outside);

        Conversation talk(f);
        QVariantMap end;
        if (c.import) {
            // An import of one new picture; the case's stored flag says whether it still lands in
            // the library while its folder is linked away.
            const auto pictures = f.pictures(1);
            QVariantMap d;
            ASSERT_FALSE(f.describe(pictures, QString(), {}, &d).isEmpty());
            const QVariantMap manifest = talk.describe(PropertyList::toBinary(d));
            ASSERT_EQ(name(manifest), "AssetManifest");
            talk.upload(pictures[0]->photoUUID(), ThumbnailContainer(0, "8.3").createImageData(*pictures[0]));
            end = talk.next();
            EXPECT_EQ(column(f.media(), "SELECT COUNT(*) FROM ZGENERICASSET WHERE ZUUID LIKE 'AAAAAAAA%'"),
                      QStringList{c.stored ? "1" : "0"});
        } else {
            QVariantMap d;
            // A deletion of key 5: the row goes in every case, while its file beyond the link must
            // stay.
            ASSERT_FALSE(f.describe({}, QString(), {key}, &d).isEmpty());
            end = talk.describe(PropertyList::toBinary(d));
            EXPECT_EQ(column(f.media(), "SELECT COUNT(*) FROM ZGENERICASSET WHERE Z_PK = 5"), QStringList{"0"});
        }
        EXPECT_EQ(name(end), "SyncFinished");
        // Every case ends without an ErrorCode; if one appears, its description is printed.
        EXPECT_FALSE(params(end).contains("ErrorCode")) << params(end).value("ErrorDescription").toString().toStdString();
        EXPECT_EQ(tree(outside), before) << "something outside the device folder changed";
    }
}

} // namespace
