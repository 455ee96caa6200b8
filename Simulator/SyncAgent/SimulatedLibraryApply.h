#pragma once

#include "ConfinedFolder.h"
#include "ReleaseFamily.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

class SqliteDatabase;

// What a simulated device does with a sync description: it reads
// "Photos/Sync/PhotoLibrary.plist" from its media area, compares it with its
// synced library (the assets of the library-wide album and of the albums
// synced from a computer, kind 1550), stores the pictures it receives and
// then applies the description to its own PhotoData/Photos.sqlite in one
// transaction, in its release family's tables:
//
//   - new assets (kind 0, the UUID in the family's form, the description's
//     modification date on the 2001 scale, the family's synced saved-asset
//     type, the next thumbnail index) with an attributes row (file size,
//     width, height, orientation 1), their files under
//     PhotoData/Sync/100SYNCD and, where the family keeps them, their
//     display thumbnail files;
//   - the membership of the library-wide album and of every synced album
//     (created when new, renamed when its name changed);
//   - removal of the synced assets and synced albums the description leaves
//     out (rows, files and thumbnails).
//
// The description and the containers are untrusted: a description that does
// not parse, holds an item it cannot read, or names another library is
// refused before anything changes, and a picture the description keeps is
// never removed. The database stays in write-ahead-log mode with its -wal
// and -shm files, as on a device.
//
// Every file it reads, writes or removes is resolved inside the media area
// (see ConfinedFolder): a folder that is a link leading out of it, be it the
// synced-picture folder, a thumbnail folder or a picture's ZDIRECTORY,
// counts as missing, so nothing outside the device folder is ever written
// or removed.
class SimulatedLibraryApply {
public:
    // The device's media area and product version.
    SimulatedLibraryApply(const QString &mediaRoot, QString productVersion);
    ~SimulatedLibraryApply();
    SimulatedLibraryApply(const SimulatedLibraryApply &) = delete;
    SimulatedLibraryApply &operator=(const SimulatedLibraryApply &) = delete;

    static const QString kDescriptionPath; // "Photos/Sync/PhotoLibrary.plist", in the media area
    static const QString kSyncedFolder;    // "PhotoData/Sync/100SYNCD"

    // Reads the library and the description; false, with `why`, when the
    // description is refused (nothing has changed then).
    bool load(QString *why);
    // The description's pictures the device does not hold, in order.
    QStringList missingAssets() const { return missing_; }

    // Checks an uploaded container against its trailer and the asset and
    // stores its picture part; false, with `why`, when the container is
    // invalid, the picture does not decode or there is no room
    // (`writeBudget`, when not null and not negative, is the room left and
    // is used up by the write).
    bool receive(const QString &uuid, const QByteArray &container, std::atomic<qint64> *writeBudget,
                 QString *why);

    // Applies the description; false, with `why`, when the database change
    // failed (it is rolled back and the stored pictures are removed).
    bool apply(QString *why);

    // What the last apply did (tests).
    int addedCount() const { return added_; }
    int removedCount() const { return removed_; }

private:
    struct Asset {
        QString uuid;
        qint64 modified1904 = 0;
    };
    struct Album {
        QString uuid, name;
        int subclass = 1;
        QStringList assets;
    };
    struct DeviceAlbum {
        int key = 0, kind = 0;
        QString title, uuid;
    };
    struct Received {
        QString uuid, fileName, uniformType;
        QString thumbnailFolder; // in the media area
        qint64 size = 0;
        int width = 0, height = 0;
    };

    bool readDescription(QString *why);
    bool readLibrary(QString *why);
    QString currentLibraryUuid();
    QString uuidOf(const QByteArray &stored, bool isText) const;
    void removeStoredFiles();

    ConfinedFolder media_;
    ReleaseFamily family_;
    std::unique_ptr<SqliteDatabase> db_;

    // The description.
    QString libraryUuid_;
    QList<Asset> assets_;
    QList<Album> albums_;
    // The device's library.
    QHash<QString, int> assetKeys_;      // UUID -> key, every asset with a UUID
    QSet<int> syncedKeys_;               // assets of the synced library
    QList<DeviceAlbum> deviceAlbums_;    // kinds 1550 and 1552
    int nextNumber_ = 1;                 // for new file names

    QStringList missing_;
    QList<Received> received_;
    int added_ = 0, removed_ = 0;
};
