#pragma once

#include "SqliteStatement.h"

#include <QString>
#include <QStringList>

#include <memory>

struct sqlite3;

// An open SQLite database, closed with the object. Errors are printed to the
// console and remembered; a failed open leaves an object on which every
// prepare fails.
//
// A device's photo database (and every working copy of it) is input from
// outside: it may be damaged or made to harm the reader. Such a database is
// opened as DeviceData: an existing file only (never created), no statement
// may write, views and triggers are switched off, the schema is not trusted,
// values, statements and results are bounded (Guard), and a statement that
// runs longer than its time limit is stopped.
class SqliteDatabase {
public:
    enum class Mode {
        DeviceData,      // an existing device database, read under the guards below
        ReadWriteCreate, // a database this program makes itself (fixtures, simulated devices); trusted
    };

    // Bounds for reading a device database, sized for real libraries (up to
    // about 100,000 pictures, each with short texts): ten times that many rows
    // per statement, one megabyte per value, half a minute per statement.
    struct Guard {
        int timeLimitMs = 30000;
        int maxValueBytes = 1 << 20;
        qint64 maxRows = 1000000;
    };
    static Guard defaultGuard();
    // The guard of databases opened from now on (tests shorten the time
    // limit); process-wide.
    static void setDefaultGuard(const Guard &guard);

    SqliteDatabase(const QString &path, Mode mode);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase &) = delete;
    SqliteDatabase &operator=(const SqliteDatabase &) = delete;

    bool isOpen() const { return db_ != nullptr; }
    sqlite3 *handle() const { return db_; }
    QString lastError() const { return lastError_; }

    // An invalid statement when the text does not prepare (printed, remembered).
    // The statement's time limit starts here.
    SqliteStatement prepare(const QString &sql);
    // Runs statements that return no rows; false on the first error.
    bool exec(const QString &sql);

    // Whether each named table is there and is a plain table: not a view, not
    // a virtual table, without computed (generated) columns. False with a
    // readable reason in lastError() for the first that is not.
    bool checkTables(const QStringList &names);

    struct Progress; // the running statement's deadline, shared with the progress handler

private:
    void fail(const QString &what);

    sqlite3 *db_ = nullptr;
    Mode mode_;
    std::unique_ptr<Progress> progress_;
    QString lastError_;
};
