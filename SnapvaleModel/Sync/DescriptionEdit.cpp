/*
 * Edits a sync description: a map whose "updates" list holds picture items ("Asset") and album
 * items ("Album"), each with a "uuid" and, for albums, an "assetUUIDs" list. Each edit first looks
 * items up with findItem, which answers an index into "updates". It then changes a copy of the
 * list and stores it back into `d` in a single insert. Every refusal is found before that copy is
 * changed, so a false answer leaves `d` as it was and gives the reason through `why`.
 */
#include "DescriptionEdit.h"

#include "SyncDescriptionBuilder.h"

#include <QSet>

#include <limits>

const QString DescriptionEdit::kAsset = QStringLiteral("Asset");
const QString DescriptionEdit::kAlbum = QStringLiteral("Album");

namespace {

const QString kUpdates = QStringLiteral("updates");
const QString kUuid = QStringLiteral("uuid");
const QString kItemType = QStringLiteral("itemType");
const QString kAssetUuids = QStringLiteral("assetUUIDs");
const QString kAlbumName = QStringLiteral("albumName");

// `why` is optional, so every refusal reports through here and callers may pass null.
void setWhy(QString *why, const QString &text)
{
    if (why)
        *why = text;
}

// Appends the UUIDs the item does not list yet; the number appended.
int appendMissing(QVariantMap &item, const QStringList &uuids)
{
    // `seen` also takes in what this call appends, so a UUID repeated in `uuids` is listed once.
    // Example: listed [a], uuids [a, b, b] appends only b and answers 1.
    QStringList listed = item.value(kAssetUuids).toStringList();
    QSet<QString> seen(listed.cbegin(), listed.cend());
    int added = 0;
    for (const QString &u : uuids) {
        if (seen.contains(u))
            continue;
        seen.insert(u);
        listed << u;
        ++added;
    }
    item.insert(kAssetUuids, listed);
    return added;
}

} // namespace

int DescriptionEdit::findItem(const QVariantMap &d, const QString &uuid, const QString &itemType)
{
    if (uuid.isEmpty())
        return -1;
    const QVariantList updates = d.value(kUpdates).toList();
    // Scans from the end, so when several items share a UUID the last one is chosen. UUIDs match
    // without regard to case, and an empty `itemType` matches either kind.
    for (qsizetype i = updates.size() - 1; i >= 0; --i) {
        const QVariantMap item = updates.at(i).toMap();
        if (item.value(kUuid).toString().compare(uuid, Qt::CaseInsensitive) != 0)
            continue;
        if (!itemType.isEmpty() && item.value(kItemType).toString() != itemType)
            continue;
        return int(i);
    }
    return -1;
}

bool DescriptionEdit::addImportedPictures(QVariantMap &d, const QList<Record> &records, const QString &albumUuid,
                                             const QVariantMap &newAlbum, QString *why)
{
    const int library = findItem(d, SyncDescriptionBuilder::kLibraryAlbumUUID, kAlbum);
    if (library < 0) {
        setWhy(why, QStringLiteral("the sync description has no library album"));
        return false;
    }
    // Stays -1 when a new album is made or no album is named, and then only the library album
    // receives the pictures.
    int target = -1;
    if (newAlbum.isEmpty() && !albumUuid.isEmpty()) {
        target = findItem(d, albumUuid, kAlbum);
        if (target < 0) {
            setWhy(why, QStringLiteral("the album is not one that can be synced into"));
            return false;
        }
    }
    QVariantList updates = d.value(kUpdates).toList();
    QStringList added;
    for (const Record &r : records) {
        // A missing record or one without a UUID is skipped, not refused.
        if (!r || r->photoUUID().isEmpty())
            continue;
        QVariantMap item;
        item.insert(kItemType, kAsset);
        item.insert(QStringLiteral("caption"), QString());
        item.insert(QStringLiteral("modificationDate"), qint64(r->photoDate()));
        item.insert(QStringLiteral("isVideo"), false);
        item.insert(QStringLiteral("latitude"), std::numeric_limits<double>::infinity());
        item.insert(QStringLiteral("longitude"), std::numeric_limits<double>::infinity());
        item.insert(kUuid, r->photoUUID());
        updates << item;
        added << r->photoUUID();
    }
    // Both indices were found before the new picture items were appended at the end, so they still
    // point at the same album items.
    for (int index : {library, target}) {
        if (index < 0)
            continue;
        QVariantMap item = updates.at(index).toMap();
        appendMissing(item, added);
        updates[index] = item;
    }
    if (!newAlbum.isEmpty()) {
        QVariantMap album = newAlbum;
        // The new album lists exactly the pictures imported here, whatever `assetUUIDs` it arrived
        // with.
        album.remove(kAssetUuids);
        appendMissing(album, added);
        updates << album; // after the pictures it lists
    }
    d.insert(kUpdates, updates);
    return true;
}

bool DescriptionEdit::renameAlbum(QVariantMap &d, const QString &albumUuid, const QString &title, QString *why)
{
    const int index = findItem(d, albumUuid, kAlbum);
    // The library album is found by findItem but still refused, so it can never be renamed.
    if (index < 0 || albumUuid.compare(SyncDescriptionBuilder::kLibraryAlbumUUID, Qt::CaseInsensitive) == 0) {
        setWhy(why, QStringLiteral("the album is not among the synced albums of the device"));
        return false;
    }
    if (title.trimmed().isEmpty()) {
        setWhy(why, QStringLiteral("an album needs a name"));
        return false;
    }
    QVariantList updates = d.value(kUpdates).toList();
    QVariantMap item = updates.at(index).toMap();
    item.insert(kAlbumName, title);
    updates[index] = item;
    d.insert(kUpdates, updates);
    return true;
}

bool DescriptionEdit::addToAlbums(QVariantMap &d, const QStringList &albumUuids, const QStringList &photoUuids,
                                     QString *why, int *added)
{
    if (added)
        *added = 0;
    QStringList pictures;
    for (const QString &p : photoUuids) {
        const int index = findItem(d, p, kAsset);
        if (index < 0) {
            setWhy(why, QStringLiteral("the picture %1 is not a synced picture of the device").arg(p));
            return false;
        }
        // The description's own spelling, so the album lists it as the device does.
        const QString text = d.value(kUpdates).toList().at(index).toMap().value(kUuid).toString();
        if (!pictures.contains(text))
            pictures << text;
    }
    QList<int> albums;
    for (const QString &a : albumUuids) {
        const int index = findItem(d, a, kAlbum);
        if (index < 0 || a.compare(SyncDescriptionBuilder::kLibraryAlbumUUID, Qt::CaseInsensitive) == 0) {
            setWhy(why, QStringLiteral("the album %1 is not among the synced albums of the device").arg(a));
            return false;
        }
        if (!albums.contains(index))
            albums << index;
    }
    QVariantList updates = d.value(kUpdates).toList();
    int count = 0;
    // All pictures and albums were checked above, so this loop cannot fail partway. `count` counts
    // only entries that were not already listed.
    for (int index : albums) {
        QVariantMap item = updates.at(index).toMap();
        count += appendMissing(item, pictures);
        updates[index] = item;
    }
    d.insert(kUpdates, updates);
    if (added)
        *added = count;
    return true;
}
