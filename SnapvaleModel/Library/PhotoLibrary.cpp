/*
 * Loads a device's picture database from a local working copy into category lists, attaches
 * thumbnails, sorts them newest first, and later patches those lists after imports, deletes,
 * renames and refreshes. Each read first makes the working copy (refreshWorkingCopy), then opens
 * the release's query set on that copy for every query (withQuerySet). Failures go into
 * _loadError, where the first reason of an operation wins; callers check it after each query and
 * stop before publishing partial lists. getAllPhotos builds every list. The edit methods change
 * the category and album lists in place, and changeAllPictures then rebuilds _allPhotos from the
 * three category lists.
 */
#include "PhotoLibrary.h"

#include "AFCDirectoryAccess.h"
#include "DeviceFileLimits.h"
#include "PhotoLists.h"
#include "UuidText.h"
#include "WorkingCopy.h"
#include "LegacyThumbnail.h"
#include "LogManager.h"
#include "PictureThumbnailMaker.h"
#include "ReleaseQuerySet.h"
#include "ThumbnailLoader.h"

#include <QFile>
#include <QFileInfo>

#include <tuple>

namespace {

// Device thumbnails of a picture sit in root + photoPath + "/" + photoName + "/"; for photoPath
// "DCIM/100APPLE" and name "IMG_0001.JPG" that is
// "PhotoData/Thumbnails/V2/DCIM/100APPLE/IMG_0001.JPG/".
const QString kThumbnailsRoot = QStringLiteral("PhotoData/Thumbnails/V2/");

// Whether two records are the same picture: equal UUID bytes. A picture
// without a UUID only matches itself (the same record, or a record of the
// same asset key), so one UUID-less picture never stands for another.
bool samePhoto(const PhotoRecord &a, const PhotoRecord &b)
{
    // The same record object is always the same picture, with or without a UUID.
    if (&a == &b)
        return true;
    // Two UUID-less records with asset keys 12 and 12 match, and 12 and 13 do not; a UUID-less
    // record never matches one that has a UUID.
    if (a.photoUUID.isEmpty() || b.photoUUID.isEmpty())
        return a.photoUUID.isEmpty() && b.photoUUID.isEmpty() && a.photoZpk == b.photoZpk;
    return a.photoUUID == b.photoUUID;
}

// Whether a device path segment (a name or a folder) stays where it is put:
// no "." or ".." segment, no backslash, no NUL, not absolute.
bool staysInPlace(const QString &path)
{
    // "/var/x" and "a\\b" are rejected here, before any segment is looked at.
    if (path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char('\\')) || path.contains(QChar(0)))
        return false;
    // Empty segments, as in "a//b" or a trailing slash, pass; "DCIM/../x" fails on its ".."
    // segment.
    for (const QStringView part : QStringView(path).split(QLatin1Char('/'))) {
        if (part == u"." || part == u"..")
            return false;
    }
    return true;
}

// A null list on either side makes this a no-op. Only record pointers are appended, so both lists
// then hold the same record objects.
void append(const PhotoList &to, const PhotoList &from)
{
    if (to && from)
        to->append(*from);
}

QString readFailure(const QString &why) { return QStringLiteral("the photo library could not be read: %1").arg(why); }

} // namespace

// _allPhotos and _myAlbumsPhotos start non-null; later code dereferences _myAlbumsPhotos without a
// check.
PhotoLibrary::PhotoLibrary(DeviceRecordPtr deviceRecord)
    : _allPhotos(makePhotoList()), _myAlbumsPhotos(std::make_shared<QMap<int, PhotoList>>()),
      _deviceRecord(std::move(deviceRecord)), logHandle(&LogManager::singleton())
{
    // Fixed for the record: its release and its folder.
    _release = ReleaseFamily(_deviceRecord ? _deviceRecord->deviceInfo()->productVersion() : QString());
    _tmpPath = WorkingCopy::folder(_deviceRecord);
    // A failed copy, or a copy path with no file behind it, gets one more attempt. Its result is
    // not checked, so _copyError and _loadError describe the second attempt.
    if (!refreshWorkingCopy() || !QFileInfo::exists(_sqlPath)) {
        refreshWorkingCopy();
        logInfo(QStringLiteral("taken photo database error"));
    }
}

PhotoLibrary::~PhotoLibrary() = default;

bool PhotoLibrary::refreshWorkingCopy()
{
    // Besides the path, refresh reports a hard copy error and a softer notice; only the error
    // makes the copy unusable.
    _sqlPath = WorkingCopy::refresh(_deviceRecord, &_copyError, &_libraryNotice);
    // Clears the reason of an earlier operation so that it is not taken for a failure of this one.
    _loadError.clear();
    if (!_libraryNotice.isEmpty())
        logHandle->writeWarnLog(QStringLiteral("the photo library may be incomplete: %1").arg(_libraryNotice));
    if (_copyError.isEmpty())
        return true;
    noteLoadError(readFailure(_copyError));
    return false;
}

void PhotoLibrary::noteLoadError(const QString &why)
{
    // Later failures in the same operation are neither stored nor logged, so loadError names the
    // first cause.
    if (!_loadError.isEmpty())
        return;
    _loadError = why;
    logHandle->writeErrorLog(why);
}

void PhotoLibrary::logInfo(const QString &line) const { logHandle->writeInfoLog(line); }

void PhotoLibrary::logUnsupported() const
{
    logInfo(QStringLiteral("Device Version:%1").arg(_release.productVersion()));
}

// Opens a fresh query set on the current _sqlPath for each call. A release without a query set
// logs its version and yields nullptr, which callers take as "not supported" rather than as an
// empty library.
template <typename Op> PhotoList PhotoLibrary::withQuerySet(Op op)
{
    const std::unique_ptr<ReleaseQuerySet> q = _release.openQuerySet(_sqlPath);
    if (!q) {
        logUnsupported();
        return nullptr;
    }
    PhotoList list = op(*q);
    // Every answer of a query set that could not read the library is
    // marked as such, so that it is never taken for an empty library.
    if (!q->error().isEmpty())
        noteLoadError(readFailure(q->error()));
    return list;
}

PhotoList PhotoLibrary::getPhotoLibPhotos()
{
    return withQuerySet([this](ReleaseQuerySet &q) {
        // As a side effect this stores the library's key, so every library read updates
        // _photoLibZpk.
        _photoLibZpk = q.queryPhotoLibraryKey();
        return q.queryPhotoLibrary();
    });
}

PhotoList PhotoLibrary::getphotoStrPhotos()
{
    return withQuerySet([](ReleaseQuerySet &q) { return q.queryPhotoStream(); });
}

PhotoList PhotoLibrary::getCameraRollPhotos()
{
    return withQuerySet([](ReleaseQuerySet &q) { return q.queryCameraRoll(); });
}

PhotoList PhotoLibrary::getMyAlbums()
{
    return withQuerySet([](ReleaseQuerySet &q) { return q.queryAlbums(); });
}

PhotoList PhotoLibrary::getSingleAlbumPhotos(int albumKey)
{
    return withQuerySet([albumKey](ReleaseQuerySet &q) { return q.queryAlbumPhotos(albumKey); });
}

PhotoList PhotoLibrary::sortPicturesByTime(const PhotoList &list)
{
    return PhotoLists::newestFirst(list);
}

// Builds a new list, so holders of the old _allPhotos keep what they had. The order is roll,
// library, stream, and a picture found in two categories appears twice.
void PhotoLibrary::changeAllPictures()
{
    PhotoList all = makePhotoList();
    append(all, _cameraRollPhotos);
    append(all, _photoLibPhotos);
    append(all, _photoStrPhotos);
    _allPhotos = all;
}

// Album photos are tagged and thumbnailed as SingleAlbum before they are sorted.
PhotoList PhotoLibrary::albumPhotos(int albumKey)
{
    return sortPicturesByTime(thumbnails(getSingleAlbumPhotos(albumKey), Category::SingleAlbum));
}

PhotoList PhotoLibrary::getAllPhotos()
{
    // A working copy that could not be made stays the reason until the
    // next refresh; query failures of an earlier operation do not.
    _loadError = _copyError.isEmpty() ? QString() : readFailure(_copyError);
    // All four queries run even on an unsupported release; each one then logs the version again.
    PhotoList library = getPhotoLibPhotos();
    PhotoList stream = getphotoStrPhotos();
    PhotoList roll = getCameraRollPhotos();
    PhotoList albums = getMyAlbums();

    // Support is judged only after the queries. The albums read so far are still kept, and the
    // caller gets nullptr plus a readable reason.
    if (!_release.isSupported()) {
        _myAlbums = albums;
        logUnsupported();
        _loadError = QStringLiteral("iOS %1 is not supported").arg(_release.productVersion());
        return nullptr;
    }
    if (!_loadError.isEmpty())
        return nullptr;
    QMap<int, PhotoList> albumLists;
    for (const PhotoRecordPtr &album : *albums) {
        PhotoList photos = albumPhotos(album->albumZpk);
        // Stops at the first album that cannot be read. _myAlbums and the album map are assigned
        // only after the loop, so they keep their earlier content.
        if (!_loadError.isEmpty())
            return nullptr;
        // Releases 7 and 8 leave albums without photos out of the map;
        // releases 5 and 6 keep an empty list for them.
        if (!_release.keepsEmptyAlbumLists() && photos->isEmpty())
            continue;
        albumLists.insert(album->albumZpk, photos);
    }
    _myAlbums = albums;
    // Entries are inserted into the existing map, so keys already there survive unless they are
    // overwritten; the Everything refresh hands in a fresh map first.
    for (auto it = albumLists.cbegin(); it != albumLists.cend(); ++it)
        _myAlbumsPhotos->insert(it.key(), it.value());
    // Thumbnails come before sorting, so the sorted lists hold tagged records.
    library = thumbnails(library, Category::PhotoLibrary);
    stream = thumbnails(stream, Category::PhotoStream);
    roll = thumbnails(roll, Category::CameraRoll);
    _photoLibPhotos = sortPicturesByTime(library);
    _photoStrPhotos = sortPicturesByTime(stream);
    _cameraRollPhotos = sortPicturesByTime(roll);
    // This appends to whatever _allPhotos holds; the constructor and the Everything refresh give
    // it an empty list first.
    append(_allPhotos, _cameraRollPhotos);
    append(_allPhotos, _photoLibPhotos);
    append(_allPhotos, _photoStrPhotos);
    return _allPhotos;
}

// ---- Display thumbnails ----------------------------------------------------

PhotoList PhotoLibrary::thumbnails(const PhotoList &list, Category category)
{
    // Releases that make display thumbnails use one uncategorised pass. The others go through the
    // per-category functions, which differ only in their log label; both end in thumbnailStep.
    if (_release.makesDisplayThumbnails())
        return fetchThumbnails(list, category);
    switch (category) {
    case Category::CameraRoll: return getCameraRollThumbnails(list);
    case Category::PhotoLibrary: return getPhotoLibThumbnails(list);
    case Category::PhotoStream: return getphotoStrThumbnails(list);
    case Category::SingleAlbum: return getSingleAlbumThumbnails(list);
    }
    // Reached only for a value outside the four categories, and it yields an empty list.
    return makePhotoList();
}

// Each of the four category helpers below forwards to familyEightThumbnails with its own category.
PhotoList PhotoLibrary::getCameraRollThumbnails(const PhotoList &list)
{
    return familyEightThumbnails(list, Category::CameraRoll);
}

PhotoList PhotoLibrary::getPhotoLibThumbnails(const PhotoList &list)
{
    return familyEightThumbnails(list, Category::PhotoLibrary);
}

PhotoList PhotoLibrary::getphotoStrThumbnails(const PhotoList &list)
{
    return familyEightThumbnails(list, Category::PhotoStream);
}

PhotoList PhotoLibrary::getSingleAlbumThumbnails(const PhotoList &list)
{
    return familyEightThumbnails(list, Category::SingleAlbum);
}

// The category is stored as an int so that thumbnailLocalPath can later choose the file prefix.
// completeBaseName drops only the last suffix, so "a.b.JPG" gets the title "a.b".
void PhotoLibrary::tagForThumbnail(PhotoRecord &p, Category category) const
{
    p.thumbnailList = int(category);
    if (!_release.makesDisplayThumbnails())
        p.photoTitle = QFileInfo(p.photoName).completeBaseName();
}

QString PhotoLibrary::thumbnailLocalPath(const PhotoRecord &p) const
{
    // On the legacy path an unsafe directory or a thumbnail name that is not plain gives an empty
    // path.
    if (_release.makesDisplayThumbnails()) {
        if (!staysInPlace(p.photoPath))
            return {};
        const QString name = LegacyThumbnail::thumbnailFileNameOf(p);
        return LegacyThumbnail::isPlainFileName(name) ? _tmpPath + QLatin1Char('/') + LegacyThumbnail::localThumbnailNameOf(p)
                                               : QString();
    }
    // "CR" also covers any value that is not one of the other three categories.
    const char *prefix = "CR";
    switch (Category(p.thumbnailList)) {
    case Category::PhotoLibrary: prefix = "PL"; break;
    case Category::PhotoStream: prefix = "PS"; break;
    case Category::SingleAlbum: prefix = "SA"; break;
    default: break;
    }
    // The local name carries the UUID and the asset key: a UUID alone does
    // not tell pictures apart (a photo may have none, and a device database
    // may give two photos the same one), and a shared name would give one of
    // them the other's thumbnail.
    const QString key = QStringLiteral("key%1").arg(p.photoZpk);
    // A library photo with asset key 42 and no UUID gets tmp + "/PL_key42_5003.JPG"; with a UUID
    // it gets the UUID's hex text followed by "_key42".
    const QString id = p.photoUUID.isEmpty() ? key : UuidText::hexOf(p.photoUUID) + u'_' + key;
    return _tmpPath + QStringLiteral("/%1_%2_5003.JPG").arg(QLatin1String(prefix), id);
}

QString PhotoLibrary::fetchThumbnail(const PhotoRecordPtr &p, AFCDirectoryAccess *media) const
{
    // Legacy releases read or build the thumbnail through LegacyThumbnail; an unsafe path clears
    // thumbPath instead.
    if (_release.makesDisplayThumbnails()) {
        // The device's thumbnail, or one made from the picture and uploaded.
        if (staysInPlace(p->photoPath)) {
            LegacyThumbnail photo(media, p, _deviceRecord);
            p->thumbPath = photo.readPhotoThumbImage();
        } else {
            p->thumbPath.clear();
        }
        return p->thumbPath;
    }
    // The file the device's release keeps for display; older sizes
    // ("3505.JPG") are the fallback.
    const QString first = _release.thumbnailFirstChoice();
    const QString fallback = ReleaseFamily::thumbnailFallback();
    const QString local = thumbnailLocalPath(*p);
    // A leftover file from an earlier fetch must not pass for the result of this one.
    QFile::remove(local);
    const QString folder = kThumbnailsRoot + p->photoPath + QLatin1Char('/') + p->photoName + QLatin1Char('/');
    // The copy itself tells whether the device has the file (a missing one
    // leaves no local file), which saves a device call per photo.
    // A directory or name that would leave the thumbnails folder gets no
    // device call and no file; the record still names its local file.
    if (media && staysInPlace(p->photoPath) && LegacyThumbnail::isPlainFileName(p->photoName) &&
        !media->copyRemoteFile1ToLocalFile(folder + first, local, DeviceFileLimits::kMaxThumbnailFileBytes) &&
        first != fallback)
        media->copyRemoteFile1ToLocalFile(folder + fallback, local, DeviceFileLimits::kMaxThumbnailFileBytes);
    // The local name is recorded whether or not a copy succeeded, so a record may name a file that
    // does not exist.
    p->thumbPath = local;
    return local;
}

// The label only adds " (PhotoLibrary)" and the like to the log lines; the category itself is
// passed on unchanged.
PhotoList PhotoLibrary::familyEightThumbnails(const PhotoList &list, Category category)
{
    const char *label = "CameraRoll";
    switch (category) {
    case Category::CameraRoll: break;
    case Category::PhotoLibrary: label = "PhotoLibrary"; break;
    case Category::PhotoStream: label = "PhotoStream"; break;
    case Category::SingleAlbum: label = "SingleAlbum"; break;
    }
    return thumbnailStep(list, category, QStringLiteral(" (%1)").arg(QLatin1String(label)));
}

PhotoList PhotoLibrary::fetchThumbnails(const PhotoList &list, Category category)
{
    return thumbnailStep(list, category, QString());
}

PhotoList PhotoLibrary::thumbnailStep(const PhotoList &list, Category category, const QString &logSuffix)
{
    PhotoList result = makePhotoList();
    // A null or empty input gives an empty list that is not null.
    if (!list || list->isEmpty())
        return result;
    // When thumbnails are deferred, no device connection is opened and records are only tagged, so
    // their thumbPath stays as it was.
    const auto media = !_deferThumbnails && _deviceRecord ? AFCMediaDirectory::open(_deviceRecord->deviceHandle()) : nullptr;
    if (!_deferThumbnails)
        logInfo(QStringLiteral("Prepare get thumbnails counts : %1%2").arg(list->size()).arg(logSuffix));
    result->reserve(list->size());
    // The result holds the input's own records in the same order; tagging changes them in place.
    for (const PhotoRecordPtr &p : *list) {
        tagForThumbnail(*p, category);
        if (!_deferThumbnails)
            fetchThumbnail(p, media.get());
        result->append(p);
    }
    if (!_deferThumbnails)
        logInfo(QStringLiteral("Thumbnails at hand: %1%2").arg(result->size()).arg(logSuffix));
    // The connection opened above is closed after the whole list, so one connection serves every
    // picture.
    if (media)
        media->close();
    return result;
}

std::unique_ptr<ThumbnailFetcher> PhotoLibrary::makeThumbnailFetcher() const
{
    // One connection to the media area for all the pictures one loader
    // thread fetches.
    class Fetcher : public ThumbnailFetcher {
    public:
        // With no device record media_ is null, and fetch then makes no device copy on the newer
        // releases.
        explicit Fetcher(const PhotoLibrary *service)
            : service_(service),
              media_(service->_deviceRecord ? AFCMediaDirectory::open(service->_deviceRecord->deviceHandle()) : nullptr)
        {
        }
        ~Fetcher() override
        {
            if (media_)
                media_->close();
        }
        // Only a raw pointer to the library is kept, so the PhotoLibrary must outlive every
        // fetcher it made.
        QString fetch(const PhotoRecordPtr &photo) override { return service_->fetchThumbnail(photo, media_.get()); }
        // Releases 7 and 8 keep no thumbnail of some pictures: one is made
        // from the picture, cached in the session folder, and copied to the
        // record's own local file as a device thumbnail would be. (Releases
        // 5 and 6 made it from the picture in fetch() already.)
        QString makeFromPicture(const PhotoRecordPtr &photo) override
        {
            // Legacy releases return empty here; their fetch already covered this case.
            if (service_->_release.makesDisplayThumbnails())
                return {};
            const QString made =
                PictureThumbnailMaker(media_.get(), PictureThumbnailMaker::cacheFolderIn(service_->_tmpPath)).make(photo);
            if (made.isEmpty())
                return {};
            const QString local = service_->thumbnailLocalPath(*photo);
            // QFile::copy does not overwrite an existing file, so the old local file is removed
            // first.
            QFile::remove(local);
            // If there is no local name or the copy fails, the record points at the cached file
            // instead.
            photo->thumbPath = !local.isEmpty() && QFile::copy(made, local) ? local : made;
            return photo->thumbPath;
        }

    private:
        // Connection owned by this fetcher and closed in its destructor.
        const PhotoLibrary *service_;
        std::unique_ptr<AFCDirectoryAccess> media_;
    };
    return std::make_unique<Fetcher>(this);
}

// ---- Model updates after edits ------------------------------------------

QString PhotoLibrary::uuidText(const PhotoRecord &photo) const
{
    // Whether the UUID is read from its bytes or from its stored text depends on the release.
    return UuidText::ofRecord(photo.photoUUID, photo.photoUUIDString, _release.storesUuidAsText());
}

QString PhotoLibrary::albumUuidText(const PhotoRecord &album) const
{
    return UuidText::ofRecord(album.albumUUID, album.albumUUIDString, _release.storesUuidAsText());
}

// Re-queries the library, which also updates _photoLibZpk and may set _loadError. The picked
// records are fresh query results, not the ones on screen, and UUIDs that match nothing are
// ignored.
PhotoList PhotoLibrary::pickByUuid(const QStringList &uuids)
{
    PhotoList picked = makePhotoList();
    const PhotoList library = getPhotoLibPhotos();
    if (!library)
        return picked;
    // Duplicate UUIDs in the request collapse here.
    const QSet<QString> wanted(uuids.begin(), uuids.end());
    for (const PhotoRecordPtr &p : *library) {
        // Each library record is visited once, so it is picked at most once.
        const QString text = uuidText(*p);
        if (!text.isEmpty() && wanted.contains(text))
            picked->append(p);
    }
    return picked;
}

// Albums whose key is above previousMax count as new. For example, with previousMax 7 and album
// keys 5, 8 and 9, only 8 and 9 are read. Their photos go into the caller's added list.
void PhotoLibrary::placeNewAlbums(int previousMax, const PhotoList &added)
{
    const PhotoList albums = getMyAlbums();
    // A null answer or a read failure keeps the albums that are shown.
    if (!albums || !_loadError.isEmpty())
        return; // the albums shown stay as they are rather than vanish
    _myAlbums = albums;
    for (const PhotoRecordPtr &album : *_myAlbums) {
        if (album->albumZpk <= previousMax)
            continue;
        const PhotoList photos = thumbnails(getSingleAlbumPhotos(album->albumZpk), Category::SingleAlbum);
        if (!_loadError.isEmpty())
            return;
        // Every new album's photos are added, empty or not.
        append(added, photos);
        // The placeholder list of a just-created album is dropped once a real new album with
        // photos is in the map.
        if (!photos->isEmpty()) {
            _myAlbumsPhotos->insert(album->albumZpk, sortPicturesByTime(photos));
            _myAlbumsPhotos->remove(kNewAlbumKey);
        }
    }
}

void PhotoLibrary::importChangePhotoData(const QStringList &uuids, const QString &flag)
{
    logInfo(QStringLiteral("Updated import photodata (import)"));
    // Without a fresh copy, queries would read the old database.
    if (!refreshWorkingCopy())
        return; // the lists stay as they were; loadError() says why
    PhotoList added = makePhotoList();
    // Appends go into the list object that is shown, when there is one.
    PhotoList library = _photoLibPhotos ? _photoLibPhotos : makePhotoList();
    // Any other flag only re-sorts the library and rebuilds the combined list.
    if (flag == QLatin1String("albumImport")) {
        // The largest key among the current albums is the threshold for telling new albums apart.
        placeNewAlbums(PhotoLists::largestAlbumKey(_myAlbums), added);
        append(library, added);
    } else if (flag == QLatin1String("libraryImport")) {
        logInfo(QStringLiteral("Need update photo counts: %1 (Import)").arg(uuids.size()));
        if (!uuids.isEmpty()) {
            added = pickByUuid(uuids);
            if (!added->isEmpty())
                append(library, thumbnails(added, Category::PhotoLibrary));
        }
    }
    _photoLibPhotos = sortPicturesByTime(library);
    changeAllPictures();
    logInfo(QStringLiteral("Updated import photodata end (import)"));
}

void PhotoLibrary::importChangePhotoDataSingle(const QStringList &uuids, const PhotoRecordPtr &album)
{
    logInfo(QStringLiteral("Updated import photodata (import single album)"));
    if (!refreshWorkingCopy())
        return;
    PhotoList library = _photoLibPhotos ? _photoLibPhotos : makePhotoList();
    // -1 (no album) takes neither branch below, so only the re-sort and rebuild happen. 0 marks an
    // empty album, which is handled like an album import.
    const int counts = album ? album->photoCounts : -1;
    if (counts > 0) {
        logInfo(QStringLiteral("Need update photo counts: %1 (Import single album)").arg(uuids.size()));
        if (!uuids.isEmpty()) {
            const PhotoList added = pickByUuid(uuids);
            if (!added->isEmpty()) {
                const PhotoList placed = thumbnails(added, Category::PhotoLibrary);
                append(library, placed);
                // Only an album that already has a list in the map gets the new photos.
                const auto it = _myAlbumsPhotos->find(album->albumZpk);
                if (it != _myAlbumsPhotos->end() && it.value()) {
                    append(it.value(), placed);
                    it.value() = sortPicturesByTime(it.value());
                }
            }
        }
    } else if (counts == 0) {
        PhotoList added = makePhotoList();
        placeNewAlbums(PhotoLists::largestAlbumKey(_myAlbums), added);
        append(library, added);
    }
    _photoLibPhotos = sortPicturesByTime(library);
    changeAllPictures();
    logInfo(QStringLiteral("Updated import photodata end (import single album)"));
}

void PhotoLibrary::deleteChangePhotoData(const PhotoList &photos, int albumKey, const QList<int> &albumKeys,
                                               const QString &mode)
{
    // Removes from `list` the last record that is the same picture as `p`.
    auto removeLastSame = [](const PhotoList &list, const PhotoRecord &p) {
        if (!list)
            return;
        for (qsizetype i = list->size() - 1; i >= 0; --i) {
            if (samePhoto(*list->at(i), p)) {
                list->removeAt(i);
                return;
            }
        }
    };
    const bool havePhotos = photos && !photos->isEmpty();
    // The mode strings are compared exactly as spelled here; an unknown mode changes nothing
    // before the rebuild.
    if (mode == QLatin1String("photoLibOrCameraDelete")) {
        logInfo(QStringLiteral("delete PhotoLibraryOrCameraRoll'photos, photodata update (Delete)"));
        if (havePhotos) {
            for (const PhotoRecordPtr &p : *photos) {
                // removeAll compares record pointers, so only the very records passed in leave the
                // roll and the library.
                if (_cameraRollPhotos)
                    _cameraRollPhotos->removeAll(p);
                if (_photoLibPhotos)
                    _photoLibPhotos->removeAll(p);
            }
            // Every album loses each deleted picture once.
            for (const PhotoRecordPtr &album : _myAlbums ? *_myAlbums : PhotoArray()) {
                const PhotoList list = _myAlbumsPhotos->value(album->albumZpk);
                if (!list || list->isEmpty())
                    continue;
                for (const PhotoRecordPtr &p : *photos) {
                    for (qsizetype i = 0; i < list->size(); ++i) {
                        // Only the first match per deleted photo is removed, so each album loses
                        // one copy.
                        if (samePhoto(*list->at(i), *p)) {
                            list->removeAt(i);
                            break;
                        }
                    }
                }
            }
        }
    } else if (mode == QLatin1String("singleAlubmDelete")) {
        logInfo(QStringLiteral("delete SingleAlbum'photo, photodata update (Delete)"));
        if (havePhotos) {
            // value() yields null for an album that is not in the map; the null check below covers
            // it.
            const PhotoList list = _myAlbumsPhotos->value(albumKey);
            for (const PhotoRecordPtr &p : *photos) {
                // The library loses its last copy of the picture, matched by samePhoto, while the
                // album loses every entry that is the same record pointer.
                removeLastSame(_photoLibPhotos, *p);
                if (list)
                    list->removeAll(p);
            }
        }
    } else if (mode == QLatin1String("myAlbumsDelete")) {
        logInfo(QStringLiteral("delete WholeAlbum, albumdata update (Delete)"));
        for (const int key : albumKeys) {
            if (!_myAlbums)
                break;
            // The search runs backwards and stops at the first hit, so only the last album with
            // this key goes.
            for (qsizetype i = _myAlbums->size() - 1; i >= 0; --i) {
                if (_myAlbums->at(i)->albumZpk != key)
                    continue;
                const PhotoList list = _myAlbumsPhotos->value(key);
                // Each photo of the album takes one matching copy out of the library.
                for (const PhotoRecordPtr &p : list ? *list : PhotoArray())
                    removeLastSame(_photoLibPhotos, *p);
                _myAlbumsPhotos->remove(key);
                _myAlbums->removeAt(i);
                break;
            }
        }
    }
    // Rebuilds the combined list from the trimmed category lists.
    changeAllPictures();
    logInfo(QStringLiteral("Updated Complete (Delete)"));
}

void PhotoLibrary::renameChangeAlbumData(const QString &title, int albumKey)
{
    logInfo(QStringLiteral("Rename'album update (Rename)"));
    // The album record may be on screen (the announced lists share it), and
    // this runs on the session's worker: the list gets a renamed copy, and
    // the record already published is never written.
    for (qsizetype i = 0; _myAlbums && i < _myAlbums->size(); ++i) {
        if (_myAlbums->at(i)->albumZpk == albumKey) {
            // Only the first album with this key is replaced.
            auto renamed = std::make_shared<PhotoRecord>(*_myAlbums->at(i));
            renamed->albumTitle = title;
            (*_myAlbums)[i] = std::move(renamed);
            break;
        }
    }
    logInfo(QStringLiteral("Updated Complete (Rename)"));
}

void PhotoLibrary::addToAlbumChangePhotoData(const PhotoList &photos, const QStringList &albumUuids)
{
    logInfo(QStringLiteral("AddToAlbum update (AddToAlbum)"));
    if (photos && !photos->isEmpty() && !albumUuids.isEmpty() && _myAlbums) {
        // An album that is not in the map gets no photos, even when its UUID matches.
        for (const PhotoRecordPtr &album : *_myAlbums) {
            // An album without a UUID (the new-album placeholder) matches
            // no text, not even an empty one.
            const QString text = albumUuidText(*album);
            if (text.isEmpty())
                continue;
            for (const QString &s : albumUuids) {
                if (s != text)
                    continue;
                const PhotoList list = _myAlbumsPhotos->value(album->albumZpk);
                if (!list)
                    continue;
                for (const PhotoRecordPtr &p : *photos) {
                    // A picture the album already holds, by samePhoto, is not added again. New
                    // photos are appended without sorting.
                    const bool held = std::any_of(list->cbegin(), list->cend(),
                                                  [&](const PhotoRecordPtr &q) { return samePhoto(*q, *p); });
                    if (!held)
                        list->append(p);
                }
            }
        }
    }
    logInfo(QStringLiteral("Updated Complete (AddToAlbum)"));
}

// Adds a placeholder album under kNewAlbumKey with an empty list. Calling this twice appends two
// placeholder records, but the map keeps one entry.
void PhotoLibrary::newAlbumChangePhotoData(const QString &title)
{
    logInfo(QStringLiteral("newAlbum update (NewAlbum)"));
    auto album = std::make_shared<PhotoRecord>();
    album->albumZpk = kNewAlbumKey;
    album->albumKind = PhotoRecord::kSyncedAlbumKind;
    album->albumTitle = title;
    album->photoCounts = 0;
    if (!_myAlbums)
        _myAlbums = makePhotoList();
    _myAlbums->append(album);
    _myAlbumsPhotos->insert(kNewAlbumKey, makePhotoList());
    logInfo(QStringLiteral("Updated Complete (NewAlbum)"));
}

void PhotoLibrary::refresh(RefreshKind kind, int albumKey)
{
    logInfo(QStringLiteral("Refresh Photo :%1 (Refresh)").arg(static_cast<unsigned>(kind)));
    // A failed copy ends the refresh and leaves every list as it was.
    if (!refreshWorkingCopy())
        return;
    // Releases 7 and 8 keep panoramas, and their album edits show in the
    // library too, so album refreshes re-read it there.
    const bool modern = _release.isSupported() && !_release.makesDisplayThumbnails();
    // A fresh, thumbnailed, sorted category list; nullptr when the release
    // is not supported or the library could not be read (the list shown
    // then stays).
    auto fresh = [this](PhotoList list, Category category) -> PhotoList {
        // Both a failed read and an unsupported release leave the list that is shown.
        if (!list || !_loadError.isEmpty())
            return nullptr;
        return sortPicturesByTime(thumbnails(list, category));
    };
    auto refreshRoll = [&] {
        PhotoList list = fresh(getCameraRollPhotos(), Category::CameraRoll);
        if (list)
            _cameraRollPhotos = list;
        return list != nullptr;
    };
    auto refreshLibrary = [&] {
        PhotoList list = fresh(getPhotoLibPhotos(), Category::PhotoLibrary);
        if (list)
            _photoLibPhotos = list;
        return list != nullptr;
    };
    switch (kind) {
    case RefreshKind::Library:
        if (!refreshLibrary())
            return;
        break;
    case RefreshKind::Stream: {
        PhotoList list = fresh(getphotoStrPhotos(), Category::PhotoStream);
        if (!list)
            return;
        _photoStrPhotos = list;
        break;
    }
    case RefreshKind::CameraRoll:
        if (!refreshRoll())
            return;
        break;
    case RefreshKind::Albums: {
        // Unlike the Album case, a null answer without a read error is accepted, so an unsupported
        // release leaves _myAlbums null and the old map in place.
        const PhotoList albums = getMyAlbums();
        if (!_loadError.isEmpty())
            return;
        _myAlbums = albums;
        if (_release.isSupported())
            refreshRoll();
        if (modern)
            refreshLibrary();
        if (_myAlbums && !_myAlbums->isEmpty()) { // null for an unsupported release
            // The new map replaces the old one only after every album is read, and an empty album
            // list keeps the old map.
            auto map = std::make_shared<QMap<int, PhotoList>>();
            for (const PhotoRecordPtr &album : *_myAlbums) {
                map->insert(album->albumZpk, albumPhotos(album->albumZpk));
                if (!_loadError.isEmpty())
                    return;
            }
            _myAlbumsPhotos = map;
        }
        break;
    }
    case RefreshKind::Album:
        // The videos key, and on releases 7 and 8 the panoramas key, are filled from the camera
        // roll rather than from an album query.
        if (albumKey == kVideosKey || (modern && albumKey == kPanoramasKey)) {
            if (!refreshRoll())
                return;
            if (modern)
                refreshLibrary();
        } else {
            const PhotoList albums = getMyAlbums();
            if (!albums || !_loadError.isEmpty())
                return;
            _myAlbums = albums;
            // A key that names no album updates only _myAlbums.
            for (const PhotoRecordPtr &album : *_myAlbums) {
                if (album->albumZpk == albumKey) {
                    const PhotoList photos = albumPhotos(albumKey);
                    if (!_loadError.isEmpty())
                        return;
                    _myAlbumsPhotos->insert(albumKey, photos);
                    break;
                }
            }
        }
        break;
    case RefreshKind::Everything: {
        // A reload that cannot read the library leaves what is shown.
        const auto before = std::make_tuple(_allPhotos, _photoLibPhotos, _photoStrPhotos, _cameraRollPhotos, _myAlbums,
                                            _myAlbumsPhotos);
        _allPhotos = makePhotoList();
        _photoLibPhotos.reset();
        _photoStrPhotos.reset();
        _cameraRollPhotos.reset();
        _myAlbums.reset();
        _myAlbumsPhotos = std::make_shared<QMap<int, PhotoList>>();
        // Only a read failure on a supported release restores the old lists. An unsupported
        // release keeps the emptied lists, which the rebuild below turns into an empty combined
        // list.
        if (!getAllPhotos() && !_loadError.isEmpty() && _release.isSupported()) {
            std::tie(_allPhotos, _photoLibPhotos, _photoStrPhotos, _cameraRollPhotos, _myAlbums, _myAlbumsPhotos) =
                before;
            return;
        }
        break;
    }
    default:
        logInfo(QStringLiteral("Refresh error..."));
        break;
    }
    // Every branch that did not return early ends here, so the combined list always follows the
    // category lists.
    changeAllPictures();
}
