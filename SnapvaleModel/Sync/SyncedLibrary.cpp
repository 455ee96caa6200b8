/*
 * Builds a SyncedLibrary, the view of which pictures and albums on a device a sync may change,
 * either by reading the device's photo database or by parsing the "updates" list of a sync
 * description. read() loads entity, album, picture and membership rows through eachRow, then walks
 * the albums in key order to fill the synced, Camera Roll, stream and library sets. A failed query
 * gives nullopt with a reason rather than a partial result. Every UUID from either source passes
 * through normalUuid, so comparisons are between upper-case dashed forms. The other methods are
 * lookups over that state; an empty explanation means the item may be changed.
 */
#include "SyncedLibrary.h"

#include "PhotoSqlSchema.h"
#include "ReleaseFamily.h"
#include "SqliteDatabase.h"

#include <QRegularExpression>

namespace {

// The UUID that whyNotSyncedAlbum compares a normalized argument to, once no album matched, so it
// can explain the library-wide album.
const QString kLibraryAlbumUuid = QStringLiteral("00000000-0000-0000-0000-000000000064");

// Runs `sql` over every row; false with `why` when it does not prepare or a
// step fails (a library read in part is never taken for the whole).
template <typename Row>
bool eachRow(SqliteDatabase &db, const QString &sql, const QString &what, QString *why, Row row)
{
    SqliteStatement st = db.prepare(sql);
    if (!st.isValid()) {
        *why = QStringLiteral("%1: %2").arg(what, db.lastError());
        return false;
    }
    // step() also returns false on an error, so failed() after the loop tells a finished scan from
    // an interrupted one; without it, the rows read so far would pass for the whole table.
    while (st.step())
        row(st);
    if (st.failed()) {
        *why = QStringLiteral("%1: %2").arg(what, st.error());
        return false;
    }
    return true;
}

} // namespace

QString SyncedLibrary::normalUuid(const QString &text)
{
    // Compiled once and shared by every call. Only the 8-4-4-4-12 hex form passes: braces, spaces
    // or missing dashes give an empty string, e.g. "abc" gives "". Lower-case input comes back
    // upper-cased.
    static const QRegularExpression form(
        QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    return form.match(text).hasMatch() ? text.toUpper() : QString();
}

QString SyncedLibrary::normalUuid(const QByteArray &bytes)
{
    // Any length other than 16 bytes gives an empty string, the same result as an unusable text
    // UUID.
    if (bytes.size() != 16)
        return {};
    const QString hex = QString::fromLatin1(bytes.toHex()).toUpper();
    // For example, the bytes 00 11 22 … FF give "00112233-4455-6677-8899-AABBCCDDEEFF".
    return hex.left(8) + u'-' + hex.mid(8, 4) + u'-' + hex.mid(12, 4) + u'-' + hex.mid(16, 4) + u'-' + hex.mid(20);
}

std::optional<SyncedLibrary> SyncedLibrary::read(const QString &databasePath, const QString &productVersion,
                                                 QString *why)
{
    // The schema depends on the device version and supplies the join table and the album and asset
    // column names that the membership query uses.
    const ReleaseFamily family(productVersion);
    const PhotoSqlSchema *schema = family.schema();
    if (!schema) {
        *why = QStringLiteral("unsupported device version \"%1\"").arg(productVersion);
        return std::nullopt;
    }
    SqliteDatabase db(databasePath, SqliteDatabase::Mode::DeviceData);
    if (!db.isOpen()) {
        *why = QStringLiteral("the library does not open: %1").arg(db.lastError());
        return std::nullopt;
    }
    // Makes sure all four tables queried below exist before any query runs.
    if (!db.checkTables({QStringLiteral("ZGENERICASSET"), QStringLiteral("ZGENERICALBUM"),
                         QStringLiteral("Z_PRIMARYKEY"), schema->joinTable})) {
        *why = db.lastError();
        return std::nullopt;
    }
    // Depending on the release family, ZUUID holds text or 16 raw bytes. uuidAt hides this
    // difference and maps NULL or malformed values to an empty string.
    const bool textUuid = family.storesUuidAsText();
    const auto uuidAt = [textUuid](const SqliteStatement &st, int column) {
        if (st.isNull(column))
            return QString();
        return textUuid ? normalUuid(st.textValue(column).trimmed()) : normalUuid(st.bytesValue(column));
    };

    SyncedLibrary out;
    QSet<int> streamEntities;
    // Collects the entity numbers named PhotoStreamAlbum. Albums whose Z_ENT is among them are
    // marked as stream albums below.
    if (!eachRow(db, QStringLiteral("SELECT Z_ENT FROM Z_PRIMARYKEY WHERE Z_NAME = 'PhotoStreamAlbum'"),
                 QStringLiteral("entities"), why, [&](const SqliteStatement &st) { streamEntities.insert(st.intValue(0)); }))
        return std::nullopt;
    QSet<int> streamAlbums;
    // Every album goes into everyAlbum, keyed by Z_PK, whatever its kind.
    if (!eachRow(db, QStringLiteral("SELECT Z_PK, Z_ENT, ZKIND, ZTITLE, ZUUID FROM ZGENERICALBUM ORDER BY Z_PK"),
                 QStringLiteral("albums"), why, [&](const SqliteStatement &st) {
                     Album a;
                     a.key = st.intValue(0);
                     a.kind = st.intValue(2);
                     a.title = st.textValue(3);
                     a.uuid = uuidAt(st, 4);
                     if (streamEntities.contains(st.intValue(1)))
                         streamAlbums.insert(a.key);
                     out.everyAlbum.insert(a.key, a);
                 }))
        return std::nullopt;
    // Every picture gets an entry in uuidOfKey even when its UUID is empty, so contains() tells a
    // present but unnamed picture from a missing one.
    if (!eachRow(db, QStringLiteral("SELECT Z_PK, ZUUID, ZFILENAME FROM ZGENERICASSET"), QStringLiteral("pictures"),
                 why, [&](const SqliteStatement &st) {
                     const int key = st.intValue(0);
                     out.uuidOfKey.insert(key, uuidAt(st, 1));
                     out.nameOfKey.insert(key, st.textValue(2));
                 }))
        return std::nullopt;
    // Memberships, every row of the join table: an album's members are
    // whatever the table says, whatever else the picture's row holds.
    QHash<int, QList<int>> members;
    if (!eachRow(db, QStringLiteral("SELECT %1, %2 FROM %3").arg(schema->albumColumn, schema->assetColumn, schema->joinTable),
                 QStringLiteral("album members"), why,
                 [&](const SqliteStatement &st) { members[st.intValue(0)].append(st.intValue(1)); }))
        return std::nullopt;

    // QHash keys come unordered. Sorting makes the walk, and so the order of out.albums, follow
    // Z_PK.
    QList<int> albumKeys = out.everyAlbum.keys();
    std::sort(albumKeys.begin(), albumKeys.end());
    for (int albumKey : std::as_const(albumKeys)) {
        Album &a = out.everyAlbum[albumKey];
        // Only members of synced-kind and library-kind albums count as synced pictures.
        const bool synced = a.kind == kSyncedAlbumKind || a.kind == kLibraryAlbumKind;
        for (int pictureKey : members.value(albumKey)) {
            // Camera Roll and stream membership are recorded before the existence check below, so
            // join rows for absent pictures still land in these sets.
            if (a.kind == kCameraRollKind)
                out.cameraRollKeys.insert(pictureKey);
            if (streamAlbums.contains(albumKey))
                out.photoStreamKeys.insert(pictureKey);
            // A join row for a picture that is not there names nothing.
            if (!out.uuidOfKey.contains(pictureKey))
                continue;
            const QString uuid = out.uuidOfKey.value(pictureKey);
            // A member that is present but has no usable UUID is only counted, because there is no
            // UUID to store.
            if (uuid.isEmpty())
                ++a.unnamedMembers;
            else
                a.members.insert(uuid);
            if (!synced)
                continue;
            out.syncedKeys.insert(pictureKey);
            if (!uuid.isEmpty())
                out.pictures.insert(uuid);
        }
        // Only synced-kind albums are listed in albums. Library-kind albums merge into one library
        // set; e.g. two of them with 3 and 2 unnamed members give unnamedLibraryMembers 5.
        if (a.kind == kSyncedAlbumKind)
            out.albums.append(a);
        else if (a.kind == kLibraryAlbumKind) {
            out.library.unite(a.members);
            out.unnamedLibraryMembers += a.unnamedMembers;
        }
    }
    // A non-empty UUID met on a second key and also among the synced pictures is marked shared.
    // For example, keys 7 and 9 both holding UUID X, with X synced, put X into sharedPictureUuids.
    QSet<QString> seen;
    for (const QString &uuid : std::as_const(out.uuidOfKey)) {
        if (!uuid.isEmpty() && seen.contains(uuid) && out.pictures.contains(uuid))
            out.sharedPictureUuids.insert(uuid);
        seen.insert(uuid);
    }
    return out;
}

std::optional<SyncedLibrary> SyncedLibrary::fromDescription(const QVariantMap &description, QString *why)
{
    SyncedLibrary out;
    const QVariant updates = description.value(QStringLiteral("updates"));
    // A missing "updates" entry gives an empty library; one that is present but is not a list is
    // refused.
    if (updates.isValid() && updates.typeId() != QMetaType::QVariantList) {
        *why = QStringLiteral("its updates are no list");
        return std::nullopt;
    }
    const QVariantList items = updates.toList();
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QVariantMap item = items.at(i).toMap();
        const QString type = item.value(QStringLiteral("itemType")).toString();
        const QString rawUuid = item.value(QStringLiteral("uuid")).toString();
        const QString uuid = normalUuid(rawUuid);
        // Records the item's index and the problem, then returns nullopt, so one bad item rejects
        // the whole description.
        auto bad = [&](const QString &what) {
            *why = QStringLiteral("its item %1 %2").arg(i).arg(what);
            return std::nullopt;
        };
        // Asset items need only a usable UUID and add to pictures.
        if (type == QLatin1String("Asset")) {
            if (uuid.isEmpty())
                return bad(QStringLiteral("is a picture without a usable UUID (\"%1\")").arg(rawUuid));
            out.pictures.insert(uuid);
            continue;
        }
        if (type != QLatin1String("Album"))
            return bad(QStringLiteral("has the unknown type \"%1\"").arg(type));
        QSet<QString> members;
        // Every listed member must normalize; a single bad entry rejects the description.
        for (const QVariant &m : item.value(QStringLiteral("assetUUIDs")).toList()) {
            const QString u = normalUuid(m.toString());
            if (u.isEmpty())
                return bad(QStringLiteral("lists \"%1\", which is no picture UUID").arg(m.toString()));
            members.insert(u);
        }
        const int subclass = item.value(QStringLiteral("subclass")).toInt();
        // Subclass 5 merges into library with no album entry and no UUID check. Subclass 1 becomes
        // a synced album. Any other value is refused, including a missing subclass, which toInt
        // reads as 0.
        if (subclass == 5) {
            out.library.unite(members);
            continue;
        }
        if (subclass != 1)
            return bad(QStringLiteral("is an album of the unknown subclass %1").arg(subclass));
        if (uuid.isEmpty())
            return bad(QStringLiteral("is an album without a usable UUID (\"%1\")").arg(rawUuid));
        Album a;
        a.kind = kSyncedAlbumKind;
        a.uuid = uuid;
        a.title = item.value(QStringLiteral("albumName")).toString();
        a.members = members;
        out.albums.append(a);
    }
    return out;
}

QList<const SyncedLibrary::Album *> SyncedLibrary::syncedAlbumsWithUuid(const QString &uuid) const
{
    QList<const Album *> found;
    // Returns every match so the caller can detect duplicates. The pointers point into albums and
    // stay valid only while that list is unchanged.
    const QString u = normalUuid(uuid);
    if (u.isEmpty())
        return found;
    for (const Album &a : albums)
        if (a.uuid == u)
            found << &a;
    return found;
}

const SyncedLibrary::Album *SyncedLibrary::anyAlbumWithUuid(const QString &uuid) const
{
    const QString u = normalUuid(uuid);
    if (u.isEmpty())
        return nullptr;
    // Searches albums of every kind and returns the first match in hash order.
    for (auto it = everyAlbum.cbegin(); it != everyAlbum.cend(); ++it)
        if (it->uuid == u)
            return &it.value();
    return nullptr;
}

QString SyncedLibrary::pictureLabel(int key) const
{
    const QString name = nameOfKey.value(key);
    // For example, key 12 named "IMG_1.JPG" gives "IMG_1.JPG (picture 12)"; with no name it gives
    // "picture 12".
    return name.isEmpty() ? QStringLiteral("picture %1").arg(key) : QStringLiteral("%1 (picture %2)").arg(name).arg(key);
}

QString SyncedLibrary::pictureLabel(const QString &uuid) const
{
    // A linear search that uses the first key holding this UUID, in hash order. A UUID no key
    // holds is labelled by the UUID itself.
    for (auto it = uuidOfKey.cbegin(); it != uuidOfKey.cend(); ++it)
        if (it.value() == uuid)
            return pictureLabel(it.key());
    return QStringLiteral("picture %1").arg(uuid);
}

QString SyncedLibrary::whyNotSynced(int key) const
{
    // The checks run in this order: absent, then synced (failing for an empty or shared UUID),
    // then Camera Roll, stream and the rest. An empty result means synced and addressable by UUID.
    if (!uuidOfKey.contains(key))
        return QStringLiteral("the device has no picture with key %1").arg(key);
    if (syncedKeys.contains(key)) {
        if (uuidOfKey.value(key).isEmpty())
            return QStringLiteral("%1 has no identifier a sync could name it by").arg(pictureLabel(key));
        if (sharedPictureUuids.contains(uuidOfKey.value(key)))
            return QStringLiteral("%1 shares its identifier with another picture, so the device cannot tell which "
                                  "of them is meant")
                .arg(pictureLabel(key));
        return {};
    }
    const QString label = pictureLabel(key);
    // Camera Roll is checked before stream, so a picture in both gets the Camera Roll explanation.
    if (cameraRollKeys.contains(key))
        return QStringLiteral("%1 is a Camera Roll picture: a sync changes only pictures synced from a computer "
                              "(Camera Roll pictures are deleted from the Camera Roll)")
            .arg(label);
    if (photoStreamKeys.contains(key))
        return QStringLiteral("%1 is a Photo Stream picture: a sync changes only pictures synced from a computer")
            .arg(label);
    return QStringLiteral("%1 is not a picture synced from a computer, so a sync cannot change it").arg(label);
}

QString SyncedLibrary::whyNotSyncedAlbum(int key) const
{
    const auto it = everyAlbum.constFind(key);
    if (it == everyAlbum.cend())
        return QStringLiteral("the device has no album with key %1").arg(key);
    if (it->kind == kSyncedAlbumKind)
        return {};
    // Kinds other than synced and device get the general explanation below.
    if (it->kind == kDeviceAlbumKind)
        return QStringLiteral("the album \"%1\" was made on the device: a sync can only change albums synced from a "
                              "computer")
            .arg(it->title);
    return QStringLiteral("\"%1\" is not an album synced from a computer, so a sync cannot change it").arg(it->title);
}

QString SyncedLibrary::whyNotSyncedAlbum(const QString &uuid) const
{
    const QList<const Album *> synced = syncedAlbumsWithUuid(uuid);
    // Duplicates are checked before the single case; only the first two titles are named.
    if (synced.size() > 1)
        return QStringLiteral("the albums \"%1\" and \"%2\" share one identifier, so the device cannot tell which "
                              "of them is meant")
            .arg(synced.at(0)->title, synced.at(1)->title);
    if (synced.size() == 1)
        return {};
    // An album that is not synced but has this UUID gets the explanation based on its kind.
    if (const Album *other = anyAlbumWithUuid(uuid))
        return whyNotSyncedAlbum(other->key);
    // This is reached only when no album on the device carries the UUID.
    if (normalUuid(uuid) == kLibraryAlbumUuid)
        return QStringLiteral("the library-wide album cannot be changed as an album");
    return QStringLiteral("the album is not among the synced albums of the device");
}

QString SyncedLibrary::clashingTitle(const QString &title, int except) const
{
    // Titles are compared trimmed and without regard to case, so " Trip " clashes with "trip".
    // Only synced-kind and device-kind albums can clash, and the album keyed `except` is skipped.
    // The existing title comes back as stored.
    const QString wanted = title.trimmed();
    if (wanted.isEmpty())
        return {};
    for (auto it = everyAlbum.cbegin(); it != everyAlbum.cend(); ++it) {
        if (it.key() == except || (it->kind != kSyncedAlbumKind && it->kind != kDeviceAlbumKind))
            continue;
        if (it->title.trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return it->title;
    }
    return {};
}
