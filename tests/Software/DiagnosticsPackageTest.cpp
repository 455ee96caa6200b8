#include "FailAfterFile.h"
#include "LogManager.h"
#include "DiagnosticsPackage.h"
#include "NonRegularFiles.h"
#include "PropertyList.h"
#include "TempDir.h"
#include "ZipReading.h"

#include <QDir>
#include <QFile>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <thread>

namespace {

using Kind = DiagnosticsPackage::Kind;

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs statements on the database at `path`, made in write-ahead-log mode
// when new; with `keepLog`, closed without a checkpoint, so that what the
// last statements wrote stays in its "-wal" file, as on a device.
void sql(const QString &path, const QString &statements, bool keepLog = true)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, ("PRAGMA journal_mode=WAL;" + statements).toUtf8().constData(), nullptr, nullptr,
                           nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db);
    if (keepLog)
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close(db);
}

// The rows of a query on a packed database.
QStringList query(const TempDir &dir, const QByteArray &database, const char *statement)
{
    const QString path = dir.file("packed-copy.sqlite");
    QFile::remove(path);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(database);
    f.close();
    QStringList rows;
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, statement, -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW) {
            const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
            rows << QString::fromUtf8(t ? t : "");
        }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

// Two connected devices with working copies and sync descriptions, a
// settings file, a log facade on its own folder, and the scratch and
// hand-over folders, all inside one temporary folder.
class SendLogFileTest : public ::testing::Test {
protected:
    SendLogFileTest()
    {
        writeFile(dir.file("support/NVXSoftware-Info.plist"), "<plist>settings</plist>");
        for (int i = 1; i <= 2; ++i) {
            const QString folder = workFolder(i);
            // A working copy with its log: the row is in the "-wal" file.
            QDir().mkpath(folder);
            sql(folder + "/Photos.sqlite",
                QString("CREATE TABLE ZGENERICASSET (Z_PK INTEGER PRIMARY KEY, ZTITLE TEXT, ZDATA BLOB);"
                        "INSERT INTO ZGENERICASSET (ZTITLE) VALUES ('database %1');").arg(i));
            writeFile(folder + "/PhotoLibrary.plist", "description " + QByteArray::number(i));
        }
        LogManager::Options logOptions;
        logOptions.logsFolder = dir.file("support/LogsFolder");
        logOptions.console = nullptr;
        log = std::make_unique<LogManager>(logOptions);
        log->writeInfoLog("an earlier line");
    }

    QString workFolder(int i) const { return dir.file(QString("support/Session/SERIAL%1").arg(i)); }
    QString destination() const { return dir.file("Documents/NorvixSendLogs"); }
    QString archive() const { return destination() + "/LogFile.zip"; }

    DiagnosticsPackage::Options options(bool includeDatabase = false) const
    {
        DiagnosticsPackage::Options o;
        o.settingsFile = dir.file("support/NVXSoftware-Info.plist");
        o.log = log.get();
        o.includeDatabase = includeDatabase;
        o.scratchRoot = dir.file("support/tmp");
        o.destinationFolder = destination();
        o.devices = {{"Anna's iPhone\nSerialNumber is forged", "F2LMN0Q1GH12", "0123456789abcdef0123456789abcdef01234567",
                      "iPhone", "8.3", false, false, workFolder(1)},
                     {"iPad", "DMPQ7XYZAB34", "fedcba9876543210fedcba9876543210fedcba98", "iPad", "7.1.2", true, true,
                      workFolder(2)}};
        return o;
    }

    // Every entry of the handed-over archive.
    QMap<QString, ZipEntry> packed() const
    {
        const ZipContents read = readZip(archive());
        EXPECT_TRUE(read.ok);
        return read.entries;
    }
    // All the log text in the archive.
    static QByteArray logText(const QMap<QString, ZipEntry> &entries)
    {
        QByteArray text;
        for (auto it = entries.begin(); it != entries.end(); ++it)
            if (it.key().startsWith("LogsFolder/"))
                text += it.value().content;
        return text;
    }
    // What is left in the scratch folder.
    QStringList leftovers() const
    {
        return QDir(dir.file("support/tmp")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    TempDir dir;
    std::unique_ptr<LogManager> log;
};

TEST_F(SendLogFileTest, TheDatabaseIsPackedOnlyWhenAskedFor)
{
    for (const bool withDatabase : {false, true}) {
        SCOPED_TRACE(withDatabase);
        DiagnosticsPackage package(options(withDatabase));
        // The list a dialog shows, with sizes, matches what is packed.
        const QList<DiagnosticsPackage::Item> planned = package.plannedItems(withDatabase);
        // Packed on a worker thread: nothing in it needs the UI thread.
        DiagnosticsPackage::Result result;
        std::thread worker([&] { result = package.run(); });
        worker.join();
        ASSERT_TRUE(result.ok) << result.error.toStdString();
        EXPECT_TRUE(result.problems.isEmpty()) << result.problems.join("; ").toStdString();
        EXPECT_EQ(result.archivePath, archive());

        const QMap<QString, ZipEntry> entries = packed();
        QStringList expected = {"NVXSoftware-Info.plist", "Device-1/PhotoLibrary.plist", "Device-2/PhotoLibrary.plist"};
        // A working copy is packed as one rewritten file, its log taken in.
        if (withDatabase)
            expected << "Device-1/Photos.sqlite" << "Device-2/Photos.sqlite";
        QStringList withoutLogs;
        for (const QString &name : entries.keys())
            if (!name.startsWith("LogsFolder/"))
                withoutLogs << name;
        expected.sort();
        EXPECT_EQ(withoutLogs, expected);
        EXPECT_EQ(entries["Device-2/PhotoLibrary.plist"].content, "description 2");
        if (withDatabase) {
            EXPECT_EQ(query(dir, entries["Device-1/Photos.sqlite"].content, "SELECT ZTITLE FROM ZGENERICASSET"),
                      QStringList{"database 1"});
        }

        for (const DiagnosticsPackage::Item &item : planned) {
            if (item.kind == Kind::Logs)
                continue; // the log grows with the report
            if (item.kind == Kind::Database) {
                EXPECT_TRUE(entries.contains(item.entryName.section('/', 0, 0) + "/Photos.sqlite"));
                continue; // rewritten
            }
            EXPECT_TRUE(entries.contains(item.entryName)) << item.entryName.toStdString();
            EXPECT_EQ(item.size, entries[item.entryName].content.size());
            EXPECT_EQ(item.kind == Kind::Database, item.entryName.contains("Photos.sqlite"));
        }
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(", ").toStdString();
    }
}

TEST_F(SendLogFileTest, TheReportShortensIdentifiersAndLeavesTheUserOut)
{
    ASSERT_TRUE(DiagnosticsPackage(options()).run().ok);
    const QByteArray logs = logText(packed());
    EXPECT_TRUE(logs.contains("an earlier line"));
    EXPECT_EQ(logs.count("--------- iPod Device Info ---------"), 2);
    EXPECT_TRUE(logs.contains("SerialNumber is \u2026GH12"));
    EXPECT_TRUE(logs.contains("SerialNumberForHashing is \u20264567"));
    EXPECT_TRUE(logs.contains("Jailbroken: YES"));
    for (const char *identifier : {"F2LMN0Q1GH12", "DMPQ7XYZAB34", "0123456789abcdef", "fedcba9876543210"})
        EXPECT_FALSE(logs.contains(identifier)) << identifier;
    EXPECT_FALSE(logs.contains("Current User"));
    EXPECT_FALSE(logs.contains("\nSerialNumber is forged")) << "a device name cannot forge a report line";

    EXPECT_EQ(DiagnosticsPackage::shortenedIdentifier(""), "\u2026");
    EXPECT_EQ(DiagnosticsPackage::shortenedIdentifier("ABC1234"), "\u2026");
    EXPECT_EQ(DiagnosticsPackage::shortenedIdentifier("ABCD1234"), "\u20261234");

    DiagnosticsPackage::Options none = options();
    none.devices.clear();
    EXPECT_FALSE(DiagnosticsPackage(none).reportLines().join('\n').contains("Device Info"));
}

// The dialog promises that serial numbers appear only as their last four
// characters and that the user's name is not written: that holds for every
// file in the package, not only for the report. The identifiers are put
// wherever they end up in practice: the current log and an older one (which
// also speaks of a device not connected now), the settings, a sync
// description (in a string and in data) and the working copy (a text, a
// blob, a row only in its log and a deleted row). A working copy SQLite
// cannot read is still packed, masked byte for byte.
TEST_F(SendLogFileTest, NoPackedFileHoldsAFullIdentifierOrTheUsersName)
{
    const QString user = "annauser";
    const QString home = dir.file("home/" + user);
    const QString serial = "F2LMN0Q1GH12", udid = "0123456789abcdef0123456789abcdef01234567";
    const QString earlier = "00008030-001A35E03C38002E"; // a device not connected now
    log->writeInfoLog("Serial Number: " + serial);
    log->writeInfoLog("UDID: " + udid.toUpper());
    log->writeInfoLog("Add device, device serialNumberForHashing: " + udid);
    log->writeInfoLog("Export to " + home + "/Pictures/Snapvale done");
    log->flush();
    writeFile(dir.file("support/LogsFolder/log-OLDER0.txt"),
              ("UDID: " + earlier + "\nSerial Number: DNPQ88ZZXY01\nfolder " + workFolder(1) +
               "\nexport to /media/" + user + "/usb\n")
                  .toUtf8());
    writeFile(dir.file("support/NVXSoftware-Info.plist"),
              ("<plist><dict><key>LastDevice</key><string>" + serial + "</string></dict></plist>").toUtf8());
    ASSERT_TRUE(PropertyList::writeFile(workFolder(1) + "/PhotoLibrary.plist",
                                        QVariantMap{{"libraryUUID", "Library of " + serial},
                                                    {"source", QByteArray("device=" + udid.toUtf8())}},
                                        PropertyList::Format::Binary));
    const QString db = workFolder(1) + "/Photos.sqlite";
    sql(db, QString("PRAGMA wal_checkpoint(TRUNCATE);"
                    "INSERT INTO ZGENERICASSET (ZTITLE) VALUES ('deleted %1');"
                    "PRAGMA wal_checkpoint(TRUNCATE);"
                    "DELETE FROM ZGENERICASSET WHERE ZTITLE LIKE 'deleted%';"
                    "PRAGMA wal_checkpoint(TRUNCATE);"
                    "INSERT INTO ZGENERICASSET (ZTITLE, ZDATA) VALUES ('taken on %1', CAST('udid %2' AS BLOB));")
                .arg(serial, udid));
    writeFile(workFolder(2) + "/Photos.sqlite", "not a database, made on DMPQ7XYZAB34");
    writeFile(workFolder(2) + "/Photos.sqlite-wal", "frames of dmpq7xyzab34");

    DiagnosticsPackage::Options o = options(true);
    o.homeFolder = home;
    o.userName = user;
    const DiagnosticsPackage::Result result = DiagnosticsPackage(o).run();
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    ASSERT_EQ(result.problems.size(), 1) << result.problems.join("; ").toStdString();
    EXPECT_TRUE(result.problems[0].startsWith("Device-2/Photos.sqlite is no database")) << result.problems[0].toStdString();
    const QMap<QString, ZipEntry> entries = packed();
    const QStringList forbidden = {serial, udid, udid.toUpper(), earlier, QString(earlier).remove('-'), "DNPQ88ZZXY01",
                                   "DMPQ7XYZAB34", user};
    for (auto it = entries.begin(); it != entries.end(); ++it)
        for (const QString &f : forbidden)
            EXPECT_FALSE(QString::fromLatin1(it.value().content).contains(f, Qt::CaseInsensitive))
                << it.key().toStdString() << " holds " << f.toStdString();

    // Shortened, not dropped: the texts still say what they said.
    const QByteArray logs = logText(entries);
    EXPECT_TRUE(logs.contains("Serial Number: \u2026GH12"));
    EXPECT_TRUE(logs.contains("UDID: \u2026002E"));
    EXPECT_TRUE(logs.contains("export to /media/\u2026/usb"));
    EXPECT_TRUE(logs.contains("Export to ~/Pictures/Snapvale done"));
    EXPECT_TRUE(entries["NVXSoftware-Info.plist"].content.contains("<string>\u2026GH12</string>"));
    const QVariantMap description = PropertyList::fromData(entries["Device-1/PhotoLibrary.plist"].content).toMap();
    EXPECT_EQ(description.value("libraryUUID").toString(), "Library of \u2026GH12");
    EXPECT_EQ(description.value("source").toByteArray(), "device=" + QByteArray(36, '*') + "4567");
    // The working copy is still a database, with its rows.
    const QByteArray database = entries["Device-1/Photos.sqlite"].content;
    EXPECT_EQ(query(dir, database, "SELECT ZTITLE FROM ZGENERICASSET ORDER BY Z_PK"),
              QStringList({"database 1", "taken on \u2026GH12"}));
    EXPECT_EQ(query(dir, database, "SELECT CAST(ZDATA AS TEXT) FROM ZGENERICASSET WHERE ZDATA IS NOT NULL"),
              QStringList{"udid " + QString(36, '*') + "4567"});
    EXPECT_EQ(entries["Device-2/Photos.sqlite"].content, "not a database, made on ********AB34");
    EXPECT_EQ(entries["Device-2/Photos.sqlite-wal"].content, "frames of ********ab34");
}

TEST_F(SendLogFileTest, StaleFilesOfEarlierPackagesAreNotPacked)
{
    // What a reused collection folder would still hold: another device's
    // database and an old log.
    for (const QString &stale : {dir.file("support/tmp/LogFile"), dir.file("support/tmp/LogFile-old")}) {
        writeFile(stale + "/Photos.sqlite", "another device's database");
        writeFile(stale + "/LogsFolder/log-OLD000.txt", "old log");
    }
    ASSERT_TRUE(DiagnosticsPackage(options(true)).run().ok);
    ASSERT_TRUE(DiagnosticsPackage(options(false)).run().ok);
    const QMap<QString, ZipEntry> entries = packed();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        EXPECT_FALSE(it.key().contains("Photos.sqlite")) << it.key().toStdString();
        EXPECT_NE(it.value().content, "another device's database");
        EXPECT_NE(it.value().content, "old log");
    }
}

TEST_F(SendLogFileTest, SymbolicLinksAreNotFollowedAndFailedCopiesAreReported)
{
    writeFile(dir.file("elsewhere/private.txt"), "private");
    writeFile(dir.file("elsewhere/folder/inner.txt"), "private inner");
    QFile::remove(workFolder(1) + "/Photos.sqlite");
    ASSERT_TRUE(QFile::link(dir.file("elsewhere/private.txt"), workFolder(1) + "/Photos.sqlite"));
    ASSERT_TRUE(QFile::link(dir.file("elsewhere/private.txt"), dir.file("support/LogsFolder/log-LINK00.txt")));
    ASSERT_TRUE(QFile::link(dir.file("elsewhere/folder"), dir.file("support/LogsFolder/old")));
    // A copy that fails: a named pipe where the sync description should be.
    QFile::remove(workFolder(2) + "/PhotoLibrary.plist");
    ASSERT_TRUE(makeFifo(workFolder(2) + "/PhotoLibrary.plist"));

    DiagnosticsPackage::Result result;
    ASSERT_TRUE(returnsWithin([&] { result = DiagnosticsPackage(options(true)).run(); }, workFolder(2) + "/PhotoLibrary.plist"));
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    const QMap<QString, ZipEntry> entries = packed();
    for (auto it = entries.begin(); it != entries.end(); ++it)
        EXPECT_FALSE(it.value().content.startsWith("private")) << it.key().toStdString();
    EXPECT_FALSE(entries.contains("Device-1/Photos.sqlite"));
    EXPECT_FALSE(entries.contains("Device-2/PhotoLibrary.plist"));
    EXPECT_TRUE(entries.contains("Device-2/Photos.sqlite")) << "the rest is still packed";

    const QString problems = result.problems.join('\n');
    EXPECT_EQ(result.problems.size(), 4) << problems.toStdString();
    EXPECT_TRUE(problems.contains("Device-2/PhotoLibrary.plist not packed")) << problems.toStdString();
    EXPECT_TRUE(problems.contains("log-LINK00.txt"));
}

TEST_F(SendLogFileTest, AFailingWriteLeavesNoArchiveAndThePreviousOneStands)
{
    writeFile(archive(), "the previous archive");
    for (const qint64 limit : {qint64(0), qint64(200), qint64(2000)}) {
        SCOPED_TRACE(limit);
        DiagnosticsPackage::Options o = options(true);
        o.openArchive = [limit](const QString &path) -> std::unique_ptr<QIODevice> {
            auto file = std::make_unique<FailAfterFile>(path, limit);
            if (!file->open(QIODevice::ReadWrite | QIODevice::NewOnly))
                return nullptr;
            return file;
        };
        const DiagnosticsPackage::Result result = DiagnosticsPackage(o).run();
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.error.contains("no space left")) << result.error.toStdString();
        EXPECT_EQ(fileBytes(archive()), "the previous archive");
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(", ").toStdString();
    }
    log->flush();
    EXPECT_TRUE(fileBytes(log->currentLogFilePath()).contains("Send Log-File failed!"));

    ASSERT_TRUE(DiagnosticsPackage(options()).run().ok);
    EXPECT_TRUE(packed().contains("NVXSoftware-Info.plist"));
    EXPECT_EQ(QDir(destination()).entryList(QDir::Files | QDir::Hidden), QStringList({"LogFile.zip"}));
}

TEST(DiagnosticsPackageHandOver, ReplacesThePreviousArchiveOnlyInOneRename)
{
    TempDir dir;
    writeFile(dir.file("out/LogFile.zip"), "old");
    QString target, error;
    // A hand-over that cannot happen leaves the previous archive: it is never
    // deleted ahead of the move.
    EXPECT_FALSE(DiagnosticsPackage::handOver(dir.file("missing.zip"), dir.file("out"), &target, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(fileBytes(dir.file("out/LogFile.zip")), "old");

    // Hard link to the old archive: a rename over the name leaves that file
    // as it was, where rewriting it in place would not.
    ASSERT_EQ(::link(QFile::encodeName(dir.file("out/LogFile.zip")).constData(),
                     QFile::encodeName(dir.file("old-inode")).constData()), 0);
    writeFile(dir.file("new.zip"), "new");
    ASSERT_TRUE(DiagnosticsPackage::handOver(dir.file("new.zip"), dir.file("out"), &target, &error));
    EXPECT_EQ(target, dir.file("out/LogFile.zip"));
    EXPECT_EQ(fileBytes(target), "new");
    EXPECT_EQ(fileBytes(dir.file("old-inode")), "old");
    EXPECT_FALSE(QFile::exists(dir.file("new.zip")));

    // A folder in the archive's place is refused and kept.
    writeFile(dir.file("other.zip"), "other");
    QDir().mkpath(dir.file("blocked/LogFile.zip/inside"));
    EXPECT_FALSE(DiagnosticsPackage::handOver(dir.file("other.zip"), dir.file("blocked"), &target, &error));
    EXPECT_TRUE(QFileInfo(dir.file("blocked/LogFile.zip/inside")).isDir());
}

} // namespace
