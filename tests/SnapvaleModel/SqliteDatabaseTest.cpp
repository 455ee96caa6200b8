// The guards under which a device's photo database is read.

#include "HostileDatabase.h"
#include "LibraryDescription.h"
#include "PhotoLibraryGenerator.h"
#include "SqliteDatabase.h"
#include "TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Sets a guard for the databases a test opens; the default comes back after.
class GuardedDatabase : public ::testing::Test {
protected:
    // Puts back the guard captured in `saved`, so a guard set by one test does not carry over to
    // the databases of the next test.
    void TearDown() override { SqliteDatabase::setDefaultGuard(saved); }
    // Writes a freshly generated library into the fixture's temp dir and returns its path. A
    // failed write is recorded as a test failure, but the path is still returned, so the open that
    // follows reports its own error.
    QString library()
    {
        const QString path = dir.file("Photos.sqlite");
        EXPECT_TRUE(PhotoLibraryGenerator::write(LibraryDescription::generated("6", 3, 3, 1, 1), path));
        return path;
    }
    // Captured when the fixture is built, before any test body calls setDefaultGuard, so it holds
    // the guard that was in force before the test.
    SqliteDatabase::Guard saved = SqliteDatabase::defaultGuard();
    TempDir dir;
};

TEST_F(GuardedDatabase, StatementsThatRunTooLongOrTooLargeAreStopped)
{
    // A default-built guard keeps its other fields, such as the maxValueBytes bound checked in the
    // loop below. Only the time and row limits are tightened here.
    SqliteDatabase::Guard guard;
    guard.timeLimitMs = 300;
    guard.maxRows = 1000;
    SqliteDatabase::setDefaultGuard(guard);
    // The database is opened after setDefaultGuard. The test relies on it taking the guard in
    // force at that moment, which is the 300 ms and 1000-row limits.
    SqliteDatabase db(library(), SqliteDatabase::Mode::DeviceData);
    ASSERT_TRUE(db.isOpen()) << db.lastError().toStdString();
    // The recursive query has no stopping condition, so only the guard can end a statement built
    // on it.
    const QString endless = "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) ";
    struct Case {
        const char *name;
        QString sql;
        const char *message;
    } cases[] = {
        {"endless", endless + "SELECT count(*) FROM r", "longer than 0.3 seconds"},
        {"too many rows", endless + "SELECT n FROM r", "more than 1000 rows"},
        {"huge blob", "SELECT zeroblob(400000000)", "larger than any real library"},
        {"huge repeat", "SELECT replace(printf('%.*c', 1000000, 'x'), 'x', 'xxxxxxxxxx')", "larger than"},
        // printf cuts a text beyond the bound to nothing instead of failing.
        {"huge printf", "SELECT printf('%.*c', 400000000, 'x')", nullptr},
    };
    // Every case must prepare: the guard acts while stepping, not at prepare time. Every value
    // returned must fit within maxValueBytes, and no case may yield more than 1000 rows.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SqliteStatement st = db.prepare(c.sql);
        ASSERT_TRUE(st.isValid()) << db.lastError().toStdString();
        qint64 rows = 0;
        while (st.step()) {
            ++rows;
            EXPECT_LE(st.bytesValue(0).size(), guard.maxValueBytes);
        }
        // A null message, as in the printf case, means the statement may finish without failing,
        // so only the size and row bounds are checked for it.
        if (c.message) {
            EXPECT_TRUE(st.failed());
            EXPECT_TRUE(st.error().contains(c.message)) << st.error().toStdString();
        }
        // This holds for every case, including those that fail part-way: the row count never goes
        // past the guard's maxRows.
        EXPECT_LE(rows, 1000);
    }
    // Each statement has its own time: the connection still reads.
    SqliteStatement st = db.prepare("SELECT count(*) FROM ZGENERICASSET");
    ASSERT_TRUE(st.step()) << st.error().toStdString();
    EXPECT_EQ(st.intValue(0), 7);
}

TEST_F(GuardedDatabase, NothingWritesTheFileAndNothingCreatesIt)
{
    const QString path = library();
    {
        SqliteDatabase db(path, SqliteDatabase::Mode::DeviceData);
        ASSERT_TRUE(db.isOpen());
        // A delete, a table creation and an attach must all be refused in DeviceData mode. The
        // count that follows confirms the delete removed nothing.
        for (const char *sql : {"DELETE FROM ZGENERICASSET", "CREATE TABLE x (y)",
                                "ATTACH DATABASE 'other.sqlite' AS other"})
            EXPECT_FALSE(db.exec(sql)) << sql;
        SqliteStatement st = db.prepare("SELECT count(*) FROM ZGENERICASSET");
        ASSERT_TRUE(st.step());
        EXPECT_EQ(st.intValue(0), 7);
    }
    // A second, separate connection in ReadWriteCreate mode shows that the 7 rows are still in the
    // file itself.
    SqliteDatabase check(path, SqliteDatabase::Mode::ReadWriteCreate);
    SqliteStatement st = check.prepare("SELECT count(*) FROM ZGENERICASSET");
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.intValue(0), 7);
    // The refused ATTACH must not have created its file either.
    EXPECT_FALSE(QFile::exists(dir.file("other.sqlite")));

    // A missing file, and a file inside a missing folder, both fail to open in DeviceData mode and
    // leave nothing created behind.
    for (const QString &missing : {dir.file("absent.sqlite"), dir.file("no/such/folder/Photos.sqlite")}) {
        SqliteDatabase db(missing, SqliteDatabase::Mode::DeviceData);
        EXPECT_FALSE(db.isOpen());
        EXPECT_FALSE(QFile::exists(missing));
    }
}

TEST_F(GuardedDatabase, OnlyPlainTablesPassTheTableCheck)
{
    const QList<HostileSchema> cases = hostileSchemas();
    for (const HostileSchema &c : cases) {
        SCOPED_TRACE(c.name);
        // Each hostile case gets its own temp dir and library, so the change makeHostile makes for
        // one case cannot affect the next.
        TempDir own;
        const QString path = own.file("Photos.sqlite");
        ASSERT_TRUE(PhotoLibraryGenerator::write(LibraryDescription::generated("6", 3, 3, 1, 1), path));
        QString error;
        ASSERT_TRUE(makeHostile(path, c, &error)) << error.toStdString();
        SqliteDatabase db(path, SqliteDatabase::Mode::DeviceData);
        // Every hostile schema must fail the check, and lastError must contain that case's
        // message.
        EXPECT_FALSE(db.checkTables({"ZGENERICASSET", "ZGENERICALBUM", "Z_PRIMARYKEY", "Z_8ASSETS"}));
        EXPECT_TRUE(db.lastError().contains(c.message)) << db.lastError().toStdString();
        // Even unchecked, a view is not read.
        EXPECT_FALSE(db.prepare("SELECT count(*) FROM ZGENERICALBUM").step() && QString(c.name).contains("view"));
    }
    SqliteDatabase db(library(), SqliteDatabase::Mode::DeviceData);
    // The test requires table names to match regardless of case: "z_8assets" passes against the
    // generated library.
    EXPECT_TRUE(db.checkTables({"ZGENERICASSET", "ZGENERICALBUM", "Z_PRIMARYKEY", "z_8assets"}))
        << db.lastError().toStdString();
    // One missing table fails the whole check, and the error names it exactly as it was passed.
    EXPECT_FALSE(db.checkTables({"ZGENERICASSET", "Z_17ASSETS"}));
    EXPECT_EQ(db.lastError(), "the database has no table Z_17ASSETS");
}

} // namespace
