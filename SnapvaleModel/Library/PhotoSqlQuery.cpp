/*
 * Reads photo and album records from a device database copy, using the statement pieces of a
 * PhotoSqlSchema. Every statement goes through prepare, which checks each table the family needs
 * once per database and records only the first failure in error_. Failures during stepping are
 * recorded the same way and empty the list being built. The category queries first look up a
 * special album's key with lastKey, then build a statement around that key. The row readers turn
 * each stepped row into a new PhotoRecord.
 */
#include "PhotoSqlQuery.h"

#include "LogManager.h"

#include <QFileInfo>


namespace {
// Writes one fixed progress line to the shared log; each query is bracketed by a begin line and an
// end line.
void logInfo(const char *line) { LogManager::singleton().writeInfoLog(QString::fromLatin1(line)); }
}

namespace {
const QString kAssets = QStringLiteral("ZGENERICASSET");
const QString kAttributes = QStringLiteral("ZADDITIONALASSETATTRIBUTES");
const QString kAlbums = QStringLiteral("ZGENERICALBUM");
const QString kEntities = QStringLiteral("Z_PRIMARYKEY");
}

PhotoSqlQuery::PhotoSqlQuery(const QString &path) : path_(path)
{
    const QFileInfo info(path);
    const bool exists = info.isFile();
    // Opening never creates the file: a missing copy is an error, not an
    // empty library.
    setDb(std::make_unique<SqliteDatabase>(path, SqliteDatabase::Mode::DeviceData));
    // The reason is assigned directly rather than through setError, so for a bad path it replaces
    // any open failure that setDb noted: a directory gives "is not a file", and an empty path
    // gives "does not exist".
    if (!exists)
        error_ = info.exists() ? QStringLiteral("%1 is not a file").arg(path)
                               : QStringLiteral("%1 does not exist").arg(path);
}

PhotoSqlQuery::~PhotoSqlQuery() = default;

void PhotoSqlQuery::setDb(std::unique_ptr<SqliteDatabase> db)
{
    db_ = std::move(db);
    // A newly set database has had none of its tables checked, so the cache of checked names
    // starts empty again.
    checkedTables_.clear();
    if (db_ && !db_->isOpen())
        setError(QStringLiteral("%1 does not open: %2").arg(path_, db_->lastError()));
}

// Only the first reason is kept: if a table check fails and then a statement fails, the table
// reason is the one reported.
void PhotoSqlQuery::setError(const QString &why)
{
    if (error_.isEmpty())
        error_ = why;
}

SqliteStatement PhotoSqlQuery::prepare(const PhotoSqlSchema *s, const QString &sql)
{
    // With no open database there is no statement to make; the reason was already noted when the
    // database was set.
    if (!db_ || !db_->isOpen())
        return {};
    // Every table of the family's statements, whichever this one reads: a
    // library is read whole or not at all.
    const QStringList tables = s ? QStringList{kAssets, kAttributes, kAlbums, kEntities, s->joinTable}
                                 : QStringList{kAlbums};
    // Only tables not yet checked on this database are checked, so each table is checked at most
    // once until setDb replaces the database.
    QStringList unchecked;
    for (const QString &t : tables) {
        if (!checkedTables_.contains(t))
            unchecked << t;
    }
    if (!unchecked.isEmpty()) {
        // Names are cached only after a check passes, so a failing set is checked again on the
        // next prepare, while setError keeps the first reason.
        if (!db_->checkTables(unchecked)) {
            setError(db_->lastError());
            return {};
        }
        for (const QString &t : unchecked)
            checkedTables_.insert(t);
    }
    SqliteStatement st = db_->prepare(sql);
    if (!st.isValid())
        setError(db_->lastError());
    return st;
}

// Records a statement's failure after stepping; a statement that simply ran out of rows leaves
// error_ alone.
void PhotoSqlQuery::noteFailure(const SqliteStatement &st)
{
    if (st.failed())
        setError(st.error());
}

// Answers the Z_PK of the last row the statement yields, or -1 when no row came or the statement
// failed; when s is null, only the album table is checked.
int PhotoSqlQuery::lastKey(const QString &sql, const PhotoSqlSchema *s)
{
    SqliteStatement st = prepare(s, sql);
    int key = -1;
    const int pk = st.columnIndex(QStringLiteral("Z_PK"));
    while (st.step())
        key = st.intValue(pk);
    noteFailure(st);
    return st.failed() ? -1 : key;
}

int PhotoSqlQuery::photoLibraryKey() { return lastKey(PhotoSqlSchema::kPhotoLibraryKey, nullptr); }

PhotoList PhotoSqlQuery::photoRows(const PhotoSqlSchema &s, SqliteStatement &st, const PhotoColumns &columns)
{
    auto list = makePhotoList();
    if (!st.isValid())
        return list;
    // Column positions are looked up once, before stepping; an empty album column name passes -1
    // through as cAlbum.
    const int cAlbum = columns.album.isEmpty() ? -1 : st.columnIndex(columns.album);
    const int cKey = st.columnIndex(columns.key);
    const int cHeight = st.columnIndex(columns.height);
    const int cWidth = st.columnIndex(columns.width);
    const int cCreated = st.columnIndex("ZDATECREATED");
    const int cModified = st.columnIndex("ZMODIFICATIONDATE");
    const int cOrientation = st.columnIndex("ZORIGINALORIENTATION");
    const int cDirectory = st.columnIndex("ZDIRECTORY");
    const int cFileName = st.columnIndex("ZFILENAME");
    const int cTitle = st.columnIndex("ZTITLE");
    const int cSubtype = st.columnIndex("ZKINDSUBTYPE");
    const int cSize = st.columnIndex("ZORIGINALFILESIZE");
    const int cUuid = st.columnIndex("ZUUID");
    const int cKind = st.columnIndex("ZKIND");
    while (st.step()) {
        auto p = std::make_shared<PhotoRecord>();
        p->photoAsset = st.intValue(cAlbum); // 0 without an album column
        p->photoZpk = st.intValue(cKey);
        p->photoHeight = st.intValue(cHeight);
        p->photoWidth = st.intValue(cWidth);
        p->photoDate = st.dateValue(cCreated);
        p->photoDateData = st.intValue(cModified);
        p->photoOrientation = st.intValue(cOrientation);
        p->photoPath = st.textValue(cDirectory);
        p->photoName = st.textValue(cFileName);
        // A family has either a title column or a subtype column, so each record fills one of
        // photoTitle and photoKindSubtype and leaves the other at its initial value.
        if (s.hasTitle())
            p->photoTitle = st.textValue(cTitle);
        else
            p->photoKindSubtype = st.intValue(cSubtype);
        p->photoSize = st.intValue(cSize);
        p->photoUUID = st.bytesValue(cUuid);
        // On text-UUID databases the same column is read twice: as bytes for photoUUID and as text
        // for photoUUIDString.
        if (s.hasTextUuid())
            p->photoUUIDString = st.textValue(cUuid);
        p->photoKind = st.intValue(cKind);
        list->append(std::move(p));
    }
    noteFailure(st);
    if (st.failed())
        list->clear(); // part of a list is no list
    return list;
}

PhotoList PhotoSqlQuery::categoryRows(const PhotoSqlSchema &s, const QString &sql)
{
    SqliteStatement st = prepare(&s, sql);
    return photoRows(s, st, {QStringLiteral("Z_PK"), QString(), QStringLiteral("ZORIGINALHEIGHT"),
                             QStringLiteral("ZORIGINALWIDTH")});
}

QString PhotoSqlQuery::memberStatement(const PhotoSqlSchema &s, int key)
{
    QString sql = s.columnList + PhotoSqlSchema::kFromAssets + s.membershipClause;
    // Example: key 12 appends " WHERE " + albumPrefix + "12" before the closing ") AND
    // ZTHUMBNAILINDEX>=0"; a key of 0 or below adds no WHERE at all.
    if (key > 0)
        sql += QStringLiteral(" WHERE ") + s.albumPrefix + QString::number(key);
    // Rows with a negative thumbnail index are left out of every category list built here.
    sql += QStringLiteral(") AND ZTHUMBNAILINDEX>=0");
    return sql;
}

QString PhotoSqlQuery::libraryStatement(const PhotoSqlSchema &s, int roll, int stream)
{
    QString sql = s.columnList + PhotoSqlSchema::kFromAssets + s.exclusionClause;
    // With roll 3 and stream 9 the filter names both keys joined by OR; with only one positive key
    // it names that key; with neither, no WHERE is added.
    if (roll > 0 || stream > 0) {
        sql += QStringLiteral(" WHERE ");
        if (roll > 0) {
            sql += s.albumPrefix + QString::number(roll);
            if (stream > 0)
                sql += QStringLiteral(" OR ") + s.albumPrefix + QString::number(stream);
        } else {
            sql += s.albumPrefix + QString::number(stream);
        }
    }
    sql += QStringLiteral(") AND ZTHUMBNAILINDEX>=0");
    return sql;
}

PhotoList PhotoSqlQuery::memberList(const PhotoSqlSchema &s, int key)
{
    // A key of -1 means lastKey found no album row or failed, so the category is answered empty
    // without running a query.
    if (key == -1)
        return makePhotoList();
    return categoryRows(s, memberStatement(s, key));
}

PhotoList PhotoSqlQuery::cameraRoll(const PhotoSqlSchema &s)
{
    logInfo("Begin query CameraRoll photodata");
    auto list = memberList(s, lastKey(PhotoSqlSchema::kCameraRollKey, &s));
    logInfo("Query CameraRoll photodata end");
    return list;
}

PhotoList PhotoSqlQuery::photoStream(const PhotoSqlSchema &s)
{
    logInfo("Begin query PhotoStream photodata");
    auto list = memberList(s, lastKey(PhotoSqlSchema::kPhotoStreamKey, &s));
    logInfo("Query PhotoStream photodata end");
    return list;
}

PhotoList PhotoSqlQuery::photoLibrary(const PhotoSqlSchema &s)
{
    logInfo("Begin query PhotoLibrary photodata");
    PhotoList list = makePhotoList();
    const int stream = lastKey(PhotoSqlSchema::kPhotoStreamKey, &s);
    const int roll = lastKey(PhotoSqlSchema::kCameraRollKey, &s);
    // A bitwise and of two ints is -1 only when both are -1, so the query is skipped only when
    // neither key was found: roll 7 with stream -1 gives 7, and the query runs.
    if ((stream & roll) != -1)
        list = categoryRows(s, libraryStatement(s, roll, stream));
    logInfo("Query PhotoLibrary photodata end");
    return list;
}

PhotoList PhotoSqlQuery::albumRows(const PhotoSqlSchema &s, SqliteStatement &st)
{
    auto list = makePhotoList();
    const int cPk = st.columnIndex("Z_PK");
    const int cCount = st.columnIndex("PHOTOCOUNTS");
    const int cKind = st.columnIndex("ZKIND");
    const int cTitle = st.columnIndex("ZTITLE");
    const int cUuid = st.columnIndex("ZUUID");
    while (st.step()) {
        auto a = std::make_shared<PhotoRecord>();
        a->albumZpk = st.intValue(cPk);
        a->photoCounts = st.intValue(cCount);
        a->albumKind = st.intValue(cKind);
        a->albumTitle = st.textValue(cTitle);
        a->albumUUID = st.bytesValue(cUuid);
        if (s.hasTextUuid())
            a->albumUUIDString = st.textValue(cUuid);
        list->append(std::move(a));
    }
    noteFailure(st);
    // As with photo rows, a failed step empties the whole list, so a partial set of albums is
    // never returned.
    if (st.failed())
        list->clear();
    return list;
}

PhotoList PhotoSqlQuery::othersAlbum(const PhotoSqlSchema &s)
{
    logInfo("Begin query OthersAlbum data");
    SqliteStatement st = prepare(&s, s.albumsStatement);
    auto list = albumRows(s, st);
    logInfo("Query OthersAlbum data end");
    return list;
}

PhotoList PhotoSqlQuery::importAlbum(const PhotoSqlSchema &s, int key)
{
    logInfo("Begin query just ImportAlbum data");
    SqliteStatement st = prepare(&s, s.importAlbumsStatement);
    // The key is bound to the statement's first parameter; the schema's import statement decides
    // which albums match it.
    st.bindInt(1, key);
    auto list = albumRows(s, st);
    logInfo("Query just ImportAlbum data end");
    return list;
}

PhotoList PhotoSqlQuery::othersPhoto(const PhotoSqlSchema &s, int albumKey)
{
    logInfo("Begin query correspond album photodata");
    SqliteStatement st = prepare(&s, s.albumPhotosStatement);
    st.bindInt(1, albumKey);
    // Album photo rows take their key and album column names from the schema and read ZHEIGHT and
    // ZWIDTH, unlike the category queries, which use Z_PK and the original sizes.
    auto list = photoRows(s, st, {s.assetColumn, s.albumColumn, QStringLiteral("ZHEIGHT"), QStringLiteral("ZWIDTH")});
    // The end line comes from the schema rather than being fixed text like the other queries' end
    // lines.
    LogManager::singleton().writeInfoLog(s.albumPhotosEndLine);
    return list;
}
