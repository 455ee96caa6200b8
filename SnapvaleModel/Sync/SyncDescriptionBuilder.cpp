/*
 * Builds the sync description from a copy of the device's photo database and writes it as a binary
 * property list beside that copy; the device takes it as the whole new state of its synced
 * library. getPlistDictionary names the library, then getPhotoPlistData collects picture items per
 * synced album, items for the pictures only the library-wide album holds, and album items, leaving
 * out what Removal lists. Albums sharing a UUID are separated with new UUIDs from a lazily built
 * allocator. Any read failure goes through fail, which keeps the first reason and makes the build
 * return nothing.
 */
#include "SyncDescriptionBuilder.h"

#include "UuidText.h"
#include "LogManager.h"
#include "PhotoSqlSchema.h"
#include "PropertyList.h"
#include "ReleaseFamily.h"
#include "SqliteDatabase.h"
#include "SyncedLibrary.h"

#include <QFile>
#include <QFileInfo>

#include <limits>

namespace {

void logInfo(const QString &line) { LogManager::singleton().writeInfoLog(line); }
void logWarn(const QString &line) { LogManager::singleton().writeWarnLog(line); }

// Reads every album of the two kinds the description covers, one of them kKindLibrary; albums of
// any other kind never become records.
const QString kAlbumsStatement =
    QStringLiteral("select Z_PK,ZTITLE,ZKIND,ZUUID from ZGENERICALBUM where ZKIND = 1550 or ZKIND =1552");
// The largest ZUUID among pictures whose directory contains "Sync"; the allocator starts counting
// from it.
const QString kMaxSyncedUuid = QStringLiteral(
    "select max(ZUUID) ZUUID from ZGENERICASSET where Z_PK in (select z_pk from ZGENERICASSET where ZDIRECTORY "
    "like '%Sync%')");
const QString kLibraryUuidStatement = QStringLiteral("select Z_UUID from Z_METADATA");

constexpr int kKindLibrary = 1552;
constexpr int kKindDeviceAlbum = 2;
// Counter start when the device holds no synced picture: the first new UUID
// is then ...0067.
constexpr qint32 kNoSyncedUuid = 102;

// Removes the last record (searching from the end) whose key matches.
template <typename Key>
void removeLastMatch(SyncDescriptionBuilder::RecordList &list, int key, Key keyOf)
{
    // Each call removes at most one record, so a key listed twice in the list and once in a
    // removal list keeps one copy.
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        if (keyOf(*list.at(i)) == key) {
            list.removeAt(i);
            return;
        }
    }
}

// Key readers for removeLastMatch: pictures are matched by picture key, albums by album key.
const auto photoKey = [](const SyncItemInfo &r) { return r.photoZpk(); };
const auto albumKey = [](const SyncItemInfo &r) { return r.albumZpk(); };

} // namespace

// The fixed name and UUID every description gives the library-wide album, whatever its database
// row holds.
const QString SyncDescriptionBuilder::kLibraryAlbumName = QStringLiteral("My Pictures");
const QString SyncDescriptionBuilder::kLibraryAlbumUUID = QStringLiteral("00000000-0000-0000-0000-000000000064");
const QString SyncDescriptionBuilder::kFileName = QStringLiteral("PhotoLibrary.plist");

SyncDescriptionBuilder::SyncDescriptionBuilder(Device device, Removal removal)
    : removal_(std::move(removal)),
      sqlPath_(std::move(device.sqlPath)),
      productVersion_(std::move(device.productVersion)),
      libraryUuidSource_(std::move(device.currentLibraryUuidPlist))
{
    // The database is opened only over an existing file, so db_ stays null for a missing copy and
    // getPlistDictionary reports that.
    const bool exists = !sqlPath_.isEmpty() && QFileInfo(sqlPath_).isFile();
    if (!exists)
        LogManager::singleton().writeWarnLog(QStringLiteral("describing the library: no database copy at %1").arg(sqlPath_));
    // Never open a missing copy (reading it as an empty library would
    // describe a library without its pictures); opening never creates one.
    if (exists)
        db_ = std::make_unique<SqliteDatabase>(sqlPath_, SqliteDatabase::Mode::DeviceData);
    // schema_ stays empty for a product version ReleaseFamily does not support, which
    // getPlistDictionary reports as unsupported.
    schema_ = ReleaseFamily(productVersion_).schema();
}

SyncDescriptionBuilder::~SyncDescriptionBuilder() = default;

// Only the first reason is kept and logged, so the one reported is where reading first went wrong;
// getPlistDictionary clears it at the start of each build.
void SyncDescriptionBuilder::fail(const QString &why)
{
    if (!error_.isEmpty())
        return;
    error_ = why;
    LogManager::singleton().writeErrorLog(
        QStringLiteral("Sync description not built, the library could not be read: %1").arg(why));
}

// Success is cached in tablesChecked_; a failure is not, so the next call checks again.
bool SyncDescriptionBuilder::tablesReady()
{
    if (!db_ || !db_->isOpen() || !schema_)
        return false;
    if (tablesChecked_)
        return true;
    // The required tables include the schema's join table, whose name depends on the device
    // version.
    if (!db_->checkTables({QStringLiteral("ZGENERICASSET"), QStringLiteral("ZGENERICALBUM"),
                           QStringLiteral("Z_PRIMARYKEY"), QStringLiteral("Z_METADATA"), schema_->joinTable})) {
        fail(db_->lastError());
        return false;
    }
    tablesChecked_ = true;
    return true;
}

// True only for a non-empty string "libraryUUID"; a description getPlistDictionary returned
// without a library fails it.
bool SyncDescriptionBuilder::carriesLibrary(const QVariantMap &d)
{
    const QVariant uuid = d.value(QStringLiteral("libraryUUID"));
    return uuid.typeId() == QMetaType::QString && !uuid.toString().isEmpty();
}

QString SyncDescriptionBuilder::createPhotoUUID(const QString &hex) { return UuidText::fromHex(hex); }

// Empty for NULL and for any value that is not a usable UUID, so callers treat these cases alike.
QString SyncDescriptionBuilder::uuidText(const SqliteStatement &st, int column) const
{
    if (st.isNull(column))
        return {};
    // A value that is no UUID cannot name anything on the device (it would
    // refuse the whole description); such an item is left out like one
    // without a UUID, and the device keeps what it stands for as it is.
    if (schema_ && schema_->hasTextUuid()) {
        // Text schemas keep the trimmed text as stored, provided normalUuid accepts it.
        const QString text = st.textValue(column);
        return SyncedLibrary::normalUuid(text.trimmed()).isEmpty() ? QString() : text.trimmed();
    }
    // Blob schemas need exactly 16 bytes, turned into hex and then UUID text; any other length
    // gives empty.
    const QByteArray bytes = st.bytesValue(column);
    if (bytes.size() != 16)
        return {};
    return createPhotoUUID(UuidText::hexOf(bytes));
}

// ---- Description -------------------------------------------------------------

std::optional<QVariantMap> SyncDescriptionBuilder::getPlistDictionary()
{
    // Each build starts clean; the checks run from the copy's existence down to its tables, so the
    // first missing piece is the reason given.
    error_.clear();
    missingLibrary_.clear();
    if (!db_)
        fail(QStringLiteral("working copy \"%1\" does not exist").arg(sqlPath_));
    else if (!db_->isOpen())
        fail(QStringLiteral("working copy \"%1\" does not open: %2").arg(sqlPath_, db_->lastError()));
    else if (!schema_)
        fail(QStringLiteral("unsupported device version \"%1\"").arg(productVersion_));
    else
        tablesReady();
    if (failed())
        return std::nullopt;

    QVariantMap d;
    d.insert(QStringLiteral("libraryKind"), QStringLiteral("Folder"));
    const QString libraryUuid = getPhotoLibraryUUID();
    // A database failure while naming the library ends the build with nothing.
    if (failed())
        return std::nullopt;
    logInfo(QStringLiteral("Library UUID: %1").arg(libraryUuid));
    // Without a library UUID the dictionary comes back holding only "libraryKind" instead of
    // nullopt; carriesLibrary tells it apart, and missingLibrary_ holds why.
    if (libraryUuid.isEmpty()) {
        logInfo(QStringLiteral("libraryUUID is nil"));
        missingLibrary_ = libraryUuidProblem_;
        logWarn(QStringLiteral("The sync description names no library and must not be delivered: %1")
                    .arg(missingLibrary_));
        return d;
    }
    d.insert(QStringLiteral("libraryUUID"), libraryUuid);
    const std::optional<QVariantList> updates = getPhotoPlistData();
    if (!updates)
        return std::nullopt;
    // An empty item list leaves out "updates" altogether instead of writing an empty array.
    if (updates->isEmpty())
        logInfo(QStringLiteral("updatesData is nil"));
    else
        d.insert(QStringLiteral("updates"), *updates);
    return d;
}

QString SyncDescriptionBuilder::savePlistToPath(const std::optional<QVariantMap> &d) const
{
    // Beside the working copy it describes: in the device's own folder.
    const QString path = QFileInfo(sqlPath_).absolutePath() + u'/' + kFileName;
    // The previous description is removed first, so a failed or empty build never leaves an older
    // file that could be delivered.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        QFile::remove(path);
    // A build that returned nothing yields an empty path, after the old file is gone.
    if (!d) {
        logInfo(QStringLiteral("plist file is nil"));
        return {};
    }
    const QByteArray bytes = PropertyList::toBinary(*d);
    if (bytes.isEmpty()) {
        logWarn(QStringLiteral("NSPropertyListSerialization error: %1")
                    .arg(QStringLiteral("a value of the description cannot be written")));
        return {};
    }
    QFile file(path);
    // Open, full write and flush must all succeed; otherwise the file is removed and the path is
    // empty.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()
        || !file.flush()) {
        logWarn(QStringLiteral("Cannot write the sync description %1: %2").arg(path, file.errorString()));
        file.close();
        QFile::remove(path); // never leave a partial description behind
        return {};
    }
    file.close();
    return path;
}

QString SyncDescriptionBuilder::createSyncPlistContent(int importAlbumsZpk)
{
    importAlbumsZpk_ = importAlbumsZpk;
    return savePlistToPath(getPlistDictionary());
}

// ---- Library UUID ------------------------------------------------------------

QString SyncDescriptionBuilder::getPhotoLibraryUUID()
{
    // The reason for an empty result is left in libraryUuidProblem_, which getPlistDictionary
    // copies into missingLibrary_.
    libraryUuidProblem_.clear();
    const std::optional<QByteArray> plist =
        libraryUuidSource_ ? libraryUuidSource_() : std::optional<QByteArray>();
    // Without a source function, or when it reports no file, Z_METADATA in the database decides.
    if (!plist) {
        // The device has no such file: the database names the library.
        const QString uuid = getSQliteLibraryUUID();
        if (uuid.isEmpty())
            libraryUuidProblem_ = QStringLiteral("the device has no CurrentLibraryUUID.plist and the database names "
                                                 "no library");
        return uuid;
    }
    // The file is there: its UUID or none. The database's may be stale.
    const QVariant root = PropertyList::fromData(*plist);
    const QVariant uuid = root.toMap().value(QStringLiteral("libraryUUID"));
    if (root.typeId() != QMetaType::QVariantMap || uuid.typeId() != QMetaType::QString
        || uuid.toString().isEmpty()) {
        logWarn(QStringLiteral("CurrentLibraryUUID.plist holds no library UUID"));
        // Three reasons are told apart: no bytes at all, bytes that are not a dictionary, and a
        // dictionary without a non-empty string "libraryUUID".
        if (plist->isEmpty())
            libraryUuidProblem_ = QStringLiteral("the device's CurrentLibraryUUID.plist could not be copied");
        else if (root.typeId() != QMetaType::QVariantMap)
            libraryUuidProblem_ = QStringLiteral("the device's CurrentLibraryUUID.plist is not a readable property "
                                                 "list");
        else
            libraryUuidProblem_ = QStringLiteral("the device's CurrentLibraryUUID.plist holds no library UUID");
        logWarn(libraryUuidProblem_);
        return {};
    }
    return uuid.toString();
}

QString SyncDescriptionBuilder::getSQliteLibraryUUID()
{
    if (!db_)
        return {};
    SqliteStatement st = db_->prepare(kLibraryUuidStatement);
    if (!st.isValid()) {
        fail(QStringLiteral("library UUID: %1").arg(db_->lastError()));
        return {};
    }
    const int c = st.columnIndex(QStringLiteral("Z_UUID"));
    QString uuid;
    // With several Z_METADATA rows the last row's UUID wins; with none the result is empty.
    while (st.step())
        uuid = st.textValue(c);
    if (st.failed()) {
        fail(QStringLiteral("library UUID: %1").arg(st.error()));
        return {};
    }
    return uuid;
}

// ---- Items -------------------------------------------------------------------

std::optional<QVariantList> SyncDescriptionBuilder::getPhotoPlistData()
{
    // Items come out in this order: the picture items of each remaining synced album, then those
    // of the library-only pictures, then the album items.
    if (!db_ || !schema_) {
        fail(QStringLiteral("working copy \"%1\" cannot be read").arg(sqlPath_));
        return std::nullopt;
    }
    QVariantList items;
    logInfo(QStringLiteral("Query AlbumData"));
    const RecordList albums = queryAlbumData();
    if (failed())
        return std::nullopt;
    // With no album of either kind the list is empty, and getPlistDictionary turns it into a
    // description without "updates".
    if (albums.isEmpty())
        return items;

    logInfo(QStringLiteral("Query PhotoDataBase Album"));
    // The library-wide album is not treated as synced here; its pictures come from
    // queryPhotoLibraryInfo.
    RecordList synced;
    for (const Record &a : albums) {
        if (a->albumKind() != kKindLibrary)
            synced << a;
    }
    // Removed albums leave synced before their pictures are read, so they get no group and do not
    // keep their pictures from becoming library-only.
    for (qsizetype i = removal_.albums.size() - 1; i >= 0; --i)
        removeLastMatch(synced, removal_.albums.at(i), albumKey);

    Groups groups;
    for (const Record &a : synced) {
        RecordList keys = queryPhotoKeyData(a->albumZpk());
        if (failed())
            return std::nullopt;
        // This emptiness test comes before picture removal, so an album whose every picture is
        // removed still gets a group, an empty one, and therefore an empty "assetUUIDs" array.
        if (keys.isEmpty())
            continue; // an album without pictures gets no group
        for (qsizetype i = removal_.pictures.size() - 1; i >= 0; --i)
            removeLastMatch(keys, removal_.pictures.at(i), photoKey);
        const RecordList photos = queryPhotoInfo(keys, a->albumZpk());
        if (failed())
            return std::nullopt;
        groups.insert(a->albumZpk(), photos);
        // A picture in several albums gets one picture item per album.
        items << createPhotoPlistDict(photos);
    }

    logInfo(QStringLiteral("Query PhotoDataBase PhotoLibrary"));
    // Reads against the remaining synced albums only, so pictures of a removed album come back as
    // library-only unless removal_.pictures or removal_.albumPictures lists them.
    RecordList library = queryPhotoLibraryInfo(synced, 0);
    if (failed())
        return std::nullopt;
    for (qsizetype i = removal_.pictures.size() - 1; i >= 0; --i)
        removeLastMatch(library, removal_.pictures.at(i), photoKey);
    for (qsizetype i = removal_.albumPictures.size() - 1; i >= 0; --i)
        removeLastMatch(library, removal_.albumPictures.at(i), photoKey);
    items << createPhotoPlistDict(library);

    // Album items cover every album read, kKindLibrary included, minus the removed ones.
    RecordList all = albums;
    for (int key : std::as_const(removal_.albums))
        removeLastMatch(all, key, albumKey);
    // Must run before albumItems, because it rewrites UUIDs on the shared records albumItems
    // reads; a failure ends the build.
    if (!separateSharedAlbumUuids(all))
        return std::nullopt;
    logInfo(QStringLiteral("Create Album Dictionary"));
    items << albumItems(all, groups, library);
    return items;
}

// Example: albums 5 and 9 share UUID U, compared without regard to letter case; 5 keeps U and 9 is
// described under a fresh UUID, recorded in reissued_. Library albums, albums of kKindDeviceAlbum
// and albums without a UUID are left out of both passes.
bool SyncDescriptionBuilder::separateSharedAlbumUuids(const RecordList &albums)
{
    reissued_.clear();
    // The device finds a synced album by its UUID: of albums that share
    // one, it would give every item's title and pictures to the same album
    // and drop the others. The one with the smallest key keeps the UUID;
    // each other one is described under a new UUID, which the device takes
    // for a new album with the same title and pictures in place of the old.
    QHash<QString, int> keeper;
    for (const Record &a : albums) {
        if (a->albumKind() == kKindLibrary || a->albumKind() == kKindDeviceAlbum || a->albumUUID().isEmpty())
            continue;
        const QString u = a->albumUUID().toUpper();
        if (!keeper.contains(u) || keeper.value(u) > a->albumZpk())
            keeper.insert(u, a->albumZpk());
    }
    for (const Record &a : albums) {
        if (a->albumKind() == kKindLibrary || a->albumKind() == kKindDeviceAlbum || a->albumUUID().isEmpty())
            continue;
        const QString u = a->albumUUID().toUpper();
        if (keeper.value(u) == a->albumZpk())
            continue;
        // Allocation failure ends the build instead of leaving the album on the shared UUID, which
        // the device would treat as the same album.
        const QString fresh = getMaxAlbumUUID();
        if (fresh.isEmpty()) {
            fail(QStringLiteral("no new identifier for the album \"%1\", which shares its UUID with another album")
                     .arg(a->albumName()));
            return false;
        }
        logWarn(QStringLiteral("Album %1 (\"%2\") shares the UUID %3 with album %4; described as %5")
                    .arg(a->albumZpk())
                    .arg(a->albumName(), u)
                    .arg(keeper.value(u))
                    .arg(fresh));
        // Records are shared pointers, so the new UUID is seen by every list holding this album,
        // including the one albumItems walks.
        a->setAlbumUUID(fresh);
        reissued_.insert(a->albumZpk(), fresh);
    }
    return true;
}

SyncDescriptionBuilder::RecordList SyncDescriptionBuilder::queryAlbumData()
{
    RecordList albums;
    if (!db_)
        return albums;
    SqliteStatement st = db_->prepare(kAlbumsStatement);
    if (!st.isValid()) {
        fail(QStringLiteral("albums: %1").arg(db_->lastError()));
        return albums;
    }
    const int cPk = st.columnIndex(QStringLiteral("Z_PK"));
    const int cTitle = st.columnIndex(QStringLiteral("ZTITLE"));
    const int cKind = st.columnIndex(QStringLiteral("ZKIND"));
    const int cUuid = st.columnIndex(QStringLiteral("ZUUID"));
    while (st.step()) {
        auto a = std::make_shared<SyncItemInfo>();
        a->setAlbumZpk(st.intValue(cPk));
        a->setAlbumName(st.textValue(cTitle));
        a->setAlbumKind(st.intValue(cKind));
        // Empty when the album has no usable UUID: it gets no item.
        a->setAlbumUUID(uuidText(st, cUuid));
        albums << a;
    }
    // A failed step empties the list, so no partial album set is ever used.
    if (st.failed()) {
        fail(QStringLiteral("albums: %1").arg(st.error()));
        albums.clear();
    }
    return albums;
}

// The join table and column names come from the schema for the device version.
SyncDescriptionBuilder::RecordList SyncDescriptionBuilder::queryPhotoKeyData(int albumZpk)
{
    if (!schema_)
        return {};
    return getPhotoZpk(schema_->joinTable, schema_->albumColumn, albumZpk, schema_->assetColumn);
}

SyncDescriptionBuilder::RecordList SyncDescriptionBuilder::getPhotoZpk(const QString &joinTable, const QString &albumColumn,
                                                     int albumZpk, const QString &pictureColumn)
{
    RecordList keys;
    if (!db_)
        return keys;
    const QString sql = QStringLiteral("SELECT * FROM ") + joinTable + QStringLiteral(" WHERE ") + albumColumn
                        + QStringLiteral(" = ") + QString::number(albumZpk);
    SqliteStatement st = db_->prepare(sql);
    if (!st.isValid()) {
        fail(QStringLiteral("pictures of album %1: %2").arg(albumZpk).arg(db_->lastError()));
        return keys;
    }
    // Every column of the join rows is selected but only pictureColumn is read; a schema naming a
    // column the table lacks is a failure rather than an empty album.
    const int c = st.columnIndex(pictureColumn);
    if (c < 0) {
        fail(QStringLiteral("pictures of album %1: no column %2").arg(albumZpk).arg(pictureColumn));
        return keys;
    }
    while (st.step()) {
        auto r = std::make_shared<SyncItemInfo>();
        r->setPhotoZpk(st.intValue(c));
        keys << r;
    }
    if (st.failed()) {
        fail(QStringLiteral("pictures of album %1: %2").arg(albumZpk).arg(st.error()));
        keys.clear();
    }
    return keys;
}

SyncDescriptionBuilder::RecordList SyncDescriptionBuilder::pictureRows(SqliteStatement &st, bool withKey)
{
    RecordList photos;
    const int cPk = st.columnIndex(QStringLiteral("Z_PK"));
    const int cUuid = st.columnIndex(QStringLiteral("ZUUID"));
    const int cDate = st.columnIndex(QStringLiteral("ZMODIFICATIONDATE"));
    while (st.step()) {
        auto p = std::make_shared<SyncItemInfo>();
        if (withKey)
            p->setPhotoZpk(st.intValue(cPk));
        // The database time is read as a 32-bit count of seconds since 2001.
        p->setPhotoDate(qint64(st.intValue(cDate)) + kDateOffset);
        p->setPhotoUUID(uuidText(st, cUuid));
        photos << p;
    }
    return photos;
}

// One statement per key, in key order. A key with no row in ZGENERICASSET adds no picture, and any
// error discards all pictures of the album.
SyncDescriptionBuilder::RecordList SyncDescriptionBuilder::queryPhotoInfo(const RecordList &keys, int albumZpk)
{
    RecordList photos;
    if (!db_)
        return photos;
    for (const Record &k : keys) {
        const int key = k->photoZpk();
        SqliteStatement st = db_->prepare(
            QStringLiteral("SELECT ZUUID,ZMODIFICATIONDATE FROM ZGENERICASSET WHERE Z_PK=") + QString::number(key));
        if (!st.isValid()) {
            fail(QStringLiteral("picture %1 of album %2: %3").arg(key).arg(albumZpk).arg(db_->lastError()));
            return {};
        }
        const RecordList rows = pictureRows(st, false);
        if (st.failed()) {
            fail(QStringLiteral("picture %1 of album %2: %3").arg(key).arg(albumZpk).arg(st.error()));
            return {};
        }
        // The key comes from the join row, since this statement does not select Z_PK.
        for (const Record &p : rows) {
            p->setPhotoZpk(key);
            photos << p;
        }
    }
    return photos;
}

QString SyncDescriptionBuilder::photoLibraryStatement(const PhotoSqlSchema &schema, const QList<int> &albumZpks)
{
    // The library-only pictures are the synced pictures (the members of
    // the library-wide album and of the albums synced from a computer) that
    // no remaining synced album lists. Membership alone decides: what else
    // a picture's row holds (its thumbnail index, its saved-asset type, a
    // row in the Camera Roll as well) does not make the device keep it.
    QString sql = QStringLiteral("SELECT Z_PK,ZUUID,ZMODIFICATIONDATE FROM ZGENERICASSET WHERE Z_PK IN (SELECT %1 FROM "
                                 "%2 WHERE %3 IN (SELECT Z_PK FROM ZGENERICALBUM WHERE ZKIND=1550 OR ZKIND=1552))")
                      .arg(schema.assetColumn, schema.joinTable, schema.albumColumn);
    // Example: for albums 4 and 7 this appends " AND Z_PK NOT IN (SELECT <asset> FROM <join> WHERE
    // <album>=4 OR <album>=7)". With no albums the NOT IN clause is left out, and every member of
    // the two kinds qualifies.
    for (qsizetype i = 0; i < albumZpks.size(); ++i) {
        sql += (i == 0 ? QStringLiteral(" AND Z_PK NOT IN (SELECT %1 FROM %2 WHERE ").arg(schema.assetColumn, schema.joinTable)
                       : QStringLiteral(" OR "))
               + schema.albumColumn + u'=' + QString::number(albumZpks.at(i));
    }
    if (!albumZpks.isEmpty())
        sql += u')';
    // Ordering by key makes the library-only items come out in the same order on every build.
    sql += QStringLiteral(" ORDER BY Z_PK");
    return sql;
}

SyncDescriptionBuilder::RecordList SyncDescriptionBuilder::queryPhotoLibraryInfo(const RecordList &albums, int photoLibraryZpk)
{
    // The library album is found by kind inside the statement, not by this argument.
    Q_UNUSED(photoLibraryZpk)
    if (!db_ || !schema_)
        return {};
    QList<int> keys;
    for (const Record &a : albums)
        keys << a->albumZpk();
    SqliteStatement st = db_->prepare(photoLibraryStatement(*schema_, keys));
    if (!st.isValid()) {
        fail(QStringLiteral("library pictures: %1").arg(db_->lastError()));
        return {};
    }
    RecordList photos = pictureRows(st, true);
    if (st.failed()) {
        fail(QStringLiteral("library pictures: %1").arg(st.error()));
        return {};
    }
    return photos;
}

QVariantList SyncDescriptionBuilder::createPhotoPlistDict(const RecordList &photos)
{
    QVariantList items;
    for (const Record &p : photos) {
        const QString uuid = p->photoUUID();
        if (uuid.isEmpty()) {
            // Without a UUID the device cannot tell which picture an item
            // means; the picture is not listed and the device keeps it as is.
            logWarn(QStringLiteral("Picture %1 has no UUID, no item for it").arg(p->photoZpk()));
            continue;
        }
        // Every picture item carries the same fixed fields; only the date and the UUID vary.
        QVariantMap item;
        item.insert(QStringLiteral("itemType"), QStringLiteral("Asset"));
        item.insert(QStringLiteral("caption"), QStringLiteral(""));
        item.insert(QStringLiteral("modificationDate"), qint64(p->photoDate()));
        item.insert(QStringLiteral("isVideo"), false);
        item.insert(QStringLiteral("latitude"), std::numeric_limits<double>::infinity());
        item.insert(QStringLiteral("longitude"), std::numeric_limits<double>::infinity());
        item.insert(QStringLiteral("uuid"), uuid);
        items << item;
    }
    return items;
}

// Album items, skipping device-made albums. The library-wide album lists the
// library-only pictures (when there are any) and then the group of every
// other album that has one; a synced album lists its own group. An album
// for which no group was collected gets no "assetUUIDs"; one whose group is
// empty gets an empty array.
QVariantList SyncDescriptionBuilder::albumItems(const RecordList &albums, const Groups &allPhotoDictionary,
                                                  const RecordList &photoLibArray)
{
    QVariantList items;
    for (const Record &a : albums) {
        if (a->albumKind() == kKindDeviceAlbum)
            continue;
        QVariantMap item;
        item.insert(QStringLiteral("itemType"), QStringLiteral("Album"));
        QList<RecordList> collected;
        // The library-wide album gets the fixed name and UUID constants, not its own row's title
        // or UUID.
        if (a->albumKind() == kKindLibrary) {
            item.insert(QStringLiteral("albumName"), kLibraryAlbumName);
            item.insert(QStringLiteral("uuid"), kLibraryAlbumUUID);
            item.insert(QStringLiteral("subclass"), qint64(5));
            if (!photoLibArray.isEmpty())
                collected << photoLibArray;
            // Walks all albums but only those with a collected group contribute; the library
            // record itself is skipped by pointer comparison.
            for (const Record &other : albums) {
                if (other != a && allPhotoDictionary.contains(other->albumZpk()))
                    collected << allPhotoDictionary.value(other->albumZpk());
            }
        } else {
            if (a->albumUUID().isEmpty()) {
                logWarn(QStringLiteral("Album %1 has no UUID, no item for it").arg(a->albumZpk()));
                continue;
            }
            item.insert(QStringLiteral("albumName"), a->albumName());
            item.insert(QStringLiteral("uuid"), a->albumUUID());
            item.insert(QStringLiteral("subclass"), qint64(1));
            if (allPhotoDictionary.contains(a->albumZpk()))
                collected << allPhotoDictionary.value(a->albumZpk());
        }
        // An item with no collected group gets no "assetUUIDs" key at all, which the device reads
        // differently from an empty array.
        if (!collected.isEmpty())
            item.insert(QStringLiteral("assetUUIDs"), getPhotoUUID(collected));
        items << item;
    }
    return items;
}

// Allocates a UUID for an album the edit makes and returns an item without "assetUUIDs", the shape
// DescriptionEdit::addImportedPictures takes as newAlbum; the map is empty when no UUID could be
// allocated.
QVariantMap SyncDescriptionBuilder::createNullAlbumInfo(const QString &albumName)
{
    const QString uuid = getMaxAlbumUUID();
    if (uuid.isEmpty())
        return {};
    QVariantMap item;
    item.insert(QStringLiteral("albumName"), albumName);
    item.insert(QStringLiteral("itemType"), QStringLiteral("Album"));
    item.insert(QStringLiteral("subclass"), qint64(1));
    item.insert(QStringLiteral("uuid"), uuid);
    return item;
}

// Flattens the groups in order, skipping null records and pictures without a UUID; duplicates are
// kept, so a picture in two groups is listed twice.
QStringList SyncDescriptionBuilder::getPhotoUUID(const QList<RecordList> &groups)
{
    QStringList uuids;
    for (const RecordList &group : groups) {
        for (const Record &r : group) {
            const QString uuid = r ? r->photoUUID() : QString();
            if (!uuid.isEmpty())
                uuids << uuid;
        }
    }
    return uuids;
}

// ---- UUID allocation -----------------------------------------------------------

QByteArray SyncDescriptionBuilder::getMaxZ_PKUUID()
{
    // Gives the allocator its starting point: the bytes of the largest synced UUID, or those of
    // kNoSyncedUuid when no synced picture has a UUID or its text is malformed; the result is
    // empty only after a failure.
    if (!db_ || !schema_ || !tablesReady()) {
        fail(QStringLiteral("working copy \"%1\" cannot be read").arg(sqlPath_));
        return {};
    }
    SqliteStatement st = db_->prepare(kMaxSyncedUuid);
    if (!st.isValid()) {
        fail(QStringLiteral("largest synced UUID: %1").arg(db_->lastError()));
        return {};
    }
    const int c = st.columnIndex(QStringLiteral("ZUUID"));
    QByteArray bytes;
    bool nullValue = true;
    // The statement is an aggregate without grouping, so it yields one row, NULL when no picture
    // matches.
    while (st.step()) {
        nullValue = st.isNull(c);
        if (nullValue)
            continue;
        if (schema_->hasTextUuid()) {
            QString text = st.textValue(c);
            bytes = UuidText::bytesOfHex(text.remove(u'-'));
        } else {
            bytes = st.bytesValue(c);
        }
    }
    if (st.failed()) {
        fail(QStringLiteral("largest synced UUID: %1").arg(st.error()));
        return {};
    }
    if (!nullValue && bytes.isEmpty())
        logWarn(QStringLiteral("The largest synced UUID is malformed; counting from the first UUID"));
    if (nullValue || bytes.isEmpty())
        return UuidText::bigEndianBytes(kNoSyncedUuid);
    return bytes;
}

// Collects every picture and album UUID, as allocator bytes, to hand to the allocator; NULL values
// and values that give no bytes are skipped.
std::optional<QSet<QByteArray>> SyncDescriptionBuilder::usedUuids()
{
    QSet<QByteArray> used;
    for (const char *table : {"ZGENERICASSET", "ZGENERICALBUM"}) {
        SqliteStatement st = db_->prepare(QStringLiteral("SELECT ZUUID FROM %1").arg(QLatin1String(table)));
        if (!st.isValid()) {
            fail(QStringLiteral("UUIDs in use: %1").arg(db_->lastError()));
            return std::nullopt;
        }
        const int c = st.columnIndex(QStringLiteral("ZUUID"));
        while (st.step()) {
            if (st.isNull(c))
                continue;
            const QByteArray bytes = schema_->hasTextUuid() ? UuidAllocator::fromText(st.textValue(c))
                                                            : UuidAllocator::widen(st.bytesValue(c));
            if (!bytes.isEmpty())
                used.insert(bytes);
        }
        if (st.failed()) {
            fail(QStringLiteral("UUIDs in use: %1").arg(st.error()));
            return std::nullopt;
        }
    }
    return used;
}

// Built once per builder and reused, so reissued and new albums draw their UUIDs from one
// allocator; a failed build is not cached and is tried again on the next call.
std::shared_ptr<UuidAllocator> SyncDescriptionBuilder::allocator()
{
    if (allocator_)
        return allocator_;
    const QByteArray start = getMaxZ_PKUUID();
    if (start.isEmpty())
        return nullptr;
    std::optional<QSet<QByteArray>> used = usedUuids();
    if (!used)
        return nullptr;
    allocator_ = std::make_shared<UuidAllocator>(start, std::move(*used));
    return allocator_;
}

// Empty when no allocator could be built, with the reason already recorded by fail.
QString SyncDescriptionBuilder::getMaxAlbumUUID()
{
    const std::shared_ptr<UuidAllocator> a = allocator();
    if (!a)
        return {};
    const QByteArray bytes = a->nextBytes();
    logInfo(QStringLiteral("bit16 hexstr:%1").arg(UuidText::hexOf(bytes)));
    return UuidAllocator::text(bytes);
}

// Increments the given bytes directly, without going through allocator_.
QString SyncDescriptionBuilder::getMaxUUIDAdd1(const QByteArray &bytes)
{
    const QByteArray next = UuidAllocator::increment(bytes);
    logInfo(QStringLiteral("bit16 hexstr:%1").arg(UuidText::hexOf(next)));
    return UuidAllocator::text(next);
}
