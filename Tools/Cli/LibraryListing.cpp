/*
 * Loads a photo library database of a given iOS version and writes its lists as text or as
 * streamed JSON. load checks the version's schema and the file, copies the database and its
 * journal files into a temporary folder, and confirms the copy is an SQLite database with the
 * family's tables. It then reads the camera roll, photo stream, photo library and each album's
 * photos through readWith, ordering every list newest first. toText builds the whole listing in
 * one byte array, while writeJson flushes its buffer in chunks between photos.
 */
#include "LibraryListing.h"

#include "CliOutput.h"
#include "JsonStream.h"
#include "DeviceTime.h"
#include "PhotoLists.h"
#include "UuidText.h"
#include "ReleaseQuerySet.h"
#include "SqliteDatabase.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <charconv>
#include <cstdio>
#include <thread>
#include <string>

namespace {

// The five list operations of the family's query set. Each call opens its
// own query set, which closes the database again, so
// the photo library (the largest list) is read on a second thread while
// this one reads the rest: each thread has its own connection. Answers the
// first reason a query could not read the library; empty when all did.
QString readWith(const ReleaseFamily &release, const QString &path, PhotoList &roll, PhotoList &stream,
                 PhotoList &library, QList<LibraryListing::Album> &albums)
{
    QString libraryError;
    // The thread writes only library and libraryError, and both are read only after the join, so
    // the two threads share no state while they run.
    std::thread libraryReader([&] {
        const auto q = release.openQuerySet(path);
        library = PhotoLists::newestFirst(q->queryPhotoLibrary());
        libraryError = q->error();
    });
    QString error;
    // Runs one query on its own query set, keeping the first failure.
    auto read = [&](auto query) {
        const auto q = release.openQuerySet(path);
        PhotoList list = query(*q);
        // Only the first failure is kept; later queries still run, but their errors are dropped.
        if (error.isEmpty())
            error = q->error();
        return list;
    };
    roll = PhotoLists::newestFirst(read([](ReleaseQuerySet &q) { return q.queryCameraRoll(); }));
    stream = PhotoLists::newestFirst(read([](ReleaseQuerySet &q) { return q.queryPhotoStream(); }));
    const PhotoList found = read([](ReleaseQuerySet &q) { return q.queryAlbums(); });
    for (const auto &a : *found) {
        // After any failure the remaining albums are not read, so albums then holds only those
        // read before it.
        if (!error.isEmpty())
            break;
        const int key = a->albumZpk;
        albums.append({a, PhotoLists::newestFirst(read([key](ReleaseQuerySet &q) { return q.queryAlbumPhotos(key); }))});
    }
    // Joined before returning, even on failure, since the thread writes through the caller's
    // references.
    libraryReader.join();
    // This thread's failure wins over the photo library's: a failed camera roll query is reported
    // even when the library read also failed.
    return error.isEmpty() ? libraryError : error;
}

} // namespace

bool LibraryListing::load(const QString &databasePath, const QString &iosVersion, QString *error)
{
    // Stored before any check, so even a failed load leaves the path and version set.
    path_ = databasePath;
    version_ = iosVersion;
    release_ = ReleaseFamily(iosVersion);
    const PhotoSqlSchema *schema = release_.schema();
    // A version outside the supported families has no schema, so the load fails before the file is
    // touched.
    if (!schema) {
        *error = QStringLiteral("iOS version \"%1\" is not supported (iOS 5 to 8 are)").arg(iosVersion);
        return false;
    }
    if (!QFileInfo(databasePath).isFile()) {
        *error = QStringLiteral("no such file: %1").arg(databasePath);
        return false;
    }
    // Reading leaves the input as it was, byte for byte: opening a database
    // replays its write-ahead log into it and removes the log with the last
    // connection. So the database and its journal files are read from a
    // private copy, which sees the log's rows all the same.
    QTemporaryDir scratch;
    const QString copy = scratch.filePath(QStringLiteral("Photos.sqlite"));
    // The main file must copy. The -wal and -shm files are copied only when present, and get the
    // same suffixes on the copy so SQLite pairs them with it.
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        const QString from = databasePath + suffix;
        // The temporary folder's own error is added to the message only when the folder could not
        // be made.
        if ((suffix.isEmpty() || QFileInfo(from).isFile()) && !QFile::copy(from, copy + suffix)) {
            *error = QStringLiteral("cannot make a private copy of %1 to read%2")
                         .arg(from, scratch.isValid() ? QString() : QStringLiteral(": ") + scratch.errorString());
            return false;
        }
    }
    {
        // A file that is not a database fails at its first statement.
        SqliteDatabase db(copy, SqliteDatabase::Mode::DeviceData);
        SqliteStatement st = db.prepare(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        // A statement that does not prepare, or a step that reports failure rather than merely no
        // row, means the file is no database.
        if (!st.isValid() || (!st.step() && st.failed())) {
            *error = QStringLiteral("%1 is not an SQLite database (%2)")
                         .arg(databasePath, st.failed() ? st.error() : db.lastError());
            return false;
        }
        // The family's join table first: a library of another family lacks it.
        if (!db.checkTables({schema->joinTable, QStringLiteral("ZGENERICASSET"),
                             QStringLiteral("ZADDITIONALASSETATTRIBUTES"), QStringLiteral("ZGENERICALBUM"),
                             QStringLiteral("Z_PRIMARYKEY")})) {
            *error = QStringLiteral("%1 is not a photo library of iOS %2: %3")
                         .arg(databasePath, iosVersion, db.lastError());
            return false;
        }
    }
    QString failure = readWith(release_, copy, cameraRoll_, photoStream_, photoLibrary_, albums_);
    // The copy's path is replaced with the caller's, so the message names the file the user gave.
    if (!failure.isEmpty()) {
        *error = QStringLiteral("the photo library %1 could not be read: %2")
                     .arg(databasePath, failure.replace(copy, databasePath));
        return false;
    }
    return true;
}

QString LibraryListing::photoUuidText(const PhotoRecord &p) const
{
    // Which of the two stored uuid forms is used depends on whether the release family stores
    // uuids as text.
    return UuidText::ofRecord(p.photoUUID, p.photoUUIDString, release_.storesUuidAsText());
}

QString LibraryListing::albumUuidText(const PhotoRecord &a) const
{
    return UuidText::ofRecord(a.albumUUID, a.albumUUIDString, release_.storesUuidAsText());
}

namespace {

void appendPhotoJson(JsonStream &out, const LibraryListing &l, const PhotoRecord &p)
{
    out << "{";
    out.field("key", p.photoZpk, true);
    out.field("kind", p.photoKind);
    out.field("subtype", p.photoKindSubtype);
    out.field("uuid", l.photoUuidText(p));
    out.field("directory", p.photoPath);
    out.field("name", p.photoName);
    out.field("title", p.photoTitle);
    out.field("modified", p.photoDateData);
    // The raw database time goes out as a number, then again as text, which is null when it cannot
    // be written.
    out.dateField("modifiedText", quint64(qint64(p.photoDateData)));
    out.field("size", p.photoSize);
    out.field("width", p.photoWidth);
    out.field("height", p.photoHeight);
    out.field("orientation", p.photoOrientation);
    out << "}";
}

void appendListJson(JsonStream &out, const LibraryListing &l, const PhotoList &list, const char *indent)
{
    out << "[";
    bool first = true;
    for (const auto &p : *list) {
        // Each element starts on its own line after the comma; after every photo the buffer goes
        // to the output if a chunk has filled.
        out << (first ? "\n" : ",\n") << indent;
        appendPhotoJson(out, l, *p);
        out.flushIfFull();
        first = false;
    }
    // An empty list stays []. Otherwise the closing bracket goes two spaces less indented than the
    // elements: indent + 2 skips two spaces, so "    " becomes "  ".
    if (!first)
        out << "\n" << (indent + 2);
    out << "]";
}

} // namespace

bool LibraryListing::writeJson(FILE *output) const
{
    JsonStream out(output);
    out << "{\n  \"database\": ";
    out.string(path_);
    out << ",\n  \"iosVersion\": ";
    out.string(version_);
    out << ",\n  \"family\": ";
    out.number(release_.code());
    out << ",\n  \"cameraRoll\": ";
    appendListJson(out, *this, cameraRoll_, "    ");
    out << ",\n  \"photoStream\": ";
    appendListJson(out, *this, photoStream_, "    ");
    out << ",\n  \"photoLibrary\": ";
    appendListJson(out, *this, photoLibrary_, "    ");
    out << ",\n  \"albums\": [";
    bool first = true;
    for (const Album &a : albums_) {
        // The first album opens without a comma; the closing line below also depends on whether
        // any album was written.
        out << (first ? "\n    {" : ",\n    {");
        out.field("key", a.album->albumZpk, true);
        out.field("kind", a.album->albumKind);
        out.field("title", a.album->albumTitle);
        out.field("uuid", albumUuidText(*a.album));
        out.field("count", a.album->photoCounts);
        out << ",\"photos\":";
        appendListJson(out, *this, a.photos, "        ");
        out << "}";
        first = false;
    }
    // With no albums the array closes as [] on the same line; otherwise the bracket goes on its
    // own line.
    out << (first ? "]\n}\n" : "\n  ]\n}\n");
    return out.flush();
}
namespace {

void appendPhotoText(QByteArray &out, const LibraryListing &l, const PhotoList &list)
{
    for (const auto &p : *list) {
        const QString uuid = l.photoUuidText(*p);
        // A null uuid prints as (none), and the raw modified time is followed by its text in
        // parentheses.
        out += "  key=" + QByteArray::number(p->photoZpk) + " kind=" + QByteArray::number(p->photoKind) +
               " subtype=" + QByteArray::number(p->photoKindSubtype) +
               " uuid=" + (uuid.isNull() ? QByteArray("(none)") : printable(uuid)) + " directory=" +
               printable(p->photoPath) + " name=" + printable(p->photoName) + " title=" + printable(p->photoTitle) +
               " modified=" + QByteArray::number(p->photoDateData) + " (" +
               DeviceTime::text(quint64(qint64(p->photoDateData))).toUtf8() +
               ") size=" + QByteArray::number(p->photoSize) + " width=" + QByteArray::number(p->photoWidth) +
               " height=" + QByteArray::number(p->photoHeight) +
               " orientation=" + QByteArray::number(p->photoOrientation) + '\n';
    }
}

// For a list of 3 photos this gives "3 items" and a newline.
QByteArray count(const PhotoList &list) { return QByteArray::number(list->size()) + " items\n"; }

} // namespace

// Unlike writeJson, this holds the whole listing in memory: a header line with path, version and
// family code, then each list's count line followed by its photos.
QByteArray LibraryListing::toText() const
{
    QByteArray out;
    out += "Library " + printable(path_) + " (iOS " + printable(version_) + ", family " +
           QByteArray::number(release_.code()) + ")\n";
    out += "Camera Roll: " + count(cameraRoll_);
    appendPhotoText(out, *this, cameraRoll_);
    out += "Photo Stream: " + count(photoStream_);
    appendPhotoText(out, *this, photoStream_);
    out += "Photo Library: " + count(photoLibrary_);
    appendPhotoText(out, *this, photoLibrary_);
    for (const Album &a : albums_) {
        out += "Album \"" + printable(a.album->albumTitle) + "\" key=" + QByteArray::number(a.album->albumZpk) +
               " kind=" + QByteArray::number(a.album->albumKind) + " uuid=" + printable(albumUuidText(*a.album)) +
               " count=" + QByteArray::number(a.album->photoCounts) + ": " + count(a.photos);
        appendPhotoText(out, *this, a.photos);
    }
    return out;
}
