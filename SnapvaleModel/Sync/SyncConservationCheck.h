#pragma once

#include "SyncedLibrary.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The check every sync description passes before it is delivered, and that
// every edit's outcome passes after the device applied it. The device takes
// a description as the whole new state of its synced library and deletes
// whatever it leaves out, so a description may differ from the library it
// was built from only by what the person asked: the pictures and albums to
// delete, the titles to change, the pictures to add to albums, the pictures
// and albums to import. Anything else (a synced picture or album left out,
// another title, another membership, an item the library does not hold)
// refuses the delivery with the reason.
//
// The library is read by SyncedLibrary with statements of its own, never
// with the builder's, so a statement that misses a picture cannot hide the
// omission from the check.
//
// Albums are known to the device by UUID. Albums that share one are matched
// by what they are (title and members): the description may keep the shared
// UUID on one of them and give each other a new UUID that nothing in the
// library uses, so that the device keeps them all apart.
class SyncConservationCheck {
public:
    // What an edit asks for.
    struct Intent {
        QList<int> deletedPictures;      // picture keys: gone from the library and every album
        QList<int> deletedAlbums;        // synced album keys
        QList<int> deletedAlbumPictures; // picture keys: gone unless a remaining album holds them
        QHash<QString, QString> renamedAlbums;    // album UUID -> new title
        QHash<QString, QStringList> addedMembers; // album UUID -> picture UUIDs it gains
        QStringList newPictures;                  // imported picture UUIDs (they join the library)
        QHash<QString, QString> newAlbums;        // UUID -> title of an album the edit makes
    };

    // The synced library the edit should leave, from the one before it.
    static SyncedLibrary expected(const SyncedLibrary &before, const Intent &intent);

    // Where `actual` (a description, or the device read again) differs from
    // `expected`, each as a short phrase; empty when it does not. `before`
    // tells which album UUIDs are new.
    static QStringList differences(const SyncedLibrary &expected, const SyncedLibrary &actual,
                                   const SyncedLibrary &before);

    // What the edit asked to delete that `after` (the device read again)
    // still holds, whether it was synced or not, each as a short phrase.
    static QStringList leftBehind(const SyncedLibrary &before, const Intent &intent, const SyncedLibrary &after);

    // Empty when `description` describes `before` changed by `intent` and
    // nothing else; otherwise why it must not be delivered.
    static QString check(const SyncedLibrary &before, const Intent &intent, const QVariantMap &description);

    // The phrases joined for a message, at most `shown` of them.
    static QString summary(const QStringList &differences, int shown = 4);
};
