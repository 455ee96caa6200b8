/*
 * Applies a sync description to a simulated device's photo library. load opens the device
 * database, reads its assets, its synced and library-wide albums and their members, then reads and
 * checks the description and lists the asset UUIDs the device lacks. receive takes one upload per
 * missing UUID, stores its picture file (and, on some families, a display thumbnail) inside the
 * media area, and records it in received_. apply then writes everything in one transaction: new
 * asset and attributes rows, album membership rebuilt from the description, and removal of the
 * synced albums and assets that the description leaves out. load must run before receive and
 * apply, because both rely on db_, missing_ and the key maps that load fills. Files received but
 * never applied are deleted by the destructor or by a failed apply.
 */
#include "SimulatedLibraryApply.h"

#include "SyncDescriptionBuilder.h"
#include "PropertyList.h"
#include "RasterPictureReader.h"
#include "SqliteDatabase.h"
#include "SyncContainerTrailer.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

// These paths, like the ones below, are relative to the media root.
const QString SimulatedLibraryApply::kDescriptionPath = QStringLiteral("Photos/Sync/PhotoLibrary.plist");
const QString SimulatedLibraryApply::kSyncedFolder = QStringLiteral("PhotoData/Sync/100SYNCD");

namespace {

const QString kDatabase = QStringLiteral("PhotoData/Photos.sqlite");
const QString kLibraryUuidFile = QStringLiteral("Photos/Sync/CurrentLibraryUUID.plist");
// Thumbnail folders repeat the picture's own path under this root. For example,
// PhotoData/Sync/100SYNCD/IMG_0007.JPG gets the folder
// PhotoData/Thumbnails/V2/PhotoData/Sync/100SYNCD/IMG_0007.JPG, both when it is written and when
// it is removed.
const QString kThumbnailsRoot = QStringLiteral("PhotoData/Thumbnails/V2/");
// An upload larger than this is refused without being read.
constexpr qint64 kMaxContainerBytes = 512LL * 1024 * 1024;
// Display thumbnails the device keeps fit in this square.
constexpr int kThumbnailSide = 256;

// Accepts either case; callers upper-case a UUID before they compare it.
bool isUuidText(const QString &s)
{
    static const QRegularExpression re(
        QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    return re.match(s).hasMatch();
}

// A device path made of plain segments only (no "", ".", "..", backslash or NUL).
bool isPlainRelativePath(const QString &path)
{
    // For example, "a//b" fails on its empty segment and "PhotoData/../x" fails on "..". apply
    // vets paths read from the database with this before removing files.
    if (path.isEmpty() || path.startsWith('/') || path.contains('\\') || path.contains(QChar(0)))
        return false;
    for (const QString &segment : path.split('/'))
        if (segment.isEmpty() || segment == "." || segment == "..")
            return false;
    return true;
}

struct PictureKind {
    const char *format, *extension, *uniformType;
};
// Only pictures whose reader format appears here are kept. The matching entry gives the file
// extension and the uniform type recorded in the row.
const PictureKind kKinds[] = {{"jpeg", "JPG", "public.jpeg"},
                              {"png", "PNG", "public.png"},
                              {"gif", "GIF", "com.compuserve.gif"},
                              {"tiff", "TIF", "public.tiff"},
                              {"bmp", "BMP", "com.microsoft.bmp"}};

// A prepared statement with positional binding, finalized with the object.
class Statement {
public:
    // Each setter returns the statement, so binds can be chained on one line.
    Statement(sqlite3 *db, const QString &sql) : db_(db)
    {
        ok_ = sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st_, nullptr) == SQLITE_OK;
    }
    ~Statement() { sqlite3_finalize(st_); }
    bool ok() const { return ok_; }
    Statement &i(int idx, qint64 v)
    {
        sqlite3_bind_int64(st_, idx, v);
        return *this;
    }
    Statement &d(int idx, double v)
    {
        sqlite3_bind_double(st_, idx, v);
        return *this;
    }
    Statement &t(int idx, const QString &v)
    {
        const QByteArray u = v.toUtf8();
        sqlite3_bind_text(st_, idx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement &b(int idx, const QByteArray &v)
    {
        sqlite3_bind_blob(st_, idx, v.constData(), int(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // One step of a statement without rows; resets it for the next use.
    bool run()
    {
        // A statement that failed to prepare is never stepped and always reports failure.
        const int rc = ok_ ? sqlite3_step(st_) : SQLITE_ERROR;
        sqlite3_reset(st_);
        sqlite3_clear_bindings(st_);
        return rc == SQLITE_DONE;
    }
    // The next row; false at the end or on an error (failed() tells).
    bool row()
    {
        if (!ok_)
            return false;
        // row() does not reset the statement, so successive calls walk the result set. failed_
        // separates an error from a normal end.
        const int rc = sqlite3_step(st_);
        failed_ = rc != SQLITE_ROW && rc != SQLITE_DONE;
        return rc == SQLITE_ROW;
    }
    bool failed() const { return !ok_ || failed_; }
    qint64 integer(int c) const { return sqlite3_column_int64(st_, c); }
    bool isNull(int c) const { return sqlite3_column_type(st_, c) == SQLITE_NULL; }
    QString text(int c) const
    {
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(st_, c));
        // A NULL column gives a null QString.
        return p ? QString::fromUtf8(p, sqlite3_column_bytes(st_, c)) : QString();
    }
    QByteArray bytes(int c) const
    {
        const auto *p = static_cast<const char *>(sqlite3_column_blob(st_, c));
        return p ? QByteArray(p, sqlite3_column_bytes(st_, c)) : QByteArray();
    }
    bool isText(int c) const { return sqlite3_column_type(st_, c) == SQLITE_TEXT; }
    QString error() const { return QString::fromUtf8(sqlite3_errmsg(db_)); }

private:
    sqlite3 *db_;
    sqlite3_stmt *st_ = nullptr;
    bool ok_ = false;
    bool failed_ = false;
};

} // namespace

SimulatedLibraryApply::SimulatedLibraryApply(const QString &mediaRoot, QString productVersion)
    : media_(mediaRoot), family_(productVersion)
{
}

SimulatedLibraryApply::~SimulatedLibraryApply()
{
    // Pictures stored for a sync that never got applied are not kept.
    removeStoredFiles();
}

bool SimulatedLibraryApply::load(QString *why)
{
    // The lists are cleared so that a second load does not add to the results of the first.
    assets_.clear();
    albums_.clear();
    missing_.clear();
    if (!family_.isSupported()) {
        *why = QStringLiteral("unsupported release %1").arg(family_.productVersion());
        return false;
    }
    // readLibrary must come first, because currentLibraryUuid falls back to Z_METADATA through
    // db_, which readLibrary opens.
    if (!readLibrary(why) || !readDescription(why))
        return false;
    // missing_ holds the description's asset UUIDs that the library lacks, each listed once. For
    // example, a description listing A, B and A on a device that holds only B gives [A].
    QSet<QString> seen;
    for (const Asset &a : std::as_const(assets_)) {
        if (!assetKeys_.contains(a.uuid) && !seen.contains(a.uuid))
            missing_ << a.uuid;
        seen.insert(a.uuid);
    }
    return true;
}

// Text is accepted only in dashed form and is upper-cased; a blob must be exactly 16 bytes.
// Anything else gives an empty string, so that row gets no entry in assetKeys_.
QString SimulatedLibraryApply::uuidOf(const QByteArray &stored, bool isText) const
{
    if (isText) {
        const QString s = QString::fromUtf8(stored).toUpper();
        return isUuidText(s) ? s : QString();
    }
    if (stored.size() != 16)
        return {};
    const QString hex = QString::fromLatin1(stored.toHex()).toUpper();
    return hex.left(8) + '-' + hex.mid(8, 4) + '-' + hex.mid(12, 4) + '-' + hex.mid(16, 4) + '-' + hex.mid(20);
}

QString SimulatedLibraryApply::currentLibraryUuid()
{
    struct stat info {};
    // The library UUID file takes precedence whenever it exists. An unreadable file yields an
    // empty UUID, which readDescription refuses.
    if (media_.status(kLibraryUuidFile, ConfinedFolder::Last::Itself, &info) == 0) {
        QByteArray bytes;
        return media_.read(kLibraryUuidFile, PropertyList::kMaxBytes, &bytes) == 0
                   ? PropertyList::fromData(bytes).toMap().value(QStringLiteral("libraryUUID")).toString()
                   : QString();
    }
    // Without that file, the UUID comes from the last Z_METADATA row read.
    Statement st(db_->handle(), QStringLiteral("SELECT Z_UUID FROM Z_METADATA"));
    QString last;
    while (st.row())
        last = st.text(0);
    return last;
}

bool SimulatedLibraryApply::readLibrary(QString *why)
{
    // SQLite opens the database and its journal files by name: they must be
    // plain files inside the media area.
    QString path;
    // A nonzero result is an errno value; ENOENT and ENOTDIR mean the library is absent.
    if (const int r = media_.databasePath(kDatabase, &path)) {
        *why = r == ENOENT || r == ENOTDIR ? QStringLiteral("the device has no photo library")
                                           : QStringLiteral("the photo library or its journal is not a plain file");
        return false;
    }
    // The simulated device's own database, which it changes itself (the file
    // was checked to exist above, so nothing is created).
    db_ = std::make_unique<SqliteDatabase>(path, SqliteDatabase::Mode::ReadWriteCreate);
    if (!db_->isOpen()) {
        *why = QStringLiteral("the photo library does not open: %1").arg(db_->lastError());
        return false;
    }
    // The device keeps running: its log stays beside the database.
    sqlite3_db_config(db_->handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    const PhotoSqlSchema &s = *family_.schema();
    sqlite3 *h = db_->handle();

    assetKeys_.clear();
    syncedKeys_.clear();
    deviceAlbums_.clear();
    // Because rows are read in key order and the first key is kept, a UUID found on several rows
    // maps to its lowest key. maxKey counts every row, including rows without a usable UUID.
    Statement assets(h, QStringLiteral("SELECT Z_PK, ZUUID FROM ZGENERICASSET ORDER BY Z_PK"));
    int maxKey = 0;
    while (assets.row()) {
        maxKey = std::max<int>(maxKey, int(assets.integer(0)));
        const QString uuid = uuidOf(assets.isText(1) ? assets.text(1).toUtf8() : assets.bytes(1), assets.isText(1));
        if (!uuid.isEmpty() && !assetKeys_.contains(uuid))
            assetKeys_.insert(uuid, int(assets.integer(0)));
    }
    // Only synced (1550) and photo library (1552) albums are held as device albums, and only these
    // are reused, renamed or dropped by apply.
    Statement albums(h, QStringLiteral("SELECT Z_PK, ZKIND, ZTITLE, ZUUID FROM ZGENERICALBUM"
                                       " WHERE ZKIND = 1550 OR ZKIND = 1552 ORDER BY Z_PK"));
    while (albums.row())
        deviceAlbums_.append({int(albums.integer(0)), int(albums.integer(1)), albums.text(2),
                              uuidOf(albums.isText(3) ? albums.text(3).toUtf8() : albums.bytes(3), albums.isText(3))});
    // syncedKeys_ holds every asset that belongs to any of those albums; apply removes only assets
    // from this set.
    Statement members(h, QStringLiteral("SELECT %1 FROM %2 WHERE %3 IN (SELECT Z_PK FROM ZGENERICALBUM"
                                        " WHERE ZKIND = 1550 OR ZKIND = 1552)")
                             .arg(s.assetColumn, s.joinTable, s.albumColumn));
    while (members.row())
        syncedKeys_.insert(int(members.integer(0)));
    // One check covers all three reads. The message comes from the connection's latest error,
    // whichever statement failed.
    if (assets.failed() || albums.failed() || members.failed()) {
        *why = QStringLiteral("the photo library cannot be read: %1").arg(members.error());
        return false;
    }
    // nextNumber_ numbers the received files, starting above the largest asset key. For example, a
    // largest key of 41 makes the first file IMG_0042.
    nextNumber_ = maxKey + 1;
    return true;
}

bool SimulatedLibraryApply::readDescription(QString *why)
{
    QByteArray bytes;
    if (const int r = media_.read(kDescriptionPath, PropertyList::kMaxBytes, &bytes)) {
        *why = QStringLiteral("the description cannot be read: %1").arg(QString::fromLocal8Bit(std::strerror(r)));
        return false;
    }
    const QVariant root = PropertyList::fromData(bytes);
    if (root.typeId() != QMetaType::QVariantMap) {
        *why = QStringLiteral("the description is no property-list dictionary");
        return false;
    }
    const QVariantMap d = root.toMap();
    libraryUuid_ = d.value(QStringLiteral("libraryUUID")).toString();
    const QString current = currentLibraryUuid();
    // Both UUIDs must be present and equal, ignoring case; an empty value on either side is
    // refused.
    if (libraryUuid_.isEmpty() || current.isEmpty() || libraryUuid_.compare(current, Qt::CaseInsensitive) != 0) {
        *why = QStringLiteral("the description is for library \"%1\", the device holds \"%2\"")
                   .arg(libraryUuid_, current);
        return false;
    }
    const QVariant updates = d.value(QStringLiteral("updates"));
    // A missing updates entry counts as an empty list. apply then keeps no synced album with a
    // UUID and no asset in a synced or library album.
    if (updates.isValid() && updates.typeId() != QMetaType::QVariantList) {
        *why = QStringLiteral("the description's updates are no list");
        return false;
    }
    const QVariantList items = updates.toList();
    for (qsizetype i = 0; i < items.size(); ++i) {
        auto bad = [&](const QString &what) {
            *why = QStringLiteral("item %1 of the description %2").arg(i).arg(what);
            return false;
        };
        if (items[i].typeId() != QMetaType::QVariantMap)
            return bad(QStringLiteral("is no dictionary"));
        const QVariantMap item = items[i].toMap();
        const QString type = item.value(QStringLiteral("itemType")).toString();
        const QString uuid = item.value(QStringLiteral("uuid")).toString().toUpper();
        if (type == QLatin1String("Asset")) {
            const QVariant date = item.value(QStringLiteral("modificationDate"));
            if (!isUuidText(uuid))
                return bad(QStringLiteral("has no picture UUID"));
            // The modification date must be stored as an integer; any other type is refused.
            if (date.typeId() != QMetaType::LongLong)
                return bad(QStringLiteral("has no modification date"));
            assets_.append({uuid, date.toLongLong()});
        } else if (type == QLatin1String("Album")) {
            Album a;
            a.uuid = uuid;
            a.name = item.value(QStringLiteral("albumName")).toString();
            a.subclass = item.value(QStringLiteral("subclass")).toInt();
            // Subclass 5 becomes the library-wide album (kind 1552) in apply, and subclass 1
            // becomes a synced album (kind 1550).
            if (a.subclass != 1 && a.subclass != 5)
                return bad(QStringLiteral("has an unknown album subclass"));
            // Only a synced album may lack a UUID; apply skips such an album.
            if (!isUuidText(uuid) && !(a.subclass == 1 && uuid.isEmpty()))
                return bad(QStringLiteral("has no album UUID"));
            const QVariant members = item.value(QStringLiteral("assetUUIDs"));
            if (members.isValid() && members.typeId() != QMetaType::QVariantList)
                return bad(QStringLiteral("has an unreadable picture list"));
            // A missing assetUUIDs entry leaves the album with no members.
            for (const QVariant &m : members.toList()) {
                const QString u = m.toString().toUpper();
                if (m.typeId() != QMetaType::QString || !isUuidText(u))
                    return bad(QStringLiteral("lists something that is no picture UUID"));
                a.assets << u;
            }
            albums_.append(a);
        } else {
            return bad(QStringLiteral("has an unknown item type"));
        }
    }
    return true;
}

bool SimulatedLibraryApply::receive(const QString &uuidText, const QByteArray &container,
                                    std::atomic<qint64> *writeBudget, QString *why)
{
    // The UUID is upper-cased so that it matches the entries in missing_.
    const QString uuid = uuidText.toUpper();
    if (!missing_.contains(uuid)) {
        *why = QStringLiteral("%1 was not asked for").arg(uuidText);
        return false;
    }
    // The size is checked before the trailer is parsed.
    if (container.size() > kMaxContainerBytes) {
        *why = QStringLiteral("the upload is too large");
        return false;
    }
    // The trailer gives the length of the leading picture part; the rest of the container is not
    // stored.
    const auto pictureLength = SyncContainerTrailer::pictureLength(container, uuid, why);
    if (!pictureLength)
        return false;
    const QByteArray picture = container.left(*pictureLength);
    RasterPictureReader reader(picture);
    const QSize size = reader.size();
    const PictureKind *kind = nullptr;
    // The format names are distinct, so at most one entry matches.
    for (const PictureKind &k : kKinds)
        if (reader.format() == k.format)
            kind = &k;
    if (!kind || !size.isValid()) {
        *why = QStringLiteral("the picture part is no picture the device keeps");
        return false;
    }
    // A negative budget means there is no limit. Otherwise the picture's size is subtracted
    // atomically, so concurrent receives cannot overspend. For example, from a budget of 1000 a
    // 600-byte picture leaves 400, and a second 600-byte picture is refused. When
    // compare_exchange_weak fails it reloads left, and the check repeats with the fresh value.
    if (writeBudget) {
        qint64 left = writeBudget->load();
        do {
            if (left >= 0 && left < picture.size()) {
                *why = QStringLiteral("the device's disk is full");
                return false;
            }
        } while (left >= 0 && !writeBudget->compare_exchange_weak(left, left - picture.size()));
    }

    Received r;
    r.uuid = uuid;
    r.uniformType = QString::fromLatin1(kind->uniformType);
    r.size = picture.size();
    r.width = size.width();
    r.height = size.height();
    // The folders are made and the files written inside the media area only:
    // a folder that is a link leading out of it fails the write, and the
    // picture is left out.
    int stored = media_.makePath(kSyncedFolder);
    // Up to 10000 names are tried. EEXIST moves on to the next number, and any other result ends
    // the loop; nextNumber_ advances on every try.
    for (int tries = 0; stored == 0 && tries < 10000; ++tries) {
        r.fileName = QStringLiteral("IMG_%1.%2").arg(nextNumber_++, 4, 10, QChar('0')).arg(kind->extension);
        stored = media_.writeNew(kSyncedFolder + '/' + r.fileName, picture);
        if (stored != EEXIST)
            break;
    }
    if (stored != 0) {
        *why = QStringLiteral("the picture could not be stored: %1").arg(QString::fromLocal8Bit(std::strerror(stored)));
        return false;
    }
    if (family_.keepsSyncedThumbnailFiles()) {
        r.thumbnailFolder = kThumbnailsRoot + kSyncedFolder + '/' + r.fileName;
        RasterPictureReader thumbReader(picture);
        // The thumbnail is decoded already scaled to fit the square while keeping its aspect
        // ratio. For example, 4000x3000 becomes 256x192.
        thumbReader.setScaledSize(size.scaled(kThumbnailSide, kThumbnailSide, Qt::KeepAspectRatio));
        const QImage thumb = thumbReader.read();
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        const QString thumbFile = r.thumbnailFolder + '/' + family_.thumbnailFirstChoice();
        // The comma expression removes any old thumbnail before writeNew creates the new one. Any
        // failure in the chain is only logged, and the picture is still received.
        if (thumb.isNull() || !buffer.open(QIODevice::WriteOnly) || !thumb.save(&buffer, "JPG", 85) ||
            media_.makePath(r.thumbnailFolder) != 0 || (media_.remove(thumbFile), media_.writeNew(thumbFile, jpeg)) != 0)
            qInfo("sync agent: no display thumbnail for %s", qUtf8Printable(uuid));
    }
    // The record lets apply add the picture, or lets removeStoredFiles delete it if it is never
    // applied.
    received_.append(r);
    return true;
}

void SimulatedLibraryApply::removeStoredFiles()
{
    for (const Received &r : std::as_const(received_)) {
        media_.remove(kSyncedFolder + '/' + r.fileName);
        if (!r.thumbnailFolder.isEmpty())
            media_.removeTree(r.thumbnailFolder);
    }
    received_.clear();
}

bool SimulatedLibraryApply::apply(QString *why)
{
    // The counters are reset on every call, so they describe the last apply only.
    added_ = removed_ = 0;
    if (!db_) {
        *why = QStringLiteral("no description was loaded");
        return false;
    }
    sqlite3 *h = db_->handle();
    const PhotoSqlSchema &s = *family_.schema();
    const bool textUuid = family_.storesUuidAsText();
    // Text families bind the dashed text. The other families bind the 16 bytes decoded from the
    // hex digits after the dashes are removed.
    auto uuidValue = [&](Statement &st, int idx, const QString &uuid) -> Statement & {
        return textUuid ? st.t(idx, uuid) : st.b(idx, QByteArray::fromHex(uuid.toLatin1().replace('-', "")));
    };
    // A failure rolls back the transaction and deletes the received files, so a failed apply
    // leaves neither new rows nor new files. The SQLite message is appended to the reason.
    auto failWith = [&](const QString &what) {
        *why = QStringLiteral("%1: %2").arg(what, QString::fromUtf8(sqlite3_errmsg(h)));
        db_->exec(QStringLiteral("ROLLBACK"));
        removeStoredFiles();
        return false;
    };
    // A NULL result, as MAX gives on an empty table, returns the fallback. For example, an empty
    // library gives asset key 1 and thumbnail index 0.
    auto scalar = [&](const QString &sql, qint64 fallback) {
        Statement st(h, sql);
        return st.row() && !st.isNull(0) ? st.integer(0) : fallback;
    };
    // Entity numbers come from Z_PRIMARYKEY by name, with the schema's numbering as the fallback
    // when a name is absent.
    auto entity = [&](const char *name, int fallback) {
        Statement st(h, QStringLiteral("SELECT Z_ENT FROM Z_PRIMARYKEY WHERE Z_NAME = ?"));
        st.t(1, QString::fromLatin1(name));
        return st.row() ? int(st.integer(0)) : fallback;
    };

    // IMMEDIATE takes the write lock at once, so a busy library fails here before any row is
    // written.
    if (!db_->exec(QStringLiteral("BEGIN IMMEDIATE")))
        return failWith(QStringLiteral("the library is busy"));
    const int assetEnt = entity("Asset", s.assetEntity());
    const int attrEnt = entity("AdditionalAssetAttributes", s.assetEntity() + 5);
    const int albumEnt = entity("Album", s.albumEntity());

    // New assets, each with its attributes row.
    qint64 nextAsset = scalar(QStringLiteral("SELECT MAX(Z_PK) FROM ZGENERICASSET"), 0) + 1;
    qint64 nextAttr = scalar(QStringLiteral("SELECT MAX(Z_PK) FROM ZADDITIONALASSETATTRIBUTES"), 0) + 1;
    qint64 nextThumb = scalar(QStringLiteral("SELECT MAX(ZTHUMBNAILINDEX) FROM ZGENERICASSET"), -1) + 1;
    // ZKIND is fixed at 0, and the sixteenth value is the title or the subtype, depending on the
    // family.
    Statement insertAsset(h, QStringLiteral("INSERT INTO ZGENERICASSET (Z_PK, Z_ENT, Z_OPT, ZKIND, ZSAVEDASSETTYPE,"
                                            " ZTHUMBNAILINDEX, ZADDITIONALATTRIBUTES, ZHEIGHT, ZWIDTH, ZDATECREATED,"
                                            " ZMODIFICATIONDATE, ZDIRECTORY, ZFILENAME, ZUNIFORMTYPEIDENTIFIER, ZUUID,"
                                            " %1) VALUES (?,?,1,0,?,?,?,?,?,?,?,?,?,?,?,?)")
                                 .arg(s.hasTitle() ? "ZTITLE" : "ZKINDSUBTYPE"));
    Statement insertAttr(h, QStringLiteral("INSERT INTO ZADDITIONALASSETATTRIBUTES (Z_PK, Z_ENT, Z_OPT, ZASSET,"
                                           " ZORIGINALORIENTATION, ZORIGINALFILESIZE, ZORIGINALHEIGHT,"
                                           " ZORIGINALWIDTH) VALUES (?,?,1,?,1,?,?,?)"));
    if (!insertAsset.ok() || !insertAttr.ok())
        return failWith(QStringLiteral("the library's tables are not the family's"));
    QHash<QString, qint64> modified;
    for (const Asset &a : std::as_const(assets_))
        modified.insert(a.uuid, a.modified1904);
    for (const Received &r : std::as_const(received_)) {
        const double date = double(modified.value(r.uuid) - SyncDescriptionBuilder::kDateOffset);
        // Each received picture takes the next asset key, attributes key and thumbnail index. For
        // example, maxima of 41, 41 and 40 give 42, 42 and 41 to the first picture.
        insertAsset.i(1, nextAsset).i(2, assetEnt).i(3, family_.syncedSavedAssetType()).i(4, nextThumb++);
        insertAsset.i(5, nextAttr).i(6, r.height).i(7, r.width).d(8, date).d(9, date);
        insertAsset.t(10, kSyncedFolder).t(11, r.fileName).t(12, r.uniformType);
        uuidValue(insertAsset, 13, r.uuid);
        // The title is the file name without its extension, so IMG_0042.JPG gets the title
        // IMG_0042.
        if (s.hasTitle())
            insertAsset.t(14, QFileInfo(r.fileName).completeBaseName());
        else
            insertAsset.i(14, 0);
        if (!insertAsset.run())
            return failWith(QStringLiteral("adding %1 failed").arg(r.uuid));
        insertAttr.i(1, nextAttr).i(2, attrEnt).i(3, nextAsset).i(4, r.size).i(5, r.height).i(6, r.width);
        if (!insertAttr.run())
            return failWith(QStringLiteral("adding the attributes of %1 failed").arg(r.uuid));
        // Recording the new key lets the album step below add the new pictures as members.
        assetKeys_.insert(r.uuid, int(nextAsset));
        ++nextAsset;
        ++nextAttr;
        ++added_;
    }

    // Albums: the library-wide one and every synced one, with their members.
    Statement clearMembers(h, QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(s.joinTable, s.albumColumn));
    Statement addMember(h, QStringLiteral("INSERT OR IGNORE INTO %1 (%2, %3) VALUES (?,?)")
                               .arg(s.joinTable, s.albumColumn, s.assetColumn));
    Statement insertAlbum(h, QStringLiteral("INSERT INTO ZGENERICALBUM (Z_PK, Z_ENT, Z_OPT, ZKIND, ZTITLE, ZUUID)"
                                            " VALUES (?,?,1,?,?,?)"));
    Statement rename(h, QStringLiteral("UPDATE ZGENERICALBUM SET ZTITLE = ? WHERE Z_PK = ?"));
    qint64 nextAlbum = scalar(QStringLiteral("SELECT MAX(Z_PK) FROM ZGENERICALBUM"), 0) + 1;
    QSet<int> keptAlbums;
    for (const Album &a : std::as_const(albums_)) {
        // The subclass was checked in readDescription, so anything other than 5 here is 1.
        const int kind = a.subclass == 5 ? 1552 : 1550;
        if (a.subclass == 1 && a.uuid.isEmpty()) {
            qInfo("sync agent: album \"%s\" without a UUID skipped", qUtf8Printable(a.name));
            continue;
        }
        int key = 0;
        // The library-wide album matches any device album of kind 1552, while a synced album must
        // match by UUID. The first match wins, and a synced album whose title differs is renamed.
        for (const DeviceAlbum &d : std::as_const(deviceAlbums_))
            if (d.kind == kind && (kind == 1552 || d.uuid == a.uuid)) {
                key = d.key;
                if (kind == 1550 && d.title != a.name) {
                    rename.t(1, a.name).i(2, key);
                    if (!rename.run())
                        return failWith(QStringLiteral("renaming an album failed"));
                }
                break;
            }
        // With no match, a new album takes the next key. The library-wide album always gets the
        // title "Photo Library".
        if (key == 0) {
            key = int(nextAlbum++);
            insertAlbum.i(1, key).i(2, albumEnt).i(3, kind).t(4, kind == 1552 ? QStringLiteral("Photo Library") : a.name);
            uuidValue(insertAlbum, 5, a.uuid);
            if (!insertAlbum.run())
                return failWith(QStringLiteral("adding album \"%1\" failed").arg(a.name));
        }
        keptAlbums.insert(key);
        // Membership is replaced as a whole: it is cleared, then rebuilt from the description,
        // skipping UUIDs the library still lacks.
        clearMembers.i(1, key);
        if (!clearMembers.run())
            return failWith(QStringLiteral("changing an album failed"));
        for (const QString &u : a.assets) {
            if (!assetKeys_.contains(u))
                continue; // a picture that did not arrive
            addMember.i(1, key).i(2, assetKeys_.value(u));
            if (!addMember.run())
                return failWith(QStringLiteral("changing an album failed"));
        }
    }

    // Synced albums the description leaves out.
    Statement dropAlbum(h, QStringLiteral("DELETE FROM ZGENERICALBUM WHERE Z_PK = ?"));
    // A synced album with a UUID that no description album matched is deleted together with its
    // memberships. Library-wide albums and synced albums without a UUID stay.
    for (const DeviceAlbum &d : std::as_const(deviceAlbums_)) {
        if (d.kind != 1550 || d.uuid.isEmpty() || keptAlbums.contains(d.key))
            continue;
        clearMembers.i(1, d.key);
        dropAlbum.i(1, d.key);
        if (!clearMembers.run() || !dropAlbum.run())
            return failWith(QStringLiteral("removing an album failed"));
    }

    // Synced assets the description leaves out (only ones with a UUID: the
    // description cannot name the others, so it cannot mean to drop them).
    QSet<QString> wanted;
    for (const Asset &a : std::as_const(assets_))
        wanted.insert(a.uuid);
    QStringList dropFiles;
    Statement where(h, QStringLiteral("SELECT ZDIRECTORY, ZFILENAME FROM ZGENERICASSET WHERE Z_PK = ?"));
    Statement dropJoin(h, QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(s.joinTable, s.assetColumn));
    Statement dropAttr(h, QStringLiteral("DELETE FROM ZADDITIONALASSETATTRIBUTES WHERE ZASSET = ?"));
    Statement dropAsset(h, QStringLiteral("DELETE FROM ZGENERICASSET WHERE Z_PK = ?"));
    // Only assets that were in a synced or library album when the library was read can go.
    // Pictures added in this apply are not in syncedKeys_, so they are never dropped here.
    for (auto it = assetKeys_.cbegin(); it != assetKeys_.cend(); ++it) {
        if (!syncedKeys_.contains(it.value()) || wanted.contains(it.key()))
            continue;
        where.i(1, it.value());
        // The file path is read before the row is deleted, and only plain relative paths are kept
        // for removal after the commit.
        if (where.row()) {
            const QString file = where.text(0) + '/' + where.text(1);
            if (isPlainRelativePath(file))
                dropFiles << file;
        }
        where.run(); // reset
        dropJoin.i(1, it.value());
        dropAttr.i(1, it.value());
        dropAsset.i(1, it.value());
        // The membership rows go first, then the attributes row, then the asset row itself.
        if (!dropJoin.run() || !dropAttr.run() || !dropAsset.run())
            return failWith(QStringLiteral("removing a picture failed"));
        ++removed_;
    }
    // Z_MAX is set to the highest key now in use, or 0 when the table is empty.
    db_->exec(QStringLiteral("UPDATE Z_PRIMARYKEY SET Z_MAX = (SELECT IFNULL(MAX(Z_PK), 0) FROM ZGENERICASSET)"
                             " WHERE Z_NAME = 'Asset'"));
    db_->exec(QStringLiteral("UPDATE Z_PRIMARYKEY SET Z_MAX = (SELECT IFNULL(MAX(Z_PK), 0) FROM ZGENERICALBUM)"
                             " WHERE Z_NAME = 'Album'"));
    // A failed commit also rolls back and deletes the received files.
    if (!db_->exec(QStringLiteral("COMMIT")))
        return failWith(QStringLiteral("the change could not be committed"));
    // Clearing the list stops the destructor from deleting files that the library now refers to.
    received_.clear(); // now part of the library
    // Files are removed inside the media area only: one whose folder is a
    // link leading out of it stays where it is.
    for (const QString &file : std::as_const(dropFiles)) {
        // Files go only after the commit, so a failed apply never leaves rows whose files are
        // gone. Each picture's thumbnail folder is removed along with it.
        media_.remove(file);
        media_.removeTree(kThumbnailsRoot + file);
    }
    return true;
}
