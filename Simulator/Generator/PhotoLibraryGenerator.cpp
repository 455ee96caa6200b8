/*
 * Builds a device photo database for one release family from a LibraryDescription. familyOf turns
 * the family option into a Family, and its entity numbers and UUID and title forms decide the
 * table text, the column names and the values that write binds. The small Insert wrapper prepares
 * each insert once and reuses it row by row. write first checks and clears the output files, then
 * creates the tables in write-ahead-log mode. It fills the entity, metadata and album rows, then
 * each asset with its attributes row and album memberships, and it checkpoints before the last
 * tenth so that those rows stay only in the log.
 */
#include "PhotoLibraryGenerator.h"

#include "ReleaseFamily.h"
#include "RegularFile.h"
#include "SqliteDatabase.h"

#include <QFile>
#include <QStringList>

#include <sqlite3.h>

namespace {

// write reads these per-family choices: textUuid selects dashed UUID text over 16-byte blobs,
// hasTitle selects a ZTITLE column over ZKINDSUBTYPE, and n holds the album and asset entity
// numbers taken from the family's schema.
struct Family {
    int code = 0;        // 5, 6, 7 or 8
    bool textUuid = false;
    bool hasTitle = false;
    PhotoLibraryGenerator::Numbering n{};
};

// The tables and forms of the release a family option stands for: "5", "6",
// "7", "8" (or "8.0" to "8.2", which share their tables) and "8.3".
bool familyOf(const QString &f, Family *out)
{
    // Any other text, such as "9" or "8.4", is refused before a ReleaseFamily is built.
    static const QStringList known = {"5", "6", "7", "8", "8.0", "8.1", "8.2", "8.3"};
    if (!known.contains(f))
        return false;
    // A bare major such as "7" is read as "7.0", while a dotted option like "8.3" passes
    // unchanged.
    const ReleaseFamily release(f.contains('.') ? f : f + ".0");
    const PhotoSqlSchema &s = *release.schema();
    *out = {release.code(), release.storesUuidAsText(), s.hasTitle(), {s.albumEntity(), s.assetEntity()}};
    return true;
}

// Prints the bytes as upper-case hex, 32 digits for 16 bytes, split into groups of 8, 4, 4, 4 and
// 12 with dashes between them.
QString uuidText(const QByteArray &b)
{
    const QString hex = QString::fromLatin1(b.toHex()).toUpper();
    return hex.left(8) + '-' + hex.mid(8, 4) + '-' + hex.mid(12, 4) + '-' + hex.mid(16, 4) + '-' + hex.mid(20);
}

// RAII statement for inserts, with positional binding helpers.
class Insert {
public:
    // ok() reports whether the prepare succeeded; on failure st_ stays null.
    Insert(sqlite3 *db, const char *sql) { ok_ = sqlite3_prepare_v2(db, sql, -1, &st_, nullptr) == SQLITE_OK; }
    ~Insert() { sqlite3_finalize(st_); }
    bool ok() const { return ok_; }
    void i(int idx, qint64 v) { sqlite3_bind_int64(st_, idx, v); }
    void d(int idx, double v) { sqlite3_bind_double(st_, idx, v); }
    void t(int idx, const QString &v)
    {
        const QByteArray u = v.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the text, so the local UTF-8 buffer may be freed when
        // this returns.
        sqlite3_bind_text(st_, idx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
    }
    void t(int idx, const std::optional<QString> &v)
    {
        // nullopt binds SQL NULL, which matches the "nullopt: NULL" fields of the description.
        if (v)
            t(idx, *v);
        else
            sqlite3_bind_null(st_, idx);
    }
    void uuid(int idx, const QByteArray &b, bool text)
    {
        // Empty bytes bind NULL. Otherwise, text families get the dashed upper-case form and the
        // other families get the raw bytes as a blob.
        if (b.isEmpty())
            sqlite3_bind_null(st_, idx);
        else if (text)
            t(idx, uuidText(b));
        else
            sqlite3_bind_blob(st_, idx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
    bool run()
    {
        // The statement is reset and its bindings are cleared even after a failed step. The next
        // row therefore starts with every parameter unbound (NULL) and never reuses the values of
        // the previous row.
        const bool done = sqlite3_step(st_) == SQLITE_DONE;
        sqlite3_reset(st_);
        sqlite3_clear_bindings(st_);
        return done;
    }

private:
    sqlite3_stmt *st_ = nullptr;
    bool ok_ = false;
};

} // namespace

// Uses the same validation as write: an unknown family returns false and leaves *out untouched.
bool PhotoLibraryGenerator::numberingFor(const QString &family, Numbering *out)
{
    Family f;
    if (!familyOf(family, &f))
        return false;
    *out = f.n;
    return true;
}

bool PhotoLibraryGenerator::write(const LibraryDescription &d, const QString &path, QString *error)
{
    // The reason is stored only when the caller passed an error string; the lambda returns false
    // so that each check fits in one return.
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    Family fam;
    if (!familyOf(d.family, &fam))
        return fail(QStringLiteral("unknown release family \"%1\"").arg(d.family));
    // The database and its two log files replace what is there, which
    // must be regular files: a device node or pipe given as the output is
    // refused, never removed.
    for (const char *suffix : {"", "-wal", "-shm"}) {
        // All three names are checked before any of them is removed, so a refusal leaves every
        // existing file as it was.
        QString why;
        if (!RegularFile::isWritableTarget(path + suffix, &why))
            return fail(QStringLiteral("cannot write %1").arg(why));
    }
    // The database and both log files are removed so that the new library starts from empty files.
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(path + suffix);

    SqliteDatabase db(path, SqliteDatabase::Mode::ReadWriteCreate);
    if (!db.isOpen())
        return fail(db.lastError());
    sqlite3 *h = db.handle();
    // Leave the log in place on close, as a device that is still running would.
    sqlite3_db_config(h, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    const int albumEnt = fam.n.albumEntity;
    const int assetEnt = fam.n.assetEntity;
    // The photo-stream entity is three above the album entity. For example, album entity 10 and
    // asset entity 20 give stream entity 13, join table Z_10ASSETS, and columns Z_10ALBUMS and
    // Z_20ASSETS.
    const int streamEnt = albumEnt + 3;
    const QString join = QStringLiteral("Z_%1ASSETS").arg(albumEnt);
    const QString albumCol = QStringLiteral("Z_%1ALBUMS").arg(albumEnt);
    const QString assetCol = QStringLiteral("Z_%1ASSETS").arg(assetEnt);
    // The UUID column type of both tables follows the family's UUID form.
    const QString uuidType = fam.textUuid ? "VARCHAR" : "BLOB";

    // wal_autocheckpoint=0 stops SQLite from moving log pages into the database on its own, so
    // only the explicit checkpoint in the asset loop moves them. %2 and %3 add ZKINDSUBTYPE or
    // ZTITLE to the asset table, depending on the family.
    QString schema = QStringLiteral(
        "PRAGMA journal_mode=WAL;"
        "PRAGMA wal_autocheckpoint=0;"
        "CREATE TABLE Z_PRIMARYKEY (Z_ENT INTEGER PRIMARY KEY, Z_NAME VARCHAR, Z_SUPER INTEGER, Z_MAX INTEGER);"
        "CREATE TABLE Z_METADATA (Z_VERSION INTEGER PRIMARY KEY, Z_UUID VARCHAR(255), Z_PLIST BLOB);"
        "CREATE TABLE ZGENERICALBUM (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER, ZKIND INTEGER,"
        " ZTITLE VARCHAR, ZUUID %1);"
        "CREATE TABLE ZADDITIONALASSETATTRIBUTES (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER,"
        " ZASSET INTEGER, ZORIGINALORIENTATION INTEGER, ZORIGINALFILESIZE INTEGER, ZORIGINALHEIGHT INTEGER,"
        " ZORIGINALWIDTH INTEGER, ZEMBEDDEDTHUMBNAILHEIGHT INTEGER, ZEMBEDDEDTHUMBNAILLENGTH INTEGER,"
        " ZEMBEDDEDTHUMBNAILOFFSET INTEGER, ZEMBEDDEDTHUMBNAILWIDTH INTEGER);"
        "CREATE TABLE ZGENERICASSET (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER, ZKIND INTEGER,%2"
        " ZSAVEDASSETTYPE INTEGER, ZTHUMBNAILINDEX INTEGER, ZADDITIONALATTRIBUTES INTEGER, ZHEIGHT INTEGER,"
        " ZWIDTH INTEGER, ZDATECREATED TIMESTAMP, ZMODIFICATIONDATE TIMESTAMP, ZDIRECTORY VARCHAR,"
        " ZFILENAME VARCHAR,%3 ZUNIFORMTYPEIDENTIFIER VARCHAR, ZUUID %1);"
        "CREATE TABLE %4 (%5 INTEGER, %6 INTEGER, PRIMARY KEY (%5, %6));"
        "CREATE INDEX %4_%6_INDEX ON %4 (%6, %5);"
        // The foreign-key indexes a device database carries.
        "CREATE INDEX ZADDITIONALASSETATTRIBUTES_ZASSET_INDEX ON ZADDITIONALASSETATTRIBUTES (ZASSET);"
        "CREATE INDEX ZGENERICASSET_ZADDITIONALATTRIBUTES_INDEX ON ZGENERICASSET (ZADDITIONALATTRIBUTES);"
        "CREATE INDEX ZGENERICALBUM_ZKIND_INDEX ON ZGENERICALBUM (ZKIND);")
        .arg(uuidType, fam.hasTitle ? "" : " ZKINDSUBTYPE INTEGER,", fam.hasTitle ? " ZTITLE VARCHAR," : "", join,
             albumCol, assetCol);
    if (!db.exec(schema))
        return fail(db.lastError());
    // The entity, metadata and album rows, and the first nine tenths of the asset rows, go into
    // one transaction.
    if (!db.exec("BEGIN"))
        return fail(db.lastError());

    {
        // Each entity is named with its parent in Z_SUPER and a zero Z_MAX. The generic album and
        // asset entities sit one below their concrete entities, and the attributes entity sits
        // five above the asset entity.
        Insert pk(h, "INSERT INTO Z_PRIMARYKEY (Z_ENT, Z_NAME, Z_SUPER, Z_MAX) VALUES (?,?,?,?)");
        const struct { int ent; const char *name; int super; } entities[] = {
            {albumEnt - 1, "GenericAlbum", 0}, {albumEnt, "Album", albumEnt - 1},
            {streamEnt, "PhotoStreamAlbum", albumEnt - 1}, {assetEnt - 1, "GenericAsset", 0},
            {assetEnt, "Asset", assetEnt - 1}, {assetEnt + 5, "AdditionalAssetAttributes", 0}};
        for (const auto &e : entities) {
            pk.i(1, e.ent);
            pk.t(2, QString::fromLatin1(e.name));
            pk.i(3, e.super);
            pk.i(4, 0);
            if (!pk.run())
                return fail(QString::fromUtf8(sqlite3_errmsg(h)));
        }
        Insert meta(h, "INSERT INTO Z_METADATA (Z_VERSION, Z_UUID, Z_PLIST) VALUES (1, ?, NULL)");
        // An empty libraryUuid writes the fixed text shown here, so every library described
        // without a UUID gets the same one.
        meta.t(1, d.libraryUuid.isEmpty() ? QStringLiteral("00000000-0000-4000-8000-000000000001") : d.libraryUuid);
        if (!meta.run())
            return fail(QString::fromUtf8(sqlite3_errmsg(h)));

        Insert album(h, "INSERT INTO ZGENERICALBUM (Z_PK, Z_ENT, Z_OPT, ZKIND, ZTITLE, ZUUID) VALUES (?,?,1,?,?,?)");
        for (const FixtureAlbum &a : d.albums) {
            album.i(1, a.key);
            // Photo-stream albums get the stream entity and all other albums get the album entity;
            // Z_OPT is 1 in every row.
            album.i(2, a.photoStream ? streamEnt : albumEnt);
            album.i(3, a.kind);
            album.t(4, a.title);
            album.uuid(5, a.uuid, fam.textUuid);
            if (!album.run())
                return fail(QString::fromUtf8(sqlite3_errmsg(h)));
        }
    }

    // The last bound column is ZTITLE for families with titles and ZKINDSUBTYPE otherwise, which
    // matches the asset table created above.
    const QString assetSql =
        fam.hasTitle
            ? "INSERT INTO ZGENERICASSET (Z_PK, Z_ENT, Z_OPT, ZKIND, ZSAVEDASSETTYPE, ZTHUMBNAILINDEX,"
              " ZADDITIONALATTRIBUTES, ZHEIGHT, ZWIDTH, ZDATECREATED, ZMODIFICATIONDATE, ZDIRECTORY, ZFILENAME,"
              " ZUNIFORMTYPEIDENTIFIER, ZUUID, ZTITLE) VALUES (?,?,1,?,?,?,?,?,?,?,?,?,?,?,?,?)"
            : "INSERT INTO ZGENERICASSET (Z_PK, Z_ENT, Z_OPT, ZKIND, ZSAVEDASSETTYPE, ZTHUMBNAILINDEX,"
              " ZADDITIONALATTRIBUTES, ZHEIGHT, ZWIDTH, ZDATECREATED, ZMODIFICATIONDATE, ZDIRECTORY, ZFILENAME,"
              " ZUNIFORMTYPEIDENTIFIER, ZUUID, ZKINDSUBTYPE) VALUES (?,?,1,?,?,?,?,?,?,?,?,?,?,?,?,?)";
    Insert asset(h, assetSql.toUtf8().constData());
    Insert attrs(h, "INSERT INTO ZADDITIONALASSETATTRIBUTES (Z_PK, Z_ENT, Z_OPT, ZASSET, ZORIGINALORIENTATION,"
                    " ZORIGINALFILESIZE, ZORIGINALHEIGHT, ZORIGINALWIDTH, ZEMBEDDEDTHUMBNAILHEIGHT,"
                    " ZEMBEDDEDTHUMBNAILLENGTH, ZEMBEDDEDTHUMBNAILOFFSET, ZEMBEDDEDTHUMBNAILWIDTH)"
                    " VALUES (?,?,1,?,?,?,?,?,?,?,?,?)");
    // OR IGNORE drops an album key that an asset lists twice. Without it, the join table's primary
    // key would reject the second row and end the write.
    Insert member(h, QStringLiteral("INSERT OR IGNORE INTO %1 (%2, %3) VALUES (?,?)")
                         .arg(join, albumCol, assetCol).toUtf8().constData());
    if (!asset.ok() || !attrs.ok() || !member.ok())
        return fail(QString::fromUtf8(sqlite3_errmsg(h)));

    // The last tenth of the assets is written after a checkpoint, so that it
    // lives only in the write-ahead log.
    const qsizetype splitAt = d.assets.size() - d.assets.size() / 10;
    // For example, 25 assets give splitAt 23, so indexes 23 and 24 are written after the
    // checkpoint. Fewer than 10 assets give a splitAt equal to the count, so no checkpoint
    // happens.
    for (qsizetype idx = 0; idx < d.assets.size(); ++idx) {
        if (idx == splitAt && idx > 0) {
            // The pending rows are committed, copied into the database file, and the log is
            // emptied (TRUNCATE); a new transaction is then opened for the rest.
            if (!db.exec("COMMIT") || !db.exec("PRAGMA wal_checkpoint(TRUNCATE)") || !db.exec("BEGIN"))
                return fail(db.lastError());
        }
        const FixtureAsset &a = d.assets.at(idx);
        const int attrKey = a.key; // one attributes row per asset, same key
        asset.i(1, a.key);
        asset.i(2, assetEnt);
        asset.i(3, a.kind);
        asset.i(4, a.savedAssetType);
        asset.i(5, a.thumbnailIndex);
        // ZADDITIONALATTRIBUTES points at the attributes row that shares the asset's key, or is 0
        // when the asset has no attributes row.
        asset.i(6, a.hasAttributes ? attrKey : 0);
        asset.i(7, a.height);
        asset.i(8, a.width);
        asset.d(9, a.created);
        asset.d(10, a.modified);
        asset.t(11, a.directory);
        asset.t(12, a.fileName);
        asset.t(13, a.uniformType);
        asset.uuid(14, a.uuid, fam.textUuid);
        if (fam.hasTitle)
            asset.t(15, a.title);
        else
            asset.i(15, a.subtype);
        if (!asset.run())
            return fail(QString::fromUtf8(sqlite3_errmsg(h)));
        if (a.hasAttributes) {
            // The attributes row uses the attributes entity, and ZASSET links it back to its
            // asset.
            attrs.i(1, attrKey);
            attrs.i(2, assetEnt + 5);
            attrs.i(3, a.key);
            attrs.i(4, a.orientation);
            attrs.i(5, a.fileSize);
            attrs.i(6, a.originalHeight);
            attrs.i(7, a.originalWidth);
            attrs.i(8, a.embeddedThumbHeight);
            attrs.i(9, a.embeddedThumbLength);
            attrs.i(10, a.embeddedThumbOffset);
            attrs.i(11, a.embeddedThumbWidth);
            if (!attrs.run())
                return fail(QString::fromUtf8(sqlite3_errmsg(h)));
        }
        for (int albumKey : a.albums) {
            member.i(1, albumKey);
            member.i(2, a.key);
            if (!member.run())
                return fail(QString::fromUtf8(sqlite3_errmsg(h)));
        }
    }
    // The remaining rows commit into the log. With automatic checkpoints off and
    // checkpoint-on-close off, they stay there after the database closes.
    if (!db.exec("COMMIT"))
        return fail(db.lastError());
    return true;
}
