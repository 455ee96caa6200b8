#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <optional>

// The synced photo library of a device, as a set of facts that can be
// compared: the albums synced from a computer (kind 1550) with their titles
// and members, the members of the library-wide album (kind 1552), and the
// synced pictures (the members of either). The device takes a sync
// description as the whole new state of exactly this, so it is what a
// description must keep, and what an edit's outcome is read back from.
//
// It is read from a device photo database (a working copy) with plain
// statements of its own, over whole tables, so that it does not share the
// blind spots of the statements that build a description; or from a sync
// description itself. Pictures and albums are named by their UUIDs in the
// upper-case 8-4-4-4-12 form; one whose stored UUID is missing or malformed
// cannot be named by a description (the device keeps it as it is), so it is
// counted but not listed.
//
// Read from a database it also knows every picture and album by key (the
// Camera Roll, the Photo Stream, albums made on the device), so that an edit
// the sync cannot do is refused with the reason before anything is sent.
class SyncedLibrary {
public:
    struct Album {
        int key = 0;            // 0 for an album read from a description
        int kind = 0;           // ZKIND; 1550 for one read from a description
        QString uuid;           // empty when it has no usable UUID
        QString title;
        QSet<QString> members;  // picture UUIDs
        int unnamedMembers = 0; // members without a usable UUID
    };

    static constexpr int kSyncedAlbumKind = 1550;
    static constexpr int kLibraryAlbumKind = 1552;
    static constexpr int kCameraRollKind = 1000;
    static constexpr int kDeviceAlbumKind = 2;

    // Reads a device database (opened read-only under the device-data
    // guards); nullopt with `why` when it cannot be read whole.
    static std::optional<SyncedLibrary> read(const QString &databasePath, const QString &productVersion,
                                             QString *why);
    // Reads a sync description; nullopt with `why` when an item cannot be
    // read (a picture or album without a usable UUID, an unknown item type).
    static std::optional<SyncedLibrary> fromDescription(const QVariantMap &description, QString *why);

    // The UUID text of `value` in the form used here; empty when it is none.
    static QString normalUuid(const QString &text);
    static QString normalUuid(const QByteArray &bytes);

    // ---- The synced library -------------------------------------------
    QList<Album> albums;      // kind 1550, by key (a description: in its order)
    QSet<QString> library;    // members of the library-wide album
    int unnamedLibraryMembers = 0;
    QSet<QString> pictures;   // synced pictures: the members of any of these albums
    // (A description: its picture items.)

    // ---- Only when read from a database ---------------------------------
    // Every album by key, whatever its kind (Camera Roll, Photo Stream,
    // device-made ones included).
    QHash<int, Album> everyAlbum;
    // Every picture's UUID (empty when it has none usable) and file name, by key.
    QHash<int, QString> uuidOfKey;
    QHash<int, QString> nameOfKey;
    QSet<int> syncedKeys;
    QSet<int> cameraRollKeys;
    QSet<int> photoStreamKeys;
    // UUIDs of synced pictures that another picture has too: the device
    // finds a picture by its UUID, so it cannot tell these apart.
    QSet<QString> sharedPictureUuids;

    // The synced albums with UUID `uuid`.
    QList<const Album *> syncedAlbumsWithUuid(const QString &uuid) const;
    // Any album (of any kind) with UUID `uuid`; nullptr when none.
    const Album *anyAlbumWithUuid(const QString &uuid) const;
    // A name for the picture in messages: its file name, else its key.
    QString pictureLabel(int key) const;
    QString pictureLabel(const QString &uuid) const;
    // Why the picture `key` cannot be deleted or added to an album through
    // a sync (it is not a synced picture); empty when it can.
    QString whyNotSynced(int key) const;
    // Why the album `key` cannot be renamed, filled or deleted through a
    // sync; empty when it can.
    QString whyNotSyncedAlbum(int key) const;
    QString whyNotSyncedAlbum(const QString &uuid) const;
    // The title of another album the person sees (synced or made on the
    // device) that equals `title` ignoring case and surrounding white
    // space, leaving out the album with key `except`; empty when none.
    QString clashingTitle(const QString &title, int except = 0) const;
};
