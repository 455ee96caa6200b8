/*
 * Exercises NVXSendLogFile, which gathers the settings file, each device's sync description,
 * optionally its database files, and the log folder into LogFile.zip, then hands it over to a
 * destination folder. The fixture builds two device work folders and a log manager under one
 * TempDir. options() assembles a run's inputs from them, and packed(), logText() and leftovers()
 * inspect what a run() left behind. The tests cover which entries are packed and how the device
 * report hides identifiers. They also cover stale scratch content, symbolic links and pipes,
 * failing archive writes, and the rename that replaces a previous archive.
 */
#include "FailAfterFile.h"
#include "NVXLogManager.h"
#include "NVXSendLogFile.h"
#include "NonRegularFiles.h"
#include "TempDir.h"
#include "ZipReading.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <thread>

namespace {

using Kind = NVXSendLogFile::Kind;

// Creates any missing parent folders first. An ASSERT in a void helper only returns from the
// helper, so a failed write shows as a failure while the calling test goes on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Returns an empty array when the file cannot be opened, so a comparison against expected bytes
// fails rather than erroring.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Two connected devices with working copies and sync descriptions, a
// settings file, a log facade on its own folder, and the scratch and
// hand-over folders, all inside one temporary folder.
class SendLogFileTest : public ::testing::Test {
protected:
    SendLogFileTest()
    {
        writeFile(dir.file("support/NVXSoftware-Info.plist"), "<plist>settings</plist>");
        // Each work folder gets contents ending in its index, e.g. "wal 1" for the first device,
        // so a test can tell which device an archive entry came from.
        for (int i = 1; i <= 2; ++i) {
            const QString folder = workFolder(i);
            writeFile(folder + "/Photos.sqlite", "database " + QByteArray::number(i));
            writeFile(folder + "/Photos.sqlite-wal", "wal " + QByteArray::number(i));
            writeFile(folder + "/Photos.sqlite-shm", "shm " + QByteArray::number(i));
            writeFile(folder + "/PhotoLibrary.plist", "description " + QByteArray::number(i));
        }
        NVXLogManager::Options logOptions;
        logOptions.logsFolder = dir.file("support/LogsFolder");
        logOptions.console = nullptr;
        log = std::make_unique<NVXLogManager>(logOptions);
        // Written before any package runs; the report test expects this line among the archived
        // logs.
        log->writeInfoLog("an earlier line");
    }

    QString workFolder(int i) const { return dir.file(QString("support/Session/SERIAL%1").arg(i)); }
    QString destination() const { return dir.file("Documents/NorvixSendLogs"); }
    // The fixed name under which the hand-over places the archive in the destination folder.
    QString archive() const { return destination() + "/LogFile.zip"; }

    // By default the database is left out. The first device's name holds a newline followed by a
    // fake report line, which the report test uses. Each device points at its own fixture work
    // folder.
    NVXSendLogFile::Options options(bool includeDatabase = false) const
    {
        NVXSendLogFile::Options o;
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
        // ASSERT cannot be used in a function returning a value, so a bad archive is flagged with
        // EXPECT and the caller still gets whatever entries were read.
        const ZipContents read = readZip(archive());
        EXPECT_TRUE(read.ok);
        return read.entries;
    }
    // All the log text in the archive.
    static QByteArray logText(const QMap<QString, ZipEntry> &entries)
    {
        QByteArray text;
        // QMap iterates in key order, so the result is the log entries concatenated by name.
        for (auto it = entries.begin(); it != entries.end(); ++it)
            if (it.key().startsWith("LogsFolder/"))
                text += it.value().content;
        return text;
    }
    // What is left in the scratch folder.
    QStringList leftovers() const
    {
        // Hidden is included so dot-files left behind by a run also count as leftovers.
        return QDir(dir.file("support/tmp")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    TempDir dir;
    std::unique_ptr<NVXLogManager> log;
};

TEST_F(SendLogFileTest, TheDatabaseIsPackedOnlyWhenAskedFor)
{
    // Both modes run against the same destination, so the second pass also replaces the first
    // pass's archive.
    for (const bool withDatabase : {false, true}) {
        SCOPED_TRACE(withDatabase);
        NVXSendLogFile package(options(withDatabase));
        // The list a dialog shows, with sizes, matches what is packed.
        const QList<NVXSendLogFile::Item> planned = package.plannedItems(withDatabase);
        // Packed on a worker thread: nothing in it needs the UI thread.
        NVXSendLogFile::Result result;
        // The thread is joined before any check, so result is read only after the worker has
        // written it.
        std::thread worker([&] { result = package.run(); });
        worker.join();
        ASSERT_TRUE(result.ok) << result.error.toStdString();
        EXPECT_TRUE(result.problems.isEmpty()) << result.problems.join("; ").toStdString();
        EXPECT_EQ(result.archivePath, archive());

        const QMap<QString, ZipEntry> entries = packed();
        // Device entries are named Device-1 and Device-2 after the devices' order in the options.
        QStringList expected = {"NVXSoftware-Info.plist", "Device-1/PhotoLibrary.plist", "Device-2/PhotoLibrary.plist"};
        if (withDatabase)
            for (const char *name : {"Photos.sqlite", "Photos.sqlite-shm", "Photos.sqlite-wal"})
                expected << QString("Device-1/") + name << QString("Device-2/") + name;
        QStringList withoutLogs;
        for (const QString &name : entries.keys())
            if (!name.startsWith("LogsFolder/"))
                withoutLogs << name;
        // QMap::keys() is already sorted, so only the expected list needs sorting before the
        // comparison.
        expected.sort();
        EXPECT_EQ(withoutLogs, expected);
        EXPECT_EQ(entries["Device-2/PhotoLibrary.plist"].content, "description 2");
        if (withDatabase) {
            EXPECT_EQ(entries["Device-1/Photos.sqlite-wal"].content, "wal 1");
        }

        for (const NVXSendLogFile::Item &item : planned) {
            if (item.kind == Kind::Logs)
                continue; // the log grows with the report
            EXPECT_TRUE(entries.contains(item.entryName)) << item.entryName.toStdString();
            // Sizes planned before the run must equal the packed sizes, e.g. 13 bytes for
            // "description 2".
            EXPECT_EQ(item.size, entries[item.entryName].content.size());
            // Kind Database is expected exactly for Photos.sqlite and its -shm and -wal
            // companions.
            EXPECT_EQ(item.kind == Kind::Database, item.entryName.contains("Photos.sqlite"));
        }
        // A successful run must leave the scratch root empty.
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(", ").toStdString();
    }
}

TEST_F(SendLogFileTest, TheReportShortensIdentifiersAndLeavesTheUserOut)
{
    // Default options leave the database out; only the log entries are examined here.
    ASSERT_TRUE(NVXSendLogFile(options()).run().ok);
    const QByteArray logs = logText(packed());
    EXPECT_TRUE(logs.contains("an earlier line"));
    // One device info block for each of the two devices in the options.
    EXPECT_EQ(logs.count("--------- iPod Device Info ---------"), 2);
    // Serials are cut to an ellipsis plus their last four characters: F2LMN0Q1GH12 becomes …GH12.
    EXPECT_TRUE(logs.contains("SerialNumber is \u2026GH12"));
    EXPECT_TRUE(logs.contains("SerialNumberForHashing is \u20264567"));
    EXPECT_TRUE(logs.contains("Jailbreaked is YES"));
    // Neither full serial nor the leading 16 characters of either hashing serial may appear
    // anywhere in the logs.
    for (const char *identifier : {"F2LMN0Q1GH12", "DMPQ7XYZAB34", "0123456789abcdef", "fedcba9876543210"})
        EXPECT_FALSE(logs.contains(identifier)) << identifier;
    EXPECT_FALSE(logs.contains("Current User"));
    EXPECT_FALSE(logs.contains("\nSerialNumber is forged")) << "a device name cannot forge a report line";

    // Identifiers under eight characters give only the ellipsis, so a short value is never shown
    // whole. The 7-character ABC1234 yields …, while the 8-character ABCD1234 yields …1234.
    EXPECT_EQ(NVXSendLogFile::shortenedIdentifier(""), "\u2026");
    EXPECT_EQ(NVXSendLogFile::shortenedIdentifier("ABC1234"), "\u2026");
    EXPECT_EQ(NVXSendLogFile::shortenedIdentifier("ABCD1234"), "\u20261234");

    // With no devices, the report has no device info block at all.
    NVXSendLogFile::Options none = options();
    none.devices.clear();
    EXPECT_FALSE(NVXSendLogFile(none).reportLines().join('\n').contains("Device Info"));
}

TEST_F(SendLogFileTest, StaleFilesOfEarlierPackagesAreNotPacked)
{
    // What a reused collection folder would still hold: another device's
    // database and an old log.
    for (const QString &stale : {dir.file("support/tmp/LogFile"), dir.file("support/tmp/LogFile-old")}) {
        // Seeds both the collection folder name a run could reuse and a similarly named sibling,
        // each with a database and an old log.
        writeFile(stale + "/Photos.sqlite", "another device's database");
        writeFile(stale + "/LogsFolder/log-OLD000.txt", "old log");
    }
    // A run with the database comes first, then one without. The second archive must carry neither
    // the first run's database files nor anything seeded above.
    ASSERT_TRUE(NVXSendLogFile(options(true)).run().ok);
    ASSERT_TRUE(NVXSendLogFile(options(false)).run().ok);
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
    // The first device's database becomes a symbolic link to a file outside the work folders; a
    // log file and a log subfolder are linked the same way below.
    ASSERT_TRUE(QFile::link(dir.file("elsewhere/private.txt"), workFolder(1) + "/Photos.sqlite"));
    ASSERT_TRUE(QFile::link(dir.file("elsewhere/private.txt"), dir.file("support/LogsFolder/log-LINK00.txt")));
    ASSERT_TRUE(QFile::link(dir.file("elsewhere/folder"), dir.file("support/LogsFolder/old")));
    // A copy that fails: a named pipe where the sync description should be.
    QFile::remove(workFolder(2) + "/PhotoLibrary.plist");
    // Opening a FIFO for reading blocks until a writer appears, so a plain open would hang;
    // returnsWithin is given the pipe's path for that case.
    ASSERT_TRUE(makeFifo(workFolder(2) + "/PhotoLibrary.plist"));

    NVXSendLogFile::Result result;
    ASSERT_TRUE(returnsWithin([&] { result = NVXSendLogFile(options(true)).run(); }, workFolder(2) + "/PhotoLibrary.plist"));
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    const QMap<QString, ZipEntry> entries = packed();
    for (auto it = entries.begin(); it != entries.end(); ++it)
        EXPECT_FALSE(it.value().content.startsWith("private")) << it.key().toStdString();
    // Links are skipped rather than packed as their targets, so no entry starts with the private
    // contents.
    EXPECT_FALSE(entries.contains("Device-1/Photos.sqlite"));
    EXPECT_FALSE(entries.contains("Device-2/PhotoLibrary.plist"));
    EXPECT_TRUE(entries.contains("Device-2/Photos.sqlite")) << "the rest is still packed";

    const QString problems = result.problems.join('\n');
    // Four problems are expected: the linked database, the linked log file, the linked log folder
    // and the pipe.
    EXPECT_EQ(result.problems.size(), 4) << problems.toStdString();
    EXPECT_TRUE(problems.contains("Device-2/PhotoLibrary.plist not packed")) << problems.toStdString();
    EXPECT_TRUE(problems.contains("log-LINK00.txt"));
}

TEST_F(SendLogFileTest, AFailingWriteLeavesNoArchiveAndThePreviousOneStands)
{
    // A previous archive with known bytes, which every failed run must leave untouched.
    writeFile(archive(), "the previous archive");
    // Each limit is handed to FailAfterFile, and every one must end the run with a no-space error.
    for (const qint64 limit : {qint64(0), qint64(200), qint64(2000)}) {
        SCOPED_TRACE(limit);
        NVXSendLogFile::Options o = options(true);
        // QIODevice::NewOnly makes the open fail if the path already exists; nullptr is returned
        // in that case.
        o.openArchive = [limit](const QString &path) -> std::unique_ptr<QIODevice> {
            auto file = std::make_unique<FailAfterFile>(path, limit);
            if (!file->open(QIODevice::ReadWrite | QIODevice::NewOnly))
                return nullptr;
            return file;
        };
        const NVXSendLogFile::Result result = NVXSendLogFile(o).run();
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.error.contains("no space left")) << result.error.toStdString();
        EXPECT_EQ(fileBytes(archive()), "the previous archive");
        // Partial archives and collected files must also be cleared from the scratch root after a
        // failure.
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(", ").toStdString();
    }
    // Flushed so that the failure line written through the log manager is on disk before the file
    // is read.
    log->flush();
    EXPECT_TRUE(fileBytes(log->currentLogFilePath()).contains("Send Log-File failed!"));

    // A later good run still succeeds and leaves only LogFile.zip in the destination, with no
    // temporary names.
    ASSERT_TRUE(NVXSendLogFile(options()).run().ok);
    EXPECT_TRUE(packed().contains("NVXSoftware-Info.plist"));
    EXPECT_EQ(QDir(destination()).entryList(QDir::Files | QDir::Hidden), QStringList({"LogFile.zip"}));
}

TEST(NVXSendLogFileHandOver, ReplacesThePreviousArchiveOnlyInOneRename)
{
    TempDir dir;
    writeFile(dir.file("out/LogFile.zip"), "old");
    QString target, error;
    // A hand-over that cannot happen leaves the previous archive: it is never
    // deleted ahead of the move.
    EXPECT_FALSE(NVXSendLogFile::handOver(dir.file("missing.zip"), dir.file("out"), &target, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(fileBytes(dir.file("out/LogFile.zip")), "old");

    // Hard link to the old archive: a rename over the name leaves that file
    // as it was, where rewriting it in place would not.
    ASSERT_EQ(::link(QFile::encodeName(dir.file("out/LogFile.zip")).constData(),
                     QFile::encodeName(dir.file("old-inode")).constData()), 0);
    writeFile(dir.file("new.zip"), "new");
    ASSERT_TRUE(NVXSendLogFile::handOver(dir.file("new.zip"), dir.file("out"), &target, &error));
    EXPECT_EQ(target, dir.file("out/LogFile.zip"));
    EXPECT_EQ(fileBytes(target), "new");
    EXPECT_EQ(fileBytes(dir.file("old-inode")), "old");
    // The source is moved, not copied.
    EXPECT_FALSE(QFile::exists(dir.file("new.zip")));

    // A folder in the archive's place is refused and kept.
    writeFile(dir.file("other.zip"), "other");
    QDir().mkpath(dir.file("blocked/LogFile.zip/inside"));
    // A rename cannot put a file over a non-empty directory, so the call fails and the folder
    // keeps its contents.
    EXPECT_FALSE(NVXSendLogFile::handOver(dir.file("other.zip"), dir.file("blocked"), &target, &error));
    EXPECT_TRUE(QFileInfo(dir.file("blocked/LogFile.zip/inside")).isDir());
}

} // namespace
