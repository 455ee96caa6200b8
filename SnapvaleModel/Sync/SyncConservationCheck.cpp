/*
 * Checks that a sync description, or the device read again, holds exactly the synced library from
 * before an edit, changed by what the edit asked. expected applies an Intent to the earlier
 * library. differences compares that result with an actual library: pictures first, then albums,
 * then the library-wide album, one phrase per mismatch. check first refuses libraries a
 * description cannot express, then reads the description back through
 * SyncedLibrary::fromDescription and compares. leftBehind inspects the device after delivery for
 * deletions that did not take, and summary shortens the phrases for a message.
 */
#include "SyncConservationCheck.h"

#include <QMap>

#include <algorithm>

namespace {

using Album = SyncedLibrary::Album;

// Keys the library does not map, or maps to an empty UUID, are skipped, so the set can be smaller
// than the key list; duplicate keys and keys sharing a UUID collapse into one entry.
QSet<QString> uuidsOf(const SyncedLibrary &library, const QList<int> &keys)
{
    QSet<QString> out;
    for (int key : keys) {
        const QString uuid = library.uuidOfKey.value(key);
        if (!uuid.isEmpty())
            out.insert(uuid);
    }
    return out;
}

// Up to three pictures by name, then how many more.
QString pictureList(const SyncedLibrary &before, QSet<QString> uuids)
{
    // Sorting makes the three names shown, and so the message, the same on every run for the same
    // set; with five UUIDs the text is three labels followed by " and 2 more".
    QStringList sorted(uuids.cbegin(), uuids.cend());
    sorted.sort();
    QStringList names;
    for (qsizetype i = 0; i < sorted.size() && i < 3; ++i)
        names << before.pictureLabel(sorted.at(i));
    QString text = names.join(QStringLiteral(", "));
    if (sorted.size() > 3)
        text += QStringLiteral(" and %1 more").arg(sorted.size() - 3);
    return text;
}

// What an album is, for matching albums that share a UUID.
QString contentKey(const Album &a)
{
    // Members are sorted so their order does not matter, and the NUL character keeps the title
    // apart from the member list: title "Trip" with members {B, A} gives "Trip", NUL, "A,B".
    QStringList members(a.members.cbegin(), a.members.cend());
    members.sort();
    return a.title + QChar(0) + members.join(u',');
}

// Reports a differing title, the pictures the expected album has and the actual lacks, and those
// the actual holds beyond it, each as its own phrase; equal albums add nothing.
void compareAlbum(const Album &expected, const Album &actual, const SyncedLibrary &before, QStringList &out)
{
    // Named as the person knows it: its title before the edit.
    QString label = expected.title;
    // When several earlier albums share the UUID, the last one's title is used as the label.
    for (const Album &a : before.albums)
        if (a.uuid == expected.uuid)
            label = a.title;
    if (actual.title != expected.title)
        out << QStringLiteral("the album \"%1\" is named \"%2\", not \"%3\"").arg(label, actual.title, expected.title);
    const QSet<QString> lacking = expected.members - actual.members;
    const QSet<QString> extra = actual.members - expected.members;
    if (!lacking.isEmpty())
        out << QStringLiteral("the album \"%1\" lacks %2").arg(label, pictureList(before, lacking));
    if (!extra.isEmpty())
        out << QStringLiteral("the album \"%1\" also holds %2").arg(label, pictureList(before, extra));
}

} // namespace

// Built in this order: surviving albums, deletions, renames and added members, new albums,
// imported pictures, then the library-wide album as the union of every album's members.
SyncedLibrary SyncConservationCheck::expected(const SyncedLibrary &before, const Intent &intent)
{
    SyncedLibrary e;
    // Deleted albums are dropped by key, so of two albums sharing a UUID only the one asked for
    // goes.
    const QSet<int> droppedAlbums(intent.deletedAlbums.cbegin(), intent.deletedAlbums.cend());
    for (const Album &a : before.albums)
        if (!droppedAlbums.contains(a.key))
            e.albums.append(a);
    const QSet<QString> gone = uuidsOf(before, intent.deletedPictures);
    // The pictures of a deleted album go, except those another album keeps.
    QSet<QString> goneWithAlbums = uuidsOf(before, intent.deletedAlbumPictures);
    // Compared with the surviving albums' members as they were before the edit, so a picture of a
    // deleted album that a kept album also lists stays in pictures and library.
    for (const Album &a : std::as_const(e.albums))
        goneWithAlbums -= a.members;

    // UUIDs as the edit spells them, in the form compared here.
    QHash<QString, QString> renamed;
    // Intent UUIDs pass through normalUuid so they compare in the same form as the album UUIDs
    // here, whatever spelling the edit used.
    for (auto it = intent.renamedAlbums.cbegin(); it != intent.renamedAlbums.cend(); ++it)
        renamed.insert(SyncedLibrary::normalUuid(it.key()), it.value());
    QHash<QString, QSet<QString>> added;
    for (auto it = intent.addedMembers.cbegin(); it != intent.addedMembers.cend(); ++it)
        for (const QString &p : it.value())
            added[SyncedLibrary::normalUuid(it.key())].insert(SyncedLibrary::normalUuid(p));

    // Example: with pictures {p1, p2, p3}, p1 deleted and p2 listed only by a deleted album,
    // pictures becomes {p3}, and the library loses the same two.
    e.pictures = before.pictures - gone - goneWithAlbums;
    e.library = before.library - gone - goneWithAlbums;
    e.unnamedLibraryMembers = before.unnamedLibraryMembers;
    for (Album &a : e.albums) {
        // Every deleted picture leaves every album, including albums without a UUID.
        a.members -= gone;
        // An album without a UUID cannot be named by the intent, so it is never renamed and gains
        // nothing.
        if (a.uuid.isEmpty())
            continue;
        const auto title = renamed.constFind(a.uuid);
        if (title != renamed.cend())
            a.title = *title;
        // added.value gives an empty set for an album the edit adds nothing to, so the union
        // leaves it unchanged.
        a.members.unite(added.value(a.uuid));
    }
    // A new album holds exactly the pictures listed under its own UUID in addedMembers, and
    // nothing when none are.
    for (auto it = intent.newAlbums.cbegin(); it != intent.newAlbums.cend(); ++it) {
        Album a;
        a.kind = SyncedLibrary::kSyncedAlbumKind;
        a.uuid = SyncedLibrary::normalUuid(it.key());
        a.title = it.value();
        a.members = added.value(a.uuid);
        e.albums.append(a);
    }
    // Imported pictures join both the picture set and the library even when no album lists them.
    for (const QString &p : intent.newPictures) {
        e.pictures.insert(SyncedLibrary::normalUuid(p));
        e.library.insert(SyncedLibrary::normalUuid(p));
    }
    // The library-wide album holds every synced album's pictures.
    for (const Album &a : std::as_const(e.albums))
        e.library.unite(a.members);
    return e;
}

QStringList SyncConservationCheck::differences(const SyncedLibrary &expected, const SyncedLibrary &actual,
                                               const SyncedLibrary &before)
{
    QStringList out;
    // A picture counts as missing or extra by UUID alone, whichever albums list it.
    const QSet<QString> missing = expected.pictures - actual.pictures;
    const QSet<QString> extra = actual.pictures - expected.pictures;
    if (!missing.isEmpty())
        out << QStringLiteral("missing %1").arg(pictureList(before, missing));
    if (!extra.isEmpty())
        out << QStringLiteral("%1 should not be there").arg(pictureList(before, extra));

    // Albums: those with a UUID of their own are matched by it; those that
    // share one, and new UUIDs, by what they hold.
    QHash<QString, QList<const Album *>> wanted, got;
    // Albums without a UUID enter neither map and so are not compared as albums here.
    for (const Album &a : expected.albums)
        if (!a.uuid.isEmpty())
            wanted[a.uuid] << &a;
    for (const Album &a : actual.albums)
        if (!a.uuid.isEmpty())
            got[a.uuid] << &a;
    // Every UUID the library held before, in synced albums or in any album; an actual album under
    // such a UUID that expected lacks is reported as too many, never taken for a reissued one.
    QSet<QString> known;
    for (const Album &a : before.albums)
        known.insert(a.uuid);
    for (const Album &a : before.everyAlbum)
        known.insert(a.uuid);

    QList<const Album *> wantedPool, gotPool;
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
        const QList<const Album *> matches = got.value(it.key());
        // One expected album per UUID is matched directly; two or more actual albums under it are
        // reported as duplicates rather than compared.
        if (it->size() == 1) {
            const Album &e = *it->first();
            if (matches.isEmpty())
                out << QStringLiteral("missing the album \"%1\"").arg(e.title);
            else if (matches.size() > 1)
                out << QStringLiteral("the album \"%1\" is there %2 times").arg(e.title).arg(matches.size());
            else
                compareAlbum(e, *matches.first(), before, out);
            continue;
        }
        // A shared UUID may stay on at most one actual album, so more are reported; all of them go
        // into the pools to be matched by content.
        if (matches.size() > 1)
            out << QStringLiteral("%1 albums still share the identifier of \"%2\"").arg(matches.size()).arg(it->first()->title);
        wantedPool += *it;
        gotPool += matches;
    }
    // Runs after the first loop so wantedPool is complete: an unknown UUID is taken for a reissued
    // album only while some shared albums wait to be matched.
    for (auto it = got.cbegin(); it != got.cend(); ++it) {
        if (wanted.contains(it.key()))
            continue;
        if (known.contains(it.key()) || wantedPool.isEmpty()) {
            for (const Album *a : *it)
                out << QStringLiteral("the album \"%1\" should not be there").arg(a->title);
        } else {
            gotPool += *it; // a new UUID for one of the albums that shared one
        }
    }
    // Counts each content key so that two identical albums must both appear. Example: expected
    // "A"{x} and "A"{y} under U, actual "A"{x} under U and "A"{y} under a new V; each key counts
    // one, each expected album takes one, and nothing is reported.
    QMap<QString, int> pool;
    for (const Album *a : std::as_const(gotPool))
        ++pool[contentKey(*a)];
    for (const Album *e : std::as_const(wantedPool)) {
        const QString key = contentKey(*e);
        if (pool.value(key) > 0)
            --pool[key];
        else
            out << QStringLiteral("missing the album \"%1\" as it is (it shares its identifier with another album)")
                       .arg(e->title);
    }
    // What the expected albums left in the counts is surplus; decrementing per album reports each
    // extra copy once.
    for (const Album *a : std::as_const(gotPool))
        if (pool.value(contentKey(*a)) > 0) {
            --pool[contentKey(*a)];
            out << QStringLiteral("the album \"%1\" should not be there").arg(a->title);
        }

    // The library-wide album is compared last, as a set of UUIDs.
    const QSet<QString> libraryLacks = expected.library - actual.library;
    const QSet<QString> libraryExtra = actual.library - expected.library;
    if (!libraryLacks.isEmpty())
        out << QStringLiteral("the library lacks %1").arg(pictureList(before, libraryLacks));
    if (!libraryExtra.isEmpty())
        out << QStringLiteral("the library also holds %1").arg(pictureList(before, libraryExtra));
    return out;
}

// Unlike differences, looks for deleted things anywhere on the device, not only among synced
// pictures and albums.
QStringList SyncConservationCheck::leftBehind(const SyncedLibrary &before, const Intent &intent,
                                              const SyncedLibrary &after)
{
    QStringList out;
    const SyncedLibrary e = expected(before, intent);
    // Pictures of deleted albums that a surviving album keeps are expected to stay, so they are
    // subtracted before looking.
    QSet<QString> pictures = uuidsOf(before, intent.deletedPictures) + uuidsOf(before, intent.deletedAlbumPictures);
    pictures -= e.pictures;
    QSet<QString> stillThere;
    // Any picture key of after whose UUID should be gone counts, synced or not.
    for (const QString &uuid : std::as_const(after.uuidOfKey))
        if (pictures.contains(uuid))
            stillThere.insert(uuid);
    if (!stillThere.isEmpty())
        out << QStringLiteral("%1 is still there").arg(pictureList(before, stillThere));
    QSet<QString> keptUuids;
    // A deleted album whose UUID a surviving album still uses cannot be told apart on the device,
    // so it is not reported.
    for (const Album &a : e.albums)
        keptUuids.insert(a.uuid);
    for (int key : intent.deletedAlbums) {
        // A key everyAlbum lacks gives a default album with an empty UUID, which is skipped.
        const Album gone = before.everyAlbum.value(key);
        if (gone.uuid.isEmpty() || keptUuids.contains(gone.uuid))
            continue;
        for (const Album &a : after.everyAlbum)
            if (a.uuid == gone.uuid) {
                out << QStringLiteral("the album \"%1\" is still there").arg(gone.title);
                break;
            }
    }
    return out;
}

// Returns at the first problem, in this order: albums holding members without an identifier
// (unless the album is being deleted, which drops them anyway), pictures sharing a UUID, library
// members without one, an unreadable description, then any difference from the expected library.
QString SyncConservationCheck::check(const SyncedLibrary &before, const Intent &intent, const QVariantMap &description)
{
    // Memberships the description cannot name: the device would drop them.
    for (const Album &a : before.albums)
        if (a.unnamedMembers > 0 && !intent.deletedAlbums.contains(a.key))
            return QStringLiteral("the album \"%1\" holds %2 picture(s) without an identifier, which a sync would "
                                  "take out of it")
                .arg(a.title)
                .arg(a.unnamedMembers);
    if (!before.sharedPictureUuids.isEmpty()) {
        // Only the first shared UUID in the set's iteration order is named; the message lists
        // every picture carrying it, sorted.
        const QString uuid = *before.sharedPictureUuids.cbegin();
        QStringList names;
        for (auto it = before.uuidOfKey.cbegin(); it != before.uuidOfKey.cend(); ++it)
            if (it.value() == uuid)
                names << before.pictureLabel(it.key());
        names.sort();
        return QStringLiteral("the pictures %1 share one identifier, so the device cannot tell them apart")
            .arg(names.join(QStringLiteral(", ")));
    }
    if (before.unnamedLibraryMembers > 0)
        return QStringLiteral("the library holds %1 picture(s) without an identifier, which a sync would take out "
                              "of it")
            .arg(before.unnamedLibraryMembers);
    QString why;
    // The description is compared as SyncedLibrary reads it back, not as the builder meant it, so
    // any item built wrong shows up as a difference.
    const std::optional<SyncedLibrary> described = SyncedLibrary::fromDescription(description, &why);
    if (!described)
        return QStringLiteral("the sync description cannot be read back: %1").arg(why);
    const QStringList diffs = differences(expected(before, intent), *described, before);
    if (diffs.isEmpty())
        return {};
    return QStringLiteral("the sync description would change more than was asked: %1").arg(summary(diffs));
}

// Example: six phrases with shown 4 give the first four joined by "; " and then "; and 2 more";
// with four or fewer all are shown.
QString SyncConservationCheck::summary(const QStringList &differences, int shown)
{
    QStringList head = differences.mid(0, shown);
    QString text = head.join(QStringLiteral("; "));
    if (differences.size() > shown)
        text += QStringLiteral("; and %1 more").arg(differences.size() - shown);
    return text;
}
