#include "SqliteDatabase.h"

#include "LogManager.h"

#include <sqlite3.h>

#include <QMutex>

#include <chrono>

struct SqliteDatabase::Progress {
    SqliteStatement::Limits limits;
    std::chrono::steady_clock::time_point deadline;
};

namespace {

QMutex guardMutex;
SqliteDatabase::Guard currentGuard;

// Called by SQLite every few thousand virtual-machine steps: stops the
// statement once its time is up.
int checkDeadline(void *context)
{
    const auto *progress = static_cast<const SqliteDatabase::Progress *>(context);
    return std::chrono::steady_clock::now() > progress->deadline ? 1 : 0;
}

// Settings for a database whose schema and contents come from outside.
void harden(sqlite3 *db, const SqliteDatabase::Guard &guard)
{
    // No statement may change the file, not even through a crafted schema;
    // a crafted schema's functions and virtual tables are not trusted.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    // A view or trigger can be made to loop or to blow values up; a real
    // library's statements use neither.
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0, nullptr);
    // Bounds sized for the statements this program runs on real libraries.
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, guard.maxValueBytes);
    sqlite3_limit(db, SQLITE_LIMIT_SQL_LENGTH, guard.maxValueBytes);
    sqlite3_limit(db, SQLITE_LIMIT_COLUMN, 500);
    sqlite3_limit(db, SQLITE_LIMIT_COMPOUND_SELECT, 10);
    sqlite3_limit(db, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, 1000);
    sqlite3_limit(db, SQLITE_LIMIT_VARIABLE_NUMBER, 10);
    sqlite3_limit(db, SQLITE_LIMIT_TRIGGER_DEPTH, 1);
    sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_limit(db, SQLITE_LIMIT_WORKER_THREADS, 0);
    sqlite3_exec(db, "PRAGMA query_only=1", nullptr, nullptr, nullptr);
    // Damaged pages are reported, never followed into other data.
    sqlite3_exec(db, "PRAGMA cell_size_check=1", nullptr, nullptr, nullptr);
}

} // namespace

SqliteDatabase::Guard SqliteDatabase::defaultGuard()
{
    QMutexLocker lock(&guardMutex);
    return currentGuard;
}

void SqliteDatabase::setDefaultGuard(const Guard &guard)
{
    QMutexLocker lock(&guardMutex);
    currentGuard = guard;
}

SqliteDatabase::SqliteDatabase(const QString &path, Mode mode) : mode_(mode)
{
    // Only the database this program makes itself is ever created: opening
    // a missing working copy must fail, not read as an empty library.
    // (Read-write all the same: a working copy's write-ahead log is replayed
    // and its index rebuilt; query_only keeps every statement from writing.)
    int flags = SQLITE_OPEN_READWRITE;
    if (mode == Mode::ReadWriteCreate)
        flags |= SQLITE_OPEN_CREATE;
    sqlite3 *db = nullptr;
    // A device database is read from a file of our own (a working copy or
    // a private copy), never through a symbolic link.
    if (mode != Mode::ReadWriteCreate)
        flags |= SQLITE_OPEN_NOFOLLOW;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        lastError_ = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        LogManager::singleton().writeWarnLog(QStringLiteral("sqlite open failed: %1").arg(lastError_));
        sqlite3_close(db);
        return;
    }
    db_ = db;
    if (mode != Mode::ReadWriteCreate) {
        const Guard guard = defaultGuard();
        progress_ = std::make_unique<Progress>();
        progress_->limits = {guard.maxRows, guard.timeLimitMs};
        progress_->deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(guard.timeLimitMs);
        harden(db_, guard);
        sqlite3_progress_handler(db_, 1000, checkDeadline, progress_.get());
    }
    // Read the file through memory mapping: each query opens the database
    // anew, and mapped pages need no copy through read calls.
    sqlite3_exec(db_, "PRAGMA mmap_size=268435456", nullptr, nullptr, nullptr);
    // Another connection to the same copy may hold a lock for a moment
    // (recovering or checkpointing the log when it opens or closes): wait
    // for it instead of failing the statement.
    sqlite3_busy_timeout(db_, 5000);
}

SqliteDatabase::~SqliteDatabase()
{
    if (db_)
        sqlite3_close_v2(db_);
}

void SqliteDatabase::fail(const QString &what)
{
    lastError_ = what;
    LogManager::singleton().writeWarnLog(QStringLiteral("sqlite: %1").arg(lastError_));
}

SqliteStatement SqliteDatabase::prepare(const QString &sql)
{
    if (!db_)
        return {};
    if (progress_) {
        progress_->deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(progress_->limits.timeLimitMs);
    }
    sqlite3_stmt *stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(db_, text.constData(), int(text.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) {
        lastError_ = QString::fromUtf8(sqlite3_errmsg(db_));
        LogManager::singleton().writeWarnLog(QStringLiteral("sqlite prepare failed: %1").arg(lastError_));
        sqlite3_finalize(stmt);
        return {};
    }
    return SqliteStatement(db_, stmt, progress_ ? progress_->limits : SqliteStatement::Limits());
}

bool SqliteDatabase::exec(const QString &sql)
{
    if (!db_)
        return false;
    if (progress_) {
        progress_->deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(progress_->limits.timeLimitMs);
    }
    char *err = nullptr;
    if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        lastError_ = QString::fromUtf8(err ? err : "unknown error");
        LogManager::singleton().writeWarnLog(QStringLiteral("sqlite exec failed: %1").arg(lastError_));
        sqlite3_free(err);
        return false;
    }
    return true;
}

bool SqliteDatabase::checkTables(const QStringList &names)
{
    if (!db_)
        return false;
    for (const QString &name : names) {
        SqliteStatement kind = prepare(QStringLiteral("SELECT type FROM pragma_table_list WHERE schema='main' AND "
                                                      "name=?1 COLLATE NOCASE"));
        if (!kind.isValid())
            return false;
        kind.bindText(1, name);
        const bool found = kind.step();
        if (kind.failed()) {
            fail(kind.error());
            return false;
        }
        if (!found) {
            fail(QStringLiteral("the database has no table %1").arg(name));
            return false;
        }
        const QString type = kind.textValue(0);
        if (type != QLatin1String("table")) {
            const QString what = type == QLatin1String("virtual") ? QStringLiteral("a virtual table")
                                 : type == QLatin1String("view")  ? QStringLiteral("a view")
                                                                  : QStringLiteral("a %1").arg(type);
            fail(QStringLiteral("%1 is %2, not a plain table").arg(name, what));
            return false;
        }
        // Generated columns compute their values on every read, from a
        // schema that is not ours.
        SqliteStatement computed = prepare(QStringLiteral("SELECT name FROM pragma_table_xinfo(?1) WHERE hidden<>0"));
        if (!computed.isValid())
            return false;
        computed.bindText(1, name);
        if (computed.step()) {
            fail(QStringLiteral("table %1 has a computed column %2").arg(name, computed.textValue(0)));
            return false;
        }
        if (computed.failed()) {
            fail(computed.error());
            return false;
        }
    }
    return true;
}
