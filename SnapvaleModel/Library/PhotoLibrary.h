#pragma once

#include "DeviceRecord.h"
#include "PhotoRecord.h"
#include "ReleaseFamily.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

class AFCDirectoryAccess;
class LogManager;
class ThumbnailFetcher;

// Album key -> the album's photos, shared with the views like the lists.
using AlbumPhotoMap = std::shared_ptr<QMap<int, PhotoList>>;

// The in-memory model of one device's photo library: the camera roll, the
// photo library (pictures synced from a computer), the photo stream, the
// albums and each album's photos, newest first, every photo with a local
// display thumbnail. It reads the local working copy of the device database
// with the query set of the device's release, fetches (or, on releases 5
// and 6, makes) the thumbnails over the device connection, and keeps its
// lists current after edits by patching them or re-querying what changed.
//
// Readers get the service's own list objects and may keep them; later
// in-place patches show through. Nothing locks the lists: loads, edits and
// updates of one service must not overlap, and views read the lists only
// after an update has finished.
class PhotoLibrary {
public:
    // Keeps the record and refreshes the working copy (once more, with the
    // line "taken photo database error", when the first copy failed or left
    // no file).
    explicit PhotoLibrary(DeviceRecordPtr deviceRecord);
    ~PhotoLibrary();
    PhotoLibrary(const PhotoLibrary &) = delete;
    PhotoLibrary &operator=(const PhotoLibrary &) = delete;

    // ---- The lists -----------------------------------------------------

    PhotoList allPhotos() const { return _allPhotos; }
    void setAllPhotos(PhotoList list) { _allPhotos = std::move(list); }
    PhotoList photoLibPhotos() const { return _photoLibPhotos; }
    void setPhotoLibPhotos(PhotoList list) { _photoLibPhotos = std::move(list); }
    PhotoList photoStrPhotos() const { return _photoStrPhotos; }
    void setPhotoStrPhotos(PhotoList list) { _photoStrPhotos = std::move(list); }
    PhotoList cameraRollPhotos() const { return _cameraRollPhotos; }
    void setCameraRollPhotos(PhotoList list) { _cameraRollPhotos = std::move(list); }
    PhotoList myAlbums() const { return _myAlbums; }
    void setMyAlbums(PhotoList list) { _myAlbums = std::move(list); }
    AlbumPhotoMap myAlbumsPhotos() const { return _myAlbumsPhotos; }
    void setMyAlbumsPhotos(AlbumPhotoMap map) { _myAlbumsPhotos = std::move(map); }
    int photoLibZpk() const { return _photoLibZpk; }
    void setPhotoLibZpk(int key) { _photoLibZpk = key; }
    QString sqlPath() const { return _sqlPath; }
    // Why the library could not be read, in words a person can read; empty
    // when it was. Set by a working-copy refresh that failed (so by the
    // creation and the updates that re-read the device) and by any query
    // whose database, table or statement failed; the full load starts it
    // afresh from the state of the working copy. An unreadable library is
    // never an empty one: the load then answers nullptr, while the query
    // operations keep answering empty lists.
    QString loadError() const { return _loadError; }
    // What of the library could not be read although the rest was (a
    // damaged write-ahead log), in words a person can read; empty when
    // nothing is missing. Set by every working-copy refresh, so it tells of
    // the copy the lists were last read from.
    QString libraryNotice() const { return _libraryNotice; }
    const DeviceRecordPtr &deviceRecord() const { return _deviceRecord; }

    // ---- Loading -------------------------------------------------------

    // The full load; `allPhotos()`, or nullptr for an unsupported release or
    // a library that could not be read (loadError() says why; the lists
    // then keep what they held).
    PhotoList getAllPhotos();
    // One query each on the current working copy (no refresh, no
    // thumbnails, no sorting); nullptr only for an unsupported release. A
    // query that cannot read the library answers an empty list and sets
    // loadError().
    PhotoList getPhotoLibPhotos();
    PhotoList getphotoStrPhotos();
    PhotoList getCameraRollPhotos();
    PhotoList getMyAlbums();
    PhotoList getSingleAlbumPhotos(int albumKey);
    // A new list, newest first; equal times keep their order.
    static PhotoList sortPicturesByTime(const PhotoList &list);
    // `allPhotos()` becomes a new list: camera roll, photo library, stream.
    void changeAllPictures();

    // ---- Display thumbnails --------------------------------------------
    // Each sets `thumbPath` on every record of the list and answers a new
    // list of the same records in the same order; an empty or missing list
    // gives an empty list.

    // Releases 7 and 8: copies of the device's own thumbnails.
    PhotoList getCameraRollThumbnails(const PhotoList &list);
    PhotoList getPhotoLibThumbnails(const PhotoList &list);
    PhotoList getphotoStrThumbnails(const PhotoList &list);
    PhotoList getSingleAlbumThumbnails(const PhotoList &list);
    // Which list a record belongs to; it names the record's thumbnail file.
    enum class Category { CameraRoll = 1, PhotoLibrary = 2, PhotoStream = 3, SingleAlbum = 4 };
    // Releases 5 and 6: the device's thumbnail, or one made and uploaded.
    PhotoList fetchThumbnails(const PhotoList &list, Category category = Category::CameraRoll);

    // With deferred thumbnails the loads and updates fetch none: the lists
    // come from the database alone, and a ThumbnailLoader over
    // makeThumbnailFetcher() fetches each record's thumbnail when a view
    // first shows it, by the same rules. Off by default.
    void setDeferThumbnails(bool defer) { _deferThumbnails = defer; }
    bool defersThumbnails() const { return _deferThumbnails; }
    // The local file of a record's display thumbnail (whether or not it is
    // there yet); records of one picture share it. Empty when the record
    // can have none.
    QString thumbnailLocalPath(const PhotoRecord &photo) const;
    // Fetches (on 5 and 6 makes and uploads, where the device has none) one
    // record's display thumbnail through `media`, sets its thumbPath and
    // answers it. Safe on several threads at once, each with its own media
    // connection.
    QString fetchThumbnail(const PhotoRecordPtr &photo, AFCDirectoryAccess *media) const;
    // A fetcher for one loader thread, with its own media connection.
    std::unique_ptr<ThumbnailFetcher> makeThumbnailFetcher() const;

    // ---- Model updates after edits -------------------------------------

    void importChangePhotoData(const QStringList &uuids, const QString &flag);
    void importChangePhotoDataSingle(const QStringList &uuids, const PhotoRecordPtr &album);
    void deleteChangePhotoData(const PhotoList &photos, int albumKey, const QList<int> &albumKeys,
                               const QString &mode);
    void renameChangeAlbumData(const QString &title, int albumKey);
    void addToAlbumChangePhotoData(const PhotoList &photos, const QStringList &albumUuids);
    void newAlbumChangePhotoData(const QString &title);
    // What a refresh re-reads from the device: one category, the albums
    // (with the camera roll, and the library on releases 7 and 8), one
    // album by key, or everything (the overview's reload).
    enum class RefreshKind : unsigned { Library = 1, Stream = 2, CameraRoll = 3, Albums = 4, Album = 5, Everything = 6 };
    void refresh(RefreshKind kind, int albumKey);

    // Special album keys of the browsing side.
    static constexpr int kVideosKey = -100;
    static constexpr int kPanoramasKey = -101;
    static constexpr int kNewAlbumKey = -102;

private:
    // Runs `op(querySet)` on a query set of the device's release (printing
    // the family's console line); nullptr, with the line "Device Version:…",
    // for an unsupported release.
    template <typename Op> PhotoList withQuerySet(Op op);
    // The release's thumbnail step for a list of the category.
    PhotoList thumbnails(const PhotoList &list, Category category);
    PhotoList familyEightThumbnails(const PhotoList &list, Category category);
    // Tags every record of the list and, unless thumbnails are deferred,
    // fetches each one's thumbnail between the two count lines.
    PhotoList thumbnailStep(const PhotoList &list, Category category, const QString &logSuffix);
    // Marks the record's list (and on 7 and 8 sets its title from the name).
    void tagForThumbnail(PhotoRecord &photo, Category category) const;
    // Photos of an album, thumbnailed and sorted.
    PhotoList albumPhotos(int albumKey);
    // The common start of the updates that re-read the device; false (the
    // reason in loadError()) when the copy failed.
    bool refreshWorkingCopy();
    // Keeps the first reason of the current operation and logs it.
    void noteLoadError(const QString &why);
    // Albums created by an import: those with a key above `previousMax`.
    void placeNewAlbums(int previousMax, const PhotoList &added);
    // Library records whose UUID text is one of `uuids`, in query order.
    PhotoList pickByUuid(const QStringList &uuids);
    QString uuidText(const PhotoRecord &photo) const;
    QString albumUuidText(const PhotoRecord &album) const;
    void logInfo(const QString &line) const;
    void logUnsupported() const;

    PhotoList _allPhotos;
    PhotoList _photoLibPhotos;
    PhotoList _photoStrPhotos;
    PhotoList _cameraRollPhotos;
    PhotoList _myAlbums;
    AlbumPhotoMap _myAlbumsPhotos;
    ReleaseFamily _release;
    bool _deferThumbnails = false;
    QString _tmpPath;
    QString _sqlPath;
    DeviceRecordPtr _deviceRecord;
    LogManager *logHandle;
    int _photoLibZpk = 0;
    QString _copyError;  // why the last working-copy refresh failed; empty when it did not
    QString _loadError;
    QString _libraryNotice;
};
