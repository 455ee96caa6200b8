/*
 * Wraps one SQLite prepared statement: the constructor records each result column's index by
 * lower-cased name, step() advances rows while counting them against Limits and turning SQLite
 * failures into a remembered, logged message, and the accessors read the current row's columns by
 * index. A negative index, as columnIndex() gives for an absent name, reads as NULL, 0 or an empty
 * value. Ownership of the statement handle moves with the object and ends in sqlite3_finalize.
 */
#include "SqliteStatement.h"

#include "LogManager.h"

#include <sqlite3.h>

namespace {
// 2001-01-01 00:00:00 UTC, the epoch of the device database's dates, in
// milliseconds since 1970.
constexpr qint64 kDatabaseEpochMs = 978307200000LL;
}

// Delegates with default Limits, so rows are unbounded and an interrupt is reported with SQLite's
// own message.
SqliteStatement::SqliteStatement(sqlite3 *db, sqlite3_stmt *stmt) : SqliteStatement(db, stmt, Limits()) {}

SqliteStatement::SqliteStatement(sqlite3 *db, sqlite3_stmt *stmt, Limits limits)
    : db_(db), stmt_(stmt), limits_(limits)
{
    // Names are read once here, so each columnIndex() call is a single hash lookup.
    const int n = sqlite3_column_count(stmt_);
    for (int i = 0; i < n; ++i) {
        const QString name = QString::fromUtf8(sqlite3_column_name(stmt_, i)).toLower();
        if (!columns_.contains(name))
            columns_.insert(name, i); // the first column of a name wins
    }
}

SqliteStatement::~SqliteStatement()
{
    if (stmt_)
        sqlite3_finalize(stmt_);
}

SqliteStatement::SqliteStatement(SqliteStatement &&other) noexcept
    : db_(other.db_), stmt_(other.stmt_), columns_(std::move(other.columns_)), limits_(other.limits_),
      rows_(other.rows_), failed_(other.failed_), error_(std::move(other.error_))
{
    // Leaves the source without a handle so its destructor does not finalize the statement now
    // owned here.
    other.stmt_ = nullptr;
}

SqliteStatement &SqliteStatement::operator=(SqliteStatement &&other) noexcept
{
    if (this != &other) {
        // The statement this object held is finalized before it takes over the other's.
        if (stmt_)
            sqlite3_finalize(stmt_);
        db_ = other.db_;
        stmt_ = other.stmt_;
        columns_ = std::move(other.columns_);
        limits_ = other.limits_;
        rows_ = other.rows_;
        failed_ = other.failed_;
        error_ = std::move(other.error_);
        other.stmt_ = nullptr;
    }
    return *this;
}

bool SqliteStatement::bindInt(int index, int value)
{
    return stmt_ && sqlite3_bind_int(stmt_, index, value) == SQLITE_OK;
}

bool SqliteStatement::bindText(int index, const QString &value)
{
    const QByteArray text = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the text, because the UTF-8 buffer is freed when this
    // method returns.
    return stmt_ && sqlite3_bind_text(stmt_, index, text.constData(), int(text.size()), SQLITE_TRANSIENT) == SQLITE_OK;
}

bool SqliteStatement::step()
{
    if (!stmt_ || failed_)
        return false;
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
        // Each row is counted before it is handed out: with maxRows 3, the fourth SQLITE_ROW sets
        // failed_ and ends the rows.
        if (limits_.maxRows <= 0 || ++rows_ <= limits_.maxRows)
            return true;
        failed_ = true;
        error_ = QStringLiteral("a query answers more than %1 rows, more than any real library holds")
                     .arg(limits_.maxRows);
        LogManager::singleton().writeWarnLog(QStringLiteral("sqlite step stopped: %1").arg(error_));
        return false;
    }
    if (rc != SQLITE_DONE) {
        failed_ = true;
        // The low byte of an extended result code is its primary code, so an extended interrupt or
        // too-big code is still recognized. The time limit is named only when one was set.
        const int code = rc & 0xff;
        if (code == SQLITE_INTERRUPT && limits_.timeLimitMs > 0)
            error_ = QStringLiteral("a query ran longer than %1 seconds and was stopped")
                         .arg(limits_.timeLimitMs / 1000.0);
        else if (code == SQLITE_TOOBIG)
            error_ = QStringLiteral("a value is larger than any real library holds (%1)")
                         .arg(QString::fromUtf8(sqlite3_errmsg(db_)));
        else
            error_ = QString::fromUtf8(sqlite3_errmsg(db_));
        LogManager::singleton().writeWarnLog(QStringLiteral("sqlite step failed (%1): %2").arg(rc).arg(error_));
    }
    return false;
}

int SqliteStatement::columnIndex(const QString &name) const
{
    return columns_.value(name.toLower(), -1);
}

bool SqliteStatement::isNull(int column) const
{
    return column < 0 || sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

int SqliteStatement::intValue(int column) const
{
    return column < 0 ? 0 : sqlite3_column_int(stmt_, column);
}

qint64 SqliteStatement::int64Value(int column) const
{
    return column < 0 ? 0 : sqlite3_column_int64(stmt_, column);
}

QString SqliteStatement::textValue(int column) const
{
    if (isNull(column))
        return QString();
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt_, column));
    // The byte count is taken after the text call, so it describes the UTF-8 form just produced.
    const int len = sqlite3_column_bytes(stmt_, column);
    QString s = QString::fromUtf8(text, len);
    if (s.isNull())
        s = QString(""); // an empty text is not NULL
    return s;
}

QByteArray SqliteStatement::bytesValue(int column) const
{
    if (isNull(column))
        return QByteArray();
    const void *data = sqlite3_column_blob(stmt_, column);
    const int len = sqlite3_column_bytes(stmt_, column);
    // SQLite answers a null pointer for a zero-length blob, so the empty value is built here.
    if (len == 0)
        return QByteArray(""); // present but empty
    return QByteArray(static_cast<const char *>(data), len);
}

QDateTime SqliteStatement::dateValue(int column) const
{
    if (isNull(column))
        return QDateTime();
    // Fractions of a millisecond are dropped toward zero: a stored 1.5 gives 2001-01-01
    // 00:00:01.500 UTC.
    const double seconds = sqlite3_column_double(stmt_, column);
    return QDateTime::fromMSecsSinceEpoch(kDatabaseEpochMs + qint64(seconds * 1000.0), Qt::UTC);
}
