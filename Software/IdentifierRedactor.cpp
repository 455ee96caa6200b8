/*
 * Builds one list of needles from the known device identifiers, the home folder and the login
 * name, and applies it to data in three forms: text, where each match is replaced by a shorter
 * form and labelled or UDID-shaped values are shortened as well; raw bytes, where matches are
 * overwritten with '*' and every length is kept; and decoded property-list values, which are
 * walked recursively. The file-level calls choose the form from the content and write the file
 * back only when something changed. A SQLite database is updated through two SQL functions bound
 * to this redactor, copied by VACUUM INTO to a sibling file, swept as bytes, and renamed over the
 * original.
 */
#include "IdentifierRedactor.h"

#include "PrintableText.h"
#include "PropertyList.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <pwd.h>
#include <unistd.h>

namespace {

// UTF-8 bytes of the ellipsis that replaces the login name in a path segment.
const QByteArray kEllipsis = QByteArrayLiteral("\xE2\x80\xA6");
// A database rewrite that takes longer than this is given up.
constexpr int kDatabaseTimeLimitMs = 120000;

// ASCII only, so the bytes of multi-byte UTF-8 characters are compared exactly.
char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Characters that continue a name in a path.
bool isNameCharacter(char c)
{
    // Any byte with the high bit set counts, so every byte of a multi-byte UTF-8 character
    // continues the name: "/home/ann" does not match inside "/home/anné".
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-' || (static_cast<unsigned char>(c) & 0x80);
}

// Double-quotes an SQL name and doubles any quote inside it, so a"b becomes "a""b" and names with
// spaces or quotes are still read as names.
QString quoted(const QString &name) { return QLatin1Char('"') + QString(name).replace('"', "\"\"") + QLatin1Char('"'); }

} // namespace

IdentifierRedactor::IdentifierRedactor(const QStringList &identifiers, const QString &homeFolder,
                                       const QString &userName)
{
    for (const QString &identifier : identifiers) {
        const QString id = identifier.trimmed();
        // Trimmed before the length test, so surrounding spaces neither count toward the five
        // characters nor become part of the needle.
        if (id.size() < 5)
            continue; // its last four are all of it
        // The dashless needle shares this replacement, so "ABCD-1234-EF56" and "abcd1234ef56" both
        // become "…EF56".
        const QByteArray replacement = shortened(id).toUtf8();
        needles_.append({id.toUtf8(), replacement, false});
        // Only when removing the dashes still leaves five or more characters; otherwise only the
        // dashed form is searched.
        if (id.contains('-') && QString(id).remove('-').size() >= 5)
            needles_.append({QString(id).remove('-').toUtf8(), replacement, false});
    }
    QStringList homes;
    // A home folder of one character, such as "/", is ignored, because every path would match it.
    if (homeFolder.size() > 1) {
        homes << QDir::cleanPath(homeFolder);
        // The canonical form resolves symbolic links, so a home folder reached through a link is
        // also found under its real path; it is empty when the folder does not exist.
        const QString canonical = QFileInfo(homeFolder).canonicalFilePath();
        if (!canonical.isEmpty() && !homes.contains(canonical))
            homes << canonical;
    }
    for (const QString &home : std::as_const(homes))
        if (home.size() > 1)
            needles_.append({home.toUtf8(), QByteArrayLiteral("~"), true});
    // Matched as "/name" and only at a segment end, so "/media/ann/disk" becomes "/media/…/disk".
    // The home folder needle is longer and is sorted first, so "/home/ann" becomes "~" and not
    // "/home/…".
    if (userName.size() >= 2 && !userName.contains('/'))
        needles_.append({'/' + userName.toUtf8(), '/' + kEllipsis, true});
    // Longest first: a longer needle that holds a shorter one wins.
    std::stable_sort(needles_.begin(), needles_.end(),
                     [](const Needle &a, const Needle &b) { return a.text.size() > b.text.size(); });
}

// Qt's home path, which the constructor cleans and also resolves to its canonical form.
QString IdentifierRedactor::currentHomeFolder() { return QDir::homePath(); }

QString IdentifierRedactor::currentUserName()
{
    // The password database entry of the real user ID comes first; $USER is used only when there
    // is no entry or it has no name.
    if (const passwd *pw = ::getpwuid(::getuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

QString IdentifierRedactor::shortened(const QString &identifier)
{
    const QString ellipsis = QStringLiteral("\u2026");
    // Example: "00008030001A4C" (14 characters) gives "…1A4C", while "1234567" (7 characters)
    // gives only "…". The last four go through PrintableText::escaped before they are appended.
    return identifier.size() < 8 ? ellipsis : ellipsis + PrintableText::escaped(identifier.right(4));
}

namespace {

// Where `needle` matches `bytes` at `at`: identifiers without regard to
// ASCII case, anywhere; the home folder and the login name exactly, as a
// whole name (not followed by more of one).
template <typename Needle>
bool matchesAt(const QByteArray &bytes, qsizetype at, const Needle &needle)
{
    const QByteArray &n = needle.text;
    // A needle running past the end never matches, so a partial needle at the end of the data
    // stays as it is.
    if (at + n.size() > bytes.size())
        return false;
    if (needle.wholeSegment) {
        if (std::memcmp(bytes.constData() + at, n.constData(), size_t(n.size())) != 0)
            return false;
        const qsizetype end = at + n.size();
        // The byte after the match must be the end of the data or a non-name byte, such as '/' or
        // a space.
        return end == bytes.size() || !isNameCharacter(bytes[end]);
    }
    // Identifiers compare byte by byte, ignoring ASCII case, and match anywhere, even in the
    // middle of a longer word.
    for (qsizetype i = 0; i < n.size(); ++i)
        if (lower(bytes[at + i]) != lower(n[i]))
            return false;
    return true;
}

} // namespace

// Scans from left to right. At each offset the first needle that matches (the longest, thanks to
// the constructor's sort) is replaced, and the scan resumes after it, so replacements never
// overlap and are never scanned again. Bytes that match nothing are copied one at a time.
QByteArray IdentifierRedactor::replaceKnown(const QByteArray &text) const
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const Needle *found = nullptr;
        for (const Needle &n : needles_)
            if (matchesAt(text, i, n)) {
                found = &n;
                break;
            }
        if (found) {
            out += found->replacement;
            i += found->text.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

QByteArray IdentifierRedactor::redactText(const QByteArray &text) const
{
    // Known identifiers, the home folder and the login name, in one pass.
    const QByteArray out = replaceKnown(text);
    // Identifiers of devices the package does not know, by their labels and
    // shapes. Bytes are taken one for one (Latin-1), so text that is not
    // UTF-8 passes unchanged.
    static const QRegularExpression labelled(
        QStringLiteral("\\b(serial\\s*number(?:\\s*for\\s*hashing)?|udid|unique\\s*device\\s*id)"
                       "(\\s*(?:is|:|=)\\s*)([A-Za-z0-9][A-Za-z0-9-]{4,})"),
        QRegularExpression::CaseInsensitiveOption);
    // Forty hex digits, or eight hex digits, a dash and sixteen more, each bounded by word
    // boundaries so longer hex runs are not cut.
    static const QRegularExpression shaped(
        QStringLiteral("\\b(?:[0-9A-Fa-f]{40}|[0-9A-Fa-f]{8}-[0-9A-Fa-f]{16})\\b"));
    // Each byte becomes one character, so the regular expressions see ASCII text and every other
    // byte goes through unchanged.
    QString latin = QString::fromLatin1(out);
    QString result;
    result.reserve(latin.size());
    qsizetype last = 0;
    for (auto it = labelled.globalMatch(latin); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Only group 3, the value, is replaced; the label and separator are copied. Example:
        // "UDID: 00008030001A4C" becomes "UDID: …1A4C".
        result += QStringView(latin).mid(last, m.capturedStart(3) - last);
        // The shortened form is turned into UTF-8 bytes and then into one character per byte, so
        // toLatin1() at the end gives back those UTF-8 bytes.
        result += QString::fromLatin1(shortened(m.captured(3)).toUtf8());
        last = m.capturedEnd(3);
    }
    result += QStringView(latin).mid(last);
    latin = result;
    result.clear();
    last = 0;
    // Runs on the output of the labelled pass. An already shortened value starts with the ellipsis
    // bytes and is too short to match again.
    for (auto it = shaped.globalMatch(latin); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        result += QStringView(latin).mid(last, m.capturedStart() - last);
        result += QString::fromLatin1(shortened(m.captured()).toUtf8());
        last = m.capturedEnd();
    }
    result += QStringView(latin).mid(last);
    // Reverses the one-byte-per-character step, so the result holds the original bytes plus UTF-8
    // replacements.
    return result.toLatin1();
}

QByteArray IdentifierRedactor::maskBytes(const QByteArray &bytes) const
{
    QByteArray out = bytes;
    // Works on a copy, and the scan after a masked match goes on from its end. Matching is done
    // against that copy, but only the bytes of the match itself have been changed.
    for (qsizetype i = 0; i < out.size();) {
        const Needle *found = nullptr;
        for (const Needle &n : needles_)
            if (matchesAt(out, i, n)) {
                found = &n;
                break;
            }
        if (!found) {
            ++i;
            continue;
        }
        // Identifiers keep their last four characters; the user's name and
        // folder keep nothing.
        const qsizetype keep = found->wholeSegment ? 0 : 4;
        for (qsizetype k = 0; k < found->text.size() - keep; ++k)
            if (out[i + k] != '/')
                out[i + k] = '*';
        i += found->text.size();
    }
    return out;
}

bool IdentifierRedactor::containsAny(const QByteArray &bytes) const
{
    // Uses the same matching as maskBytes and stops at the first match. Zero needles or empty
    // bytes give false.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        for (const Needle &n : needles_)
            if (matchesAt(bytes, i, n))
                return true;
    return false;
}

QVariant IdentifierRedactor::redactValue(const QVariant &value) const
{
    // Structured values: known identifiers only (no shapes, which could hit
    // values that merely look like them).
    auto text = [this](const QString &s) { return QString::fromUtf8(replaceKnown(s.toUtf8())); };
    // Map keys are redacted as well. Two keys that shorten to the same text end up as one entry,
    // because a later insert replaces the earlier one.
    switch (value.typeId()) {
    case QMetaType::QVariantMap: {
        QVariantMap out;
        const QVariantMap in = value.toMap();
        for (auto it = in.cbegin(); it != in.cend(); ++it)
            out.insert(text(it.key()), redactValue(it.value()));
        return out;
    }
    case QMetaType::QVariantList: {
        QVariantList out;
        for (const QVariant &v : value.toList())
            out << redactValue(v);
        return out;
    }
    case QMetaType::QString:
        return text(value.toString());
    case QMetaType::QByteArray:
        // Data values are masked rather than shortened, so their length stays the same.
        return maskBytes(value.toByteArray());
    default:
        // Numbers, dates, booleans and other types are returned unchanged.
        return value;
    }
}

// `error` is written to without a check, so callers must pass a valid pointer.
bool IdentifierRedactor::redactFile(const QString &path, QString *error) const
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: %2").arg(path, in.errorString());
        return false;
    }
    const QByteArray bytes = in.readAll();
    in.close();
    QByteArray out;
    // A file starting with the binary property list magic is decoded. If it cannot be decoded, it
    // is masked as raw bytes, keeping its length.
    if (bytes.startsWith("bplist")) {
        const QVariant plist = PropertyList::fromData(bytes);
        out = plist.isValid() ? PropertyList::toBinary(redactValue(plist)) : maskBytes(bytes);
    } else {
        out = redactText(bytes);
    }
    // A file with nothing to redact is never opened for writing.
    if (out == bytes)
        return true;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(out) != out.size() || !file.flush()) {
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

// `error` must be a valid pointer, as in redactFile.
bool IdentifierRedactor::maskFile(const QString &path, QString *error) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite)) {
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    const QByteArray masked = maskBytes(bytes);
    // The masked bytes have the same length as the file, so writing over it from offset zero
    // replaces every byte without needing to truncate.
    if (masked != bytes && (!file.seek(0) || file.write(masked) != masked.size() || !file.flush())) {
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

namespace {

// Shared through user data by both SQL functions and the progress handler. It lives on
// redactDatabase's stack, which closes the database before returning.
struct DatabaseContext {
    const IdentifierRedactor *redactor;
    QDeadlineTimer deadline;
};

// redact(x): a text with known identifiers shortened, a blob masked.
void redactFunction(sqlite3_context *context, int, sqlite3_value **args)
{
    const auto *c = static_cast<const DatabaseContext *>(sqlite3_user_data(context));
    sqlite3_value *v = args[0];
    const int type = sqlite3_value_type(v);
    if (type == SQLITE_TEXT) {
        const QByteArray in(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
        // Goes through redactValue with a string, so text columns get only the known-needle
        // replacement and never the shape patterns.
        const QByteArray out = c->redactor->redactValue(QString::fromUtf8(in)).toString().toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the local buffer before the function returns.
        sqlite3_result_text(context, out.constData(), int(out.size()), SQLITE_TRANSIENT);
    } else if (type == SQLITE_BLOB) {
        const QByteArray in(static_cast<const char *>(sqlite3_value_blob(v)), sqlite3_value_bytes(v));
        const QByteArray out = c->redactor->maskBytes(in);
        sqlite3_result_blob(context, out.constData(), int(out.size()), SQLITE_TRANSIENT);
    } else {
        // Integers, reals and NULLs are returned unchanged.
        sqlite3_result_value(context, v);
    }
}

// mentions(x): whether the text or blob holds a known identifier.
void mentionsFunction(sqlite3_context *context, int, sqlite3_value **args)
{
    const auto *c = static_cast<const DatabaseContext *>(sqlite3_user_data(context));
    sqlite3_value *v = args[0];
    const int type = sqlite3_value_type(v);
    bool found = false;
    if (type == SQLITE_TEXT)
        found = c->redactor->containsAny(
            QByteArray(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v)));
    else if (type == SQLITE_BLOB)
        found = c->redactor->containsAny(
            QByteArray(static_cast<const char *>(sqlite3_value_blob(v)), sqlite3_value_bytes(v)));
    // Any value other than text or a blob counts as no mention, so such rows are not picked by the
    // UPDATE's WHERE clause.
    sqlite3_result_int(context, found ? 1 : 0);
}

int stopWhenLate(void *context)
{
    // A nonzero answer makes SQLite interrupt the running statement, which then fails and leads
    // redactDatabase into its fail path.
    return static_cast<const DatabaseContext *>(context)->deadline.hasExpired() ? 1 : 0;
}

// Collects column `index` of every row as text, with NULL read as an empty string. `*ok` is false
// when the statement does not prepare or stepping ends on anything but SQLITE_DONE.
QStringList column(sqlite3 *db, const QString &sql, int index, bool *ok)
{
    QStringList out;
    sqlite3_stmt *st = nullptr;
    *ok = sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK;
    int rc = SQLITE_DONE;
    while (*ok && (rc = sqlite3_step(st)) == SQLITE_ROW) {
        const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(st, index));
        out << QString::fromUtf8(t ? t : "");
    }
    *ok = *ok && rc == SQLITE_DONE;
    // Also called when prepare failed and `st` is still null; SQLite's finalize does nothing with
    // a null statement.
    sqlite3_finalize(st);
    return out;
}

} // namespace

bool IdentifierRedactor::redactDatabase(const QString &path, QString *error) const
{
    // The compacted copy is built beside the database, and a leftover copy from an earlier run is
    // removed first, because VACUUM INTO needs a target that does not already exist.
    const QString clean = path + QStringLiteral(".redacted");
    QFile::remove(clean);
    sqlite3 *db = nullptr;
    // The two-minute deadline starts here and covers every statement that follows, through the
    // progress handler.
    DatabaseContext context{this, QDeadlineTimer(kDatabaseTimeLimitMs)};
    // Adds SQLite's message while the connection is open, closes it, and removes the partial copy.
    // It always returns false, so each failure can return it directly.
    auto fail = [&](const QString &why) {
        *error = db ? QStringLiteral("%1: %2").arg(why, QString::fromUtf8(sqlite3_errmsg(db))) : why;
        if (db)
            sqlite3_close(db);
        QFile::remove(clean);
        return false;
    };
    auto exec = [&](const QString &sql) {
        return sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    };
    // SQLite takes a file without a database header for an empty database
    // and throws away the log beside it: such a file is refused untouched.
    {
        QFile header(path);
        // Only the sixteen-byte SQLite header is accepted, including its terminating NUL.
        if (!header.open(QIODevice::ReadOnly) || header.read(16) != QByteArray("SQLite format 3\0", 16))
            return fail(QStringLiteral("the file is no SQLite database"));
    }
    // The working copy is the device's data: opened with its triggers and
    // views off and its schema untrusted, so that nothing in it runs.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW,
                        nullptr) != SQLITE_OK)
        return fail(QStringLiteral("the database does not open"));
    // Defensive mode and disabled triggers and views keep the UPDATEs from running code stored in
    // the file. With an untrusted schema, SQL functions are limited in what schema-defined code
    // may call.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    // The deadline is checked every 10000 virtual machine steps.
    sqlite3_progress_handler(db, 10000, stopWhenLate, &context);
    // SQLITE_DIRECTONLY allows the two functions only in statements issued here, not in triggers,
    // views or schema expressions.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY;
    if (sqlite3_create_function(db, "snapvale_redact", 1, flags, &context, redactFunction, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_create_function(db, "snapvale_mentions", 1, flags, &context, mentionsFunction, nullptr, nullptr) !=
            SQLITE_OK)
        return fail(QStringLiteral("cannot prepare the rewrite"));

    bool ok = false;
    // Plain tables (virtual ones hold nothing of their own; SQLite's own
    // are left to the sweep below).
    const QStringList tables = column(db, QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'table'"
                                                         " AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"
                                                         " AND sql NOT LIKE 'CREATE VIRTUAL%'"),
                                      0, &ok);
    if (!ok)
        return fail(QStringLiteral("the database cannot be read"));
    // The write lock is taken before any UPDATE, so all tables are changed in one transaction or
    // not at all.
    if (!exec(QStringLiteral("BEGIN IMMEDIATE")))
        return fail(QStringLiteral("the database cannot be changed"));
    for (const QString &table : tables) {
        sqlite3_stmt *st = nullptr;
        QStringList columns;
        if (sqlite3_prepare_v2(db, QStringLiteral("PRAGMA table_xinfo(%1)").arg(quoted(table)).toUtf8().constData(),
                               -1, &st, nullptr) != SQLITE_OK)
            return fail(QStringLiteral("the columns of %1 cannot be read").arg(table));
        // In table_xinfo, column 6 is the hidden flag and column 1 the name. Generated columns
        // cannot be assigned, so they are left out.
        while (sqlite3_step(st) == SQLITE_ROW)
            if (sqlite3_column_int(st, 6) == 0) // not a computed column
                columns << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1)));
        sqlite3_finalize(st);
        if (columns.isEmpty())
            continue;
        QStringList sets, tests;
        for (const QString &c : std::as_const(columns)) {
            sets << QStringLiteral("%1 = snapvale_redact(%1)").arg(quoted(c));
            tests << QStringLiteral("snapvale_mentions(%1)").arg(quoted(c));
        }
        // Example for table t(a, b): UPDATE "t" SET "a" = snapvale_redact("a"), "b" =
        // snapvale_redact("b") WHERE snapvale_mentions("a") OR snapvale_mentions("b"). Rows that
        // mention nothing are not rewritten.
        if (!exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                      .arg(quoted(table), sets.join(QStringLiteral(", ")), tests.join(QStringLiteral(" OR ")))))
            return fail(QStringLiteral("the identifiers in %1 cannot be shortened").arg(table));
    }
    // The commit writes the changes into the database at `path` itself, before the copy is made.
    if (!exec(QStringLiteral("COMMIT")))
        return fail(QStringLiteral("the change cannot be committed"));
    // One compact file: no write-ahead log, no free pages with deleted rows.
    sqlite3_stmt *vacuum = nullptr;
    const QByteArray cleanName = QFile::encodeName(clean);
    if (sqlite3_prepare_v2(db, "VACUUM INTO ?1", -1, &vacuum, nullptr) != SQLITE_OK)
        return fail(QStringLiteral("the database cannot be compacted"));
    // The file name is bound as a parameter, so quotes in the path need no escaping.
    sqlite3_bind_text(vacuum, 1, cleanName.constData(), int(cleanName.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(vacuum);
    sqlite3_finalize(vacuum);
    if (rc != SQLITE_DONE)
        return fail(QStringLiteral("the database cannot be compacted"));
    // Closed before the copy is read, and set to null so that a later fail neither closes it again
    // nor reads its error message.
    sqlite3_close(db);
    db = nullptr;

    // What SQLite keeps for itself (the schema's text, statistics) is swept
    // as bytes, keeping every length.
    QFile file(clean);
    if (!file.open(QIODevice::ReadWrite))
        return fail(QStringLiteral("%1: %2").arg(clean, file.errorString()));
    const QByteArray bytes = file.readAll();
    // Only the bytes left outside table rows (schema text, statistics) can still match here.
    // Masking keeps every length, so the pages stay valid.
    if (containsAny(bytes)) {
        const QByteArray masked = maskBytes(bytes);
        if (!file.seek(0) || file.write(masked) != masked.size() || !file.flush())
            return fail(QStringLiteral("%1: %2").arg(clean, file.errorString()));
    }
    file.close();
    // The database and its log files are removed before the rename, because QFile::rename does not
    // replace an existing file.
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
    if (!QFile::rename(clean, path))
        return fail(QStringLiteral("cannot replace %1").arg(path));
    return true;
}
