// Edits of one album on a device whose library holds pictures and albums
// the description builder once missed or merged: synced pictures whose rows
// hold a negative or missing thumbnail index or a saved-asset type of 0, or
// that also have a row in the Camera Roll or the Photo Stream, and an album
// sharing its UUID with another. The device deletes what a description
// leaves out and merges albums of one UUID, so after the edit every one of
// them must still be there, row and file, and nothing but the edit changed.
// Every release family, on its own tables.

#include "Localization.h"
#include "OperationEvents.h"
#include "ExportJob.h"
#include "ImportJob.h"
#include "LibraryEditJob.h"
#include "WorkerLane.h"
#include "PhotoSqlSchema.h"
#include "ReleaseFamily.h"
#include "SqliteDatabase.h"
#include "SyncFixture.h"

#include <QFileInfo>
#include <QThread>
#include <QMap>
#include <QRegularExpression>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <atomic>

namespace {


// What the device holds, by things that survive a sync: each picture's key
// with whether its file is there, each album (from a computer or made on
// the device) as its title and sorted member keys, and the library album's
// members.
struct Holdings {
    QMap<int, bool> pictures;
    QStringList albums;
    QList<int> library;
    bool operator==(const Holdings &o) const
    {
        return pictures == o.pictures && albums == o.albums && library == o.library;
    }
};

void PrintTo(const Holdings &h, std::ostream *os)
{
    *os << "pictures";
    for (auto it = h.pictures.cbegin(); it != h.pictures.cend(); ++it)
        *os << ' ' << it.key() << (it.value() ? "" : "(no file)");
    *os << "; albums " << h.albums.join(" | ").toStdString() << "; library";
    for (int k : h.library)
        *os << ' ' << k;
}

class HostileLibraryEdit : public ::testing::TestWithParam<const char *> {
protected:
    // Camera Roll 1-2, library 3-10 (3, 6 and 9 in "Album 1"), Photo Stream
    // 11; "Album 2" (key 11) is made on the device.
    void SetUp() override
    {
        f = std::make_unique<SyncFixture>(QString::fromLatin1(GetParam()), 8LL << 30, 8);
        ASSERT_TRUE(f->ok()) << f->error().toStdString();
        schema = ReleaseFamily(f->record()->deviceInfo()->productVersion()).schema();
        textUuids = ReleaseFamily(f->record()->deviceInfo()->productVersion()).storesUuidAsText();
    }

    // Changes the device's own database, leaving its log beside it as a
    // running device does.
    void onDevice(const QStringList &statements) const
    {
        SqliteDatabase db(f->media() + "/PhotoData/Photos.sqlite", SqliteDatabase::Mode::ReadWriteCreate);
        sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        for (const QString &sql : statements)
            ASSERT_TRUE(db.exec(sql)) << sql.toStdString() << ": " << db.lastError().toStdString();
    }
    QString member(int album, int picture) const
    {
        return QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (%4, %5)")
            .arg(schema->joinTable, schema->albumColumn, schema->assetColumn)
            .arg(album)
            .arg(picture);
    }
    // A synced album; `uuid` is an SQL expression.
    QStringList album(int key, const QString &title, const QString &uuid, const QList<int> &pictures) const
    {
        QStringList sql{QStringLiteral("INSERT INTO ZGENERICALBUM (Z_PK, Z_ENT, Z_OPT, ZKIND, ZTITLE, ZUUID) SELECT "
                                       "%1, Z_ENT, 1, 1550, '%2', %3 FROM ZGENERICALBUM WHERE Z_PK = 10")
                            .arg(key)
                            .arg(title, uuid)};
        for (int p : pictures)
            sql << member(key, p);
        return sql;
    }
    // A UUID as an SQL literal in the family's form.
    QString uuidLiteral(const QString &text) const
    {
        return textUuids ? QStringLiteral("'%1'").arg(text) : QStringLiteral("X'%1'").arg(QString(text).remove('-'));
    }

    Holdings holdings() const
    {
        Holdings h;
        SqliteDatabase db(f->workingCopy(), SqliteDatabase::Mode::DeviceData);
        QMap<int, QList<int>> members;
        SqliteStatement m = db.prepare(QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY %2")
                                           .arg(schema->albumColumn, schema->assetColumn, schema->joinTable));
        while (m.step())
            members[m.intValue(0)] << m.intValue(1);
        SqliteStatement p = db.prepare("SELECT Z_PK, ZDIRECTORY, ZFILENAME FROM ZGENERICASSET");
        while (p.step())
            h.pictures.insert(p.intValue(0), QFileInfo::exists(f->media() + '/' + p.textValue(1) + '/' + p.textValue(2)));
        SqliteStatement a = db.prepare("SELECT Z_PK, ZKIND, ZTITLE FROM ZGENERICALBUM");
        while (a.step()) {
            if (a.intValue(1) == 1552)
                h.library = members.value(a.intValue(0));
            else if (a.intValue(1) == 1550 || a.intValue(1) == 2) {
                QStringList keys;
                for (int k : members.value(a.intValue(0)))
                    keys << QString::number(k);
                h.albums << a.textValue(2) + ": " + keys.join(',');
            }
        }
        h.albums.sort();
        EXPECT_FALSE(m.failed() || p.failed() || a.failed());
        return h;
    }

    // Runs an edit to its end; its outcome and reason.
    std::pair<TransferJob::Outcome, QString> run(const TransferJob::Ptr &op) const
    {
        op->start();
        TransferJob::lane().waitForIdle();
        return {op->outcome(), op->outcomeReason()};
    }
    QVariant identity(const QString &text) const
    {
        return textUuids ? QVariant(text) : QVariant(QByteArray::fromHex(text.toLatin1().replace('-', "")));
    }

    std::unique_ptr<SyncFixture> f;
    const PhotoSqlSchema *schema = nullptr;
    bool textUuids = false;
};

TEST_P(HostileLibraryEdit, RenamingOneAlbumKeepsEveryUnrelatedPictureAndAlbum)
{
    const QString third = QStringLiteral("5A3E9C1D-0000-0000-0000-0000DEAD0021");
    // Library-only pictures whose rows hold what once hid them.
    onDevice(QStringList{
                 "UPDATE ZGENERICASSET SET ZTHUMBNAILINDEX = -1 WHERE Z_PK = 4",
                 "UPDATE ZGENERICASSET SET ZTHUMBNAILINDEX = NULL WHERE Z_PK = 5",
                 "UPDATE ZGENERICASSET SET ZSAVEDASSETTYPE = 0 WHERE Z_PK = 7",
                 member(1, 8),  // also in the Camera Roll
                 member(3, 10), // also in the Photo Stream
             }
             // "Twin" shares the UUID of "Album 1"; "Third" is the one renamed.
             + album(20, "Twin", "(SELECT ZUUID FROM ZGENERICALBUM WHERE Z_PK = 10)", {9})
             + album(21, "Third", uuidLiteral(third), {6}));
    const Holdings before = holdings();
    ASSERT_EQ(before.pictures.size(), 11);

    const auto [outcome, reason] = run(LibraryEditJob::make(LibraryEdit::renameAlbum(identity(third), "Renamed", "Third"), f->record()));
    EXPECT_EQ(outcome, TransferJob::Outcome::Applied) << reason.toStdString();

    Holdings expected = before;
    expected.albums.replaceInStrings(QRegularExpression("^Third:"), "Renamed:");
    expected.albums.sort();
    EXPECT_EQ(holdings(), expected);
}

// Edits a sync cannot do are refused before anything is sent, with the
// reason: deleting Camera Roll or Photo Stream pictures (the device would
// keep them), deleting an album made on the device (it would stay, and its
// synced pictures would go), renaming it, adding a Camera Roll picture to
// an album, and deleting a picture whose UUID another picture has (the
// device would delete the other one).
TEST_P(HostileLibraryEdit, EditsASyncCannotDoAreRefusedBeforeAnythingIsSent)
{
    onDevice({member(11, 4), // the device-made "Album 2" holds a synced picture
              "UPDATE ZGENERICASSET SET ZUUID = (SELECT ZUUID FROM ZGENERICASSET WHERE Z_PK = 1) WHERE Z_PK = 5"});
    const Holdings before = holdings();
    const auto uuid = [](int n) { return QStringLiteral("5A3E9C1D-0000-0000-0000-%1").arg(n, 12, 16, QChar('0')).toUpper(); };
    struct Case {
        const char *what;
        TransferJob::Ptr op;
        const char *reason;
    };
    const QList<Case> cases{
        {"deleting a Camera Roll picture", LibraryEditJob::make(LibraryEdit::deletePictures(QList<int>{1}), f->record()),
         "Camera Roll"},
        {"deleting a Photo Stream picture", LibraryEditJob::make(LibraryEdit::deletePictures(QList<int>{11}), f->record()),
         "Photo Stream"},
        {"deleting an album made on the device",
         LibraryEditJob::make(LibraryEdit::deleteAlbums(QList<int>{11}, QList<int>{2, 4}), f->record()),
         "made on the device"},
        {"renaming an album made on the device",
         LibraryEditJob::make(LibraryEdit::renameAlbum(identity(uuid(0xAB0B)), "Renamed", "Album 2"), f->record()), "made on the device"},
        {"adding a Camera Roll picture to an album",
         LibraryEditJob::make(LibraryEdit::addToAlbums({uuid(0xAB0A)}, {uuid(1)}), f->record()), "Camera Roll"},
        {"deleting a picture another one shares its UUID with",
         LibraryEditJob::make(LibraryEdit::deletePictures(QList<int>{5}), f->record()), "shares its identifier"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto [outcome, reason] = run(c.op);
        EXPECT_EQ(outcome, TransferJob::Outcome::Failed);
        EXPECT_TRUE(reason.contains(c.reason)) << reason.toStdString();
        EXPECT_TRUE(f->agent()->hostMessages().isEmpty());
    }
    EXPECT_EQ(holdings(), before);
}

INSTANTIATE_TEST_SUITE_P(Families, HostileLibraryEdit, ::testing::Values("5", "6", "7", "8.0", "8.3"),
                         [](const auto &info) { return QString(info.param).replace('.', '_').toStdString(); });

// An edit the device confirmed counts as applied only when its library,
// read again, shows it. Here the device's library changes under the sync
// (between the check and the delivery): a rename or an import during which
// the device loses another picture, and a deletion of a picture that the
// device by then no longer counts as synced, so it keeps it.
TEST(HostileLibraryEditOutcome, AChangeTheDeviceDoesNotShowIsAFailureWithWhatIsMissing)
{
    struct Case {
        const char *what;
        std::function<TransferJob::Ptr(const SyncFixture &)> op;
        QStringList meanwhile;
        const char *reason;
    };
    const QList<Case> cases{
        {"an import while a picture goes",
         [](const SyncFixture &f) {
             auto picture = std::make_shared<PhotoRow>();
             picture->imagePath = f.pictures(1).first()->photoName();
             picture->photoSize = int(QFileInfo(picture->imagePath).size());
             return ImportJob::make(ImportRequest::intoLibrary({picture}), f.record());
         },
         {"DELETE FROM Z_11ASSETS WHERE Z_17ASSETS = 4", "DELETE FROM ZGENERICASSET WHERE Z_PK = 4"},
         "missing IMG_0004.JPG"},
        {"a rename while a picture goes",
         [](const SyncFixture &f) {
             return LibraryEditJob::make(LibraryEdit::renameAlbum(QByteArray::fromHex("5A3E9C1D00000000000000000000AB0A"), "Renamed", "Album 1"), f.record());
         },
         {"DELETE FROM Z_11ASSETS WHERE Z_17ASSETS = 4", "DELETE FROM ZGENERICASSET WHERE Z_PK = 4"},
         "missing IMG_0004.JPG"},
        {"a deletion the device does not carry out",
         [](const SyncFixture &f) { return LibraryEditJob::make(LibraryEdit::deletePictures(QList<int>{4}), f.record()); },
         {"DELETE FROM Z_11ASSETS WHERE Z_17ASSETS = 4"},
         "IMG_0004.JPG (picture 4) is still there"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SyncFixture f(QStringLiteral("7"));
        ASSERT_TRUE(f.ok()) << f.error().toStdString();
        const TransferJob::Ptr op = c.op(f);
        QObject meanwhile;
        QObject::connect(op->events(), &OperationEvents::statusChanged, &meanwhile, [&](const QString &text) {
            if (text != "MSG_COM_Sync_Message")
                return;
            SqliteDatabase db(f.media() + "/PhotoData/Photos.sqlite", SqliteDatabase::Mode::ReadWriteCreate);
            sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            for (const QString &sql : c.meanwhile)
                EXPECT_TRUE(db.exec(sql)) << sql.toStdString();
        }, Qt::DirectConnection);
        op->start();
        TransferJob::lane().waitForIdle();
        EXPECT_EQ(op->outcome(), TransferJob::Outcome::Failed);
        EXPECT_TRUE(op->outcomeReason().contains(c.reason)) << op->outcomeReason().toStdString();
    }
}

} // namespace

// The departure a device session tells a sync job wakes the job's waits on a
// device that went silent after taking the description: the job ends as
// failed because the device left, not when the sync's bound of minutes runs
// out.
TEST(HostileLibraryEditOutcome, ADepartureEndsAJobWaitingOnASilentDevice)
{
    SyncFixture f(QStringLiteral("7"));
    ASSERT_TRUE(f.ok()) << f.error().toStdString();
    f.agent()->faults().silentAfterDescription = true;
    const TransferJob::Ptr job = LibraryEditJob::make(LibraryEdit::deletePictures(QList<int>{4}), f.record());
    std::atomic<bool> sent{false};
    QObject context;
    QObject::connect(job->events(), &OperationEvents::statusChanged, &context, [&](const QString &id) {
        if (id == "MSG_COM_Sync_SendMessage")
            sent = true;
    }, Qt::DirectConnection);
    job->start();
    for (int i = 0; i < 4000 && !sent; ++i)
        QThread::msleep(5);
    ASSERT_TRUE(sent);
    QThread::msleep(200); // the job now waits for the device's answer
    job->setDeviceLeft(true);
    for (int i = 0; i < 4000 && job->isRunning(); ++i)
        QThread::msleep(5);
    EXPECT_FALSE(job->isRunning()) << "the job still waits for a device that has left";
    TransferJob::lane().waitForIdle();
    EXPECT_EQ(job->outcome(), TransferJob::Outcome::Failed);
    EXPECT_EQ(job->outcomeReason(), TransferJob::deviceLeftReason());
}
