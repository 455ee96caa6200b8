/*
 * Loads a device's photo library into shared lists and keeps them current after edits. Every read
 * starts from a working copy of the device database made by refreshWorkingCopy(). A
 * release-specific query set, opened per operation by withQuerySet(), answers the queries, and its
 * first failure is kept in _loadError; callers check that after each read, so a failed read is
 * never taken for an empty library. Category lists are tagged, given thumbnails unless these are
 * deferred, sorted by time and merged into _allPhotos by changeAllPictures(). The *ChangePhotoData
 * methods patch these lists after imports, deletions, renames and album edits instead of reloading
 * everything.
 */
#include "NVXGetAllPhotoData.h"

#include "AFCDirectoryAccess.h"
#include "MyHelper.h"
#include "MyPhotos.h"
#include "NVXLogManager.h"
#include "PictureThumbnailMaker.h"
#include "ReleaseQuerySet.h"
#include "ThumbnailLoader.h"

#include <QFile>
#include <QFileInfo>

#include <tuple>

namespace {

// Folder in the media area that holds the per-picture thumbnail folders; fetchThumbnail() appends
// the photo's path and name to it.
const QString kThumbnailsRoot = QStringLiteral("PhotoData/Thumbnails/V2/");

// Whether two records are the same picture: equal UUID bytes. A picture
// without a UUID only matches itself (the same record, or a record of the
// same asset key), so one UUID-less picture never stands for another.
bool samePhoto(const NVXPhotoData &a, const NVXPhotoData &b)
{
    if (&a == &b)
        return true;
    // Example: two UUID-less records with asset key 7 match, but a UUID-less record never matches
    // one that has a UUID, whatever the keys.
    if (a.photoUUID.isEmpty() || b.photoUUID.isEmpty())
        return a.photoUUID.isEmpty() && b.photoUUID.isEmpty() && a.photoZpk == b.photoZpk;
    return a.photoUUID == b.photoUUID;
}

// Whether a device path segment (a name or a folder) stays where it is put:
// no "." or ".." segment, no backslash, no NUL, not absolute.
bool staysInPlace(const QString &path)
{
    // Examples: "DCIM/100APPLE" passes, while "/DCIM", "DCIM\\100APPLE" and "DCIM/../Other" are
    // refused. An empty path passes, since its only segment is empty rather than "." or "..".
    if (path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char('\\')) || path.contains(QChar(0)))
        return false;
    for (const QStringView part : QStringView(path).split(QLatin1Char('/'))) {
        if (part == u"." || part == u"..")
            return false;
    }
    return true;
}

void append(const NVXPhotoList &to, const NVXPhotoList &from)
{
    // Either list may be null after a failed or unsupported read, and then nothing is appended.
    // The target changes in place, so every holder of that list sees the new records.
    if (to && from)
        to->append(*from);
}

QString readFailure(const QString &why) { return QStringLiteral("the photo library could not be read: %1").arg(why); }

} // namespace

NVXGetAllPhotoData::NVXGetAllPhotoData(NVXIPodPtr ipod)
    : _allPhotos(makePhotoList()), _myAlbumsPhotos(std::make_shared<QMap<int, NVXPhotoList>>()),
      _iPod(std::move(ipod)), logHandle(&NVXLogManager::singleton())
{
    // Fixed for the record: its release and its folder.
    _release = ReleaseFamily(_iPod ? _iPod->deviceInfo()->productVersion() : QString());
    _tmpPath = MyHelper::deviceWorkPath(_iPod);
    // A copy that failed, or whose database file is missing, is tried once more. The log line is
    // written whatever the second try gives, and that try's errors stay in _copyError and
    // _loadError.
    if (!refreshWorkingCopy() || !QFileInfo::exists(_sqlPath)) {
        refreshWorkingCopy();
        logInfo(QStringLiteral("taken photo database error"));
    }
}

NVXGetAllPhotoData::~NVXGetAllPhotoData() = default;

bool NVXGetAllPhotoData::refreshWorkingCopy()
{
    // The copy error and the notice are filled alongside the path. A notice only warns, while a
    // copy error makes the copy unusable.
    _sqlPath = MyHelper::getPhotoSqlityeDB(_iPod, &_copyError, &_libraryNotice);
    // Clearing first makes the copy error, if any, the reason noteLoadError keeps, rather than one
    // left from an earlier operation.
    _loadError.clear();
    if (!_libraryNotice.isEmpty())
        logHandle->writeWarnLog(QStringLiteral("the photo library may be incomplete: %1").arg(_libraryNotice));
    if (_copyError.isEmpty())
        return true;
    noteLoadError(readFailure(_copyError));
    return false;
}

void NVXGetAllPhotoData::noteLoadError(const QString &why)
{
    // Only the first reason is kept and logged, so a later failure that follows from the first one
    // does not hide it.
    if (!_loadError.isEmpty())
        return;
    _loadError = why;
    logHandle->writeErrorLog(why);
}

void NVXGetAllPhotoData::logInfo(const QString &line) const { logHandle->writeInfoLog(line); }

void NVXGetAllPhotoData::logUnsupported() const
{
    logInfo(QStringLiteral("Device Version:%1").arg(_release.productVersion()));
}

template <typename Op> NVXPhotoList NVXGetAllPhotoData::withQuerySet(Op op)
{
    // A new query set is opened for each call against the current working copy, chosen by the
    // release. When there is none the release is not supported, and the answer is nullptr with no
    // load error noted.
    const std::unique_ptr<ReleaseQuerySet> q = _release.openQuerySet(_sqlPath);
    if (!q) {
        logUnsupported();
        return nullptr;
    }
    NVXPhotoList list = op(*q);
    // Every answer of a query set that could not read the library is
    // marked as such, so that it is never taken for an empty library.
    if (!q->error().isEmpty())
        noteLoadError(readFailure(q->error()));
    return list;
}

NVXPhotoList NVXGetAllPhotoData::getPhotoLibPhotos()
{
    return withQuerySet([this](ReleaseQuerySet &q) {
        // The library key is recorded on every library read, including the one pickByUuid makes.
        _photoLibZpk = q.getPhotoLibraryZPK();
        return q.OueryPhotoLibraryAlbum();
    });
}

NVXPhotoList NVXGetAllPhotoData::getphotoStrPhotos()
{
    return withQuerySet([](ReleaseQuerySet &q) { return q.OueryPhotoStreamAlbum(); });
}

NVXPhotoList NVXGetAllPhotoData::getCameraRollPhotos()
{
    return withQuerySet([](ReleaseQuerySet &q) { return q.OueryCameraRollAlbum(); });
}

NVXPhotoList NVXGetAllPhotoData::getMyAlbums()
{
    return withQuerySet([](ReleaseQuerySet &q) { return q.OueryOthersAlbum(); });
}

NVXPhotoList NVXGetAllPhotoData::getSingleAlbumPhotos(int albumKey)
{
    return withQuerySet([albumKey](ReleaseQuerySet &q) { return q.OueryOthersPhoto(albumKey); });
}

NVXPhotoList NVXGetAllPhotoData::sortPicturesByTime(const NVXPhotoList &list)
{
    return MyHelper::sortPicturesByTime1(list);
}

void NVXGetAllPhotoData::changeAllPictures()
{
    // A new list object replaces _allPhotos, so lists handed out earlier keep their contents. The
    // order is camera roll, then library, then photo stream.
    NVXPhotoList all = makePhotoList();
    append(all, _cameraRollPhotos);
    append(all, _photoLibPhotos);
    append(all, _photoStrPhotos);
    _allPhotos = all;
}

NVXPhotoList NVXGetAllPhotoData::albumPhotos(int albumKey)
{
    return sortPicturesByTime(thumbnails(getSingleAlbumPhotos(albumKey), Category::SingleAlbum));
}

NVXPhotoList NVXGetAllPhotoData::getAllPhotos()
{
    // A working copy that could not be made stays the reason until the
    // next refresh; query failures of an earlier operation do not.
    _loadError = _copyError.isEmpty() ? QString() : readFailure(_copyError);
    // All four reads run before any check. A read failure is kept in _loadError, and an
    // unsupported release gives nullptr lists.
    NVXPhotoList library = getPhotoLibPhotos();
    NVXPhotoList stream = getphotoStrPhotos();
    NVXPhotoList roll = getCameraRollPhotos();
    NVXPhotoList albums = getMyAlbums();

    // For an unsupported release only the album list is kept, and its reason replaces any earlier
    // load error.
    if (!_release.isSupported()) {
        _myAlbums = albums;
        logUnsupported();
        _loadError = QStringLiteral("iOS %1 is not supported").arg(_release.productVersion());
        return nullptr;
    }
    if (!_loadError.isEmpty())
        return nullptr;
    // Album lists are gathered in a local map and merged only once all were read, so a failure
    // partway leaves _myAlbums and _myAlbumsPhotos as they were.
    QMap<int, NVXPhotoList> albumLists;
    for (const NVXPhotoDataPtr &album : *albums) {
        NVXPhotoList photos = albumPhotos(album->albumZpk);
        if (!_loadError.isEmpty())
            return nullptr;
        // Releases 7 and 8 leave albums without photos out of the map;
        // releases 5 and 6 keep an empty list for them.
        if (!_release.keepsEmptyAlbumLists() && photos->isEmpty())
            continue;
        albumLists.insert(album->albumZpk, photos);
    }
    _myAlbums = albums;
    // Merging keeps the entries of keys not read now, such as the new-album placeholder, and
    // replaces those read now.
    for (auto it = albumLists.cbegin(); it != albumLists.cend(); ++it)
        _myAlbumsPhotos->insert(it.key(), it.value());
    library = thumbnails(library, Category::PhotoLibrary);
    stream = thumbnails(stream, Category::PhotoStream);
    roll = thumbnails(roll, Category::CameraRoll);
    _photoLibPhotos = sortPicturesByTime(library);
    _photoStrPhotos = sortPicturesByTime(stream);
    _cameraRollPhotos = sortPicturesByTime(roll);
    // The category lists are appended to the _allPhotos already held; the full reload in
    // refreshChangePhotoData() empties it first.
    append(_allPhotos, _cameraRollPhotos);
    append(_allPhotos, _photoLibPhotos);
    append(_allPhotos, _photoStrPhotos);
    return _allPhotos;
}

// ---- Display thumbnails ----------------------------------------------------

NVXPhotoList NVXGetAllPhotoData::thumbnails(const NVXPhotoList &list, Category category)
{
    // Releases that make display thumbnails take one path for every category, with no category
    // label in the log; the other releases log per category.
    if (_release.makesDisplayThumbnails())
        return getThumbnilImage(list, category);
    switch (category) {
    case Category::CameraRoll: return getCameraRollThumbnails(list);
    case Category::PhotoLibrary: return getPhotoLibThumbnails(list);
    case Category::PhotoStream: return getphotoStrThumbnails(list);
    case Category::SingleAlbum: return getSingleAlbumThumbnails(list);
    }
    // Reached only for a category value outside the enum: the answer is an empty list and the
    // input is dropped.
    return makePhotoList();
}

NVXPhotoList NVXGetAllPhotoData::getCameraRollThumbnails(const NVXPhotoList &list)
{
    return familyEightThumbnails(list, Category::CameraRoll);
}

NVXPhotoList NVXGetAllPhotoData::getPhotoLibThumbnails(const NVXPhotoList &list)
{
    return familyEightThumbnails(list, Category::PhotoLibrary);
}

NVXPhotoList NVXGetAllPhotoData::getphotoStrThumbnails(const NVXPhotoList &list)
{
    return familyEightThumbnails(list, Category::PhotoStream);
}

NVXPhotoList NVXGetAllPhotoData::getSingleAlbumThumbnails(const NVXPhotoList &list)
{
    return familyEightThumbnails(list, Category::SingleAlbum);
}

void NVXGetAllPhotoData::tagForThumbnail(NVXPhotoData &p, Category category) const
{
    // The category number picks the local file prefix in thumbnailLocalPath(), so it must be set
    // before that path is built. Example title: "IMG_0001.JPG" gives "IMG_0001".
    p.thumbnailList = int(category);
    if (!_release.makesDisplayThumbnails())
        p.photoTitle = QFileInfo(p.photoName).completeBaseName();
}

QString NVXGetAllPhotoData::thumbnailLocalPath(const NVXPhotoData &p) const
{
    if (_release.makesDisplayThumbnails()) {
        // The answer is empty when the device folder or the thumbnail name could leave its place,
        // so no local name is ever built from such values.
        if (!staysInPlace(p.photoPath))
            return {};
        const QString name = MyPhotos::thumbnailFileNameOf(p);
        return MyPhotos::isPlainFileName(name) ? _tmpPath + QLatin1Char('/') + MyPhotos::localThumbnailNameOf(p)
                                               : QString();
    }
    // Example: a photo-library record with asset key 42 and no UUID is kept as
    // "<_tmpPath>/PL_key42_5003.JPG". With a UUID, the id becomes its text followed by "_key42".
    // Values outside the categories get "CR".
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
    const QString id = p.photoUUID.isEmpty() ? key : MyHelper::NSdatatoNSString(p.photoUUID) + u'_' + key;
    return _tmpPath + QStringLiteral("/%1_%2_5003.JPG").arg(QLatin1String(prefix), id);
}

QString NVXGetAllPhotoData::fetchThumbnail(const NVXPhotoDataPtr &p, AFCDirectoryAccess *media) const
{
    if (_release.makesDisplayThumbnails()) {
        // The device's thumbnail, or one made from the picture and uploaded.
        if (staysInPlace(p->photoPath)) {
            MyPhotos photo(media, p, _iPod);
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
    // The old local file is removed first. Since a successful copy is the only sign that the
    // device has the file, a leftover from an earlier fetch would look like one.
    QFile::remove(local);
    // Example: photoPath "DCIM/100APPLE" and name "IMG_0001.JPG" give
    // "PhotoData/Thumbnails/V2/DCIM/100APPLE/IMG_0001.JPG/", followed by the file name tried.
    const QString folder = kThumbnailsRoot + p->photoPath + QLatin1Char('/') + p->photoName + QLatin1Char('/');
    // The copy itself tells whether the device has the file (a missing one
    // leaves no local file), which saves a device call per photo.
    // A directory or name that would leave the thumbnails folder gets no
    // device call and no file; the record still names its local file.
    if (media && staysInPlace(p->photoPath) && MyPhotos::isPlainFileName(p->photoName) &&
        !media->copyRemoteFile1ToLocalFile(folder + first, local, MyHelper::kMaxThumbnailFileBytes) &&
        first != fallback)
        media->copyRemoteFile1ToLocalFile(folder + fallback, local, MyHelper::kMaxThumbnailFileBytes);
    // The record names its local file even when neither copy succeeded; that file is then absent.
    p->thumbPath = local;
    return local;
}

NVXPhotoList NVXGetAllPhotoData::familyEightThumbnails(const NVXPhotoList &list, Category category)
{
    const char *label = "CameraRoll";
    switch (category) {
    case Category::CameraRoll: break;
    case Category::PhotoLibrary: label = "PhotoLibrary"; break;
    case Category::PhotoStream: label = "PhotoStream"; break;
    case Category::SingleAlbum: label = "SingleAlbum"; break;
    }
    // The label only marks the log lines, for example " (PhotoLibrary)".
    return thumbnailStep(list, category, QStringLiteral(" (%1)").arg(QLatin1String(label)));
}

NVXPhotoList NVXGetAllPhotoData::getThumbnilImage(const NVXPhotoList &list, Category category)
{
    return thumbnailStep(list, category, QString());
}

NVXPhotoList NVXGetAllPhotoData::thumbnailStep(const NVXPhotoList &list, Category category, const QString &logSuffix)
{
    NVXPhotoList result = makePhotoList();
    // A null or empty input gives a new empty list without opening the media area.
    if (!list || list->isEmpty())
        return result;
    // With thumbnails deferred, records are only tagged: there is no device connection, no copy
    // and no log line. Otherwise one media connection serves the whole list and is closed at the
    // end; without a device it is null.
    const auto media = !_deferThumbnails && _iPod ? AFCMediaDirectory::open(_iPod->deviceHandle()) : nullptr;
    if (!_deferThumbnails)
        logInfo(QStringLiteral("Prepare get thumbnails counts : %1%2").arg(list->size()).arg(logSuffix));
    result->reserve(list->size());
    for (const NVXPhotoDataPtr &p : *list) {
        tagForThumbnail(*p, category);
        if (!_deferThumbnails)
            fetchThumbnail(p, media.get());
        // The result holds the same record objects as the input, changed in place.
        result->append(p);
    }
    if (!_deferThumbnails)
        logInfo(QStringLiteral("Have getted thumbnails counts : %1%2").arg(result->size()).arg(logSuffix));
    if (media)
        media->close();
    return result;
}

std::unique_ptr<ThumbnailFetcher> NVXGetAllPhotoData::makeThumbnailFetcher() const
{
    // One connection to the media area for all the pictures one loader
    // thread fetches.
    class Fetcher : public ThumbnailFetcher {
    public:
        // The connection is opened once here and closed in the destructor. Without a device it
        // stays null.
        explicit Fetcher(const NVXGetAllPhotoData *service)
            : service_(service),
              media_(service->_iPod ? AFCMediaDirectory::open(service->_iPod->deviceHandle()) : nullptr)
        {
        }
        ~Fetcher() override
        {
            if (media_)
                media_->close();
        }
        QString fetch(const NVXPhotoDataPtr &photo) override { return service_->fetchThumbnail(photo, media_.get()); }
        // Releases 7 and 8 keep no thumbnail of some pictures: one is made
        // from the picture, cached in the session folder, and copied to the
        // record's own local file as a device thumbnail would be. (Releases
        // 5 and 6 made it from the picture in fetch() already.)
        QString makeFromPicture(const NVXPhotoDataPtr &photo) override
        {
            if (service_->_release.makesDisplayThumbnails())
                return {};
            const QString made =
                PictureThumbnailMaker(media_.get(), PictureThumbnailMaker::cacheFolderIn(service_->_tmpPath)).make(photo);
            if (made.isEmpty())
                return {};
            const QString local = service_->thumbnailLocalPath(*photo);
            // QFile::copy does not overwrite, so the old file is removed first. When there is no
            // local name or the copy fails, the record points at the cached file instead.
            QFile::remove(local);
            photo->thumbPath = !local.isEmpty() && QFile::copy(made, local) ? local : made;
            return photo->thumbPath;
        }

    private:
        const NVXGetAllPhotoData *service_;
        std::unique_ptr<AFCDirectoryAccess> media_;
    };
    return std::make_unique<Fetcher>(this);
}

// ---- Model updates after edits ------------------------------------------

QString NVXGetAllPhotoData::uuidText(const NVXPhotoData &photo) const
{
    // The release's storesUuidAsText() flag picks which of the two stored forms gives the text.
    return MyHelper::recordUuidText(photo.photoUUID, photo.photoUUIDString, _release.storesUuidAsText());
}

QString NVXGetAllPhotoData::albumUuidText(const NVXPhotoData &album) const
{
    return MyHelper::recordUuidText(album.albumUUID, album.albumUUIDString, _release.storesUuidAsText());
}

NVXPhotoList NVXGetAllPhotoData::pickByUuid(const QStringList &uuids)
{
    NVXPhotoList picked = makePhotoList();
    // The library is read again from the working copy, which callers refresh first, rather than
    // taken from _photoLibPhotos. A null answer gives an empty pick.
    const NVXPhotoList library = getPhotoLibPhotos();
    if (!library)
        return picked;
    // A UUID listed twice is wanted once, and records without UUID text are never picked.
    const QSet<QString> wanted(uuids.begin(), uuids.end());
    for (const NVXPhotoDataPtr &p : *library) {
        // Each library record is visited once, so it is picked at most once.
        const QString text = uuidText(*p);
        if (!text.isEmpty() && wanted.contains(text))
            picked->append(p);
    }
    return picked;
}

void NVXGetAllPhotoData::placeNewAlbums(int previousMax, const NVXPhotoList &added)
{
    // Albums with a key above previousMax count as new. Example: with previousMax 12 and device
    // albums 5, 12 and 13, only album 13 is read.
    const NVXPhotoList albums = getMyAlbums();
    if (!albums || !_loadError.isEmpty())
        return; // the albums shown stay as they are rather than vanish
    // The reloaded list replaces _myAlbums, so the placeholder album object is not carried over.
    // Its map entry goes only once a new album with photos is found.
    _myAlbums = albums;
    for (const NVXPhotoDataPtr &album : *_myAlbums) {
        if (album->albumZpk <= previousMax)
            continue;
        const NVXPhotoList photos = thumbnails(getSingleAlbumPhotos(album->albumZpk), Category::SingleAlbum);
        if (!_loadError.isEmpty())
            return;
        // New albums' photos reach the caller's `added` list in place. An album that is still
        // empty gets no map entry.
        append(added, photos);
        if (!photos->isEmpty()) {
            _myAlbumsPhotos->insert(album->albumZpk, sortPicturesByTime(photos));
            _myAlbumsPhotos->remove(kNewAlbumKey);
        }
    }
}

void NVXGetAllPhotoData::importChangePhotoData(const QStringList &uuids, const QString &flag)
{
    logInfo(QStringLiteral("Updated import photodata (import)"));
    if (!refreshWorkingCopy())
        return; // the lists stay as they were; loadError() says why
    NVXPhotoList added = makePhotoList();
    // When a library list is shown, it is extended in place.
    NVXPhotoList library = _photoLibPhotos ? _photoLibPhotos : makePhotoList();
    // "albumImport" adds the photos of albums newer than the highest key shown, and
    // "libraryImport" adds the library records whose UUID text is in `uuids`. Any other flag only
    // re-sorts.
    if (flag == QLatin1String("albumImport")) {
        placeNewAlbums(MyHelper::getMaxAlbumZpk(_myAlbums), added);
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

void NVXGetAllPhotoData::importChangePhotoDataSingle(const QStringList &uuids, const NVXPhotoDataPtr &album)
{
    logInfo(QStringLiteral("Updated import photodata (import single album)"));
    if (!refreshWorkingCopy())
        return;
    NVXPhotoList library = _photoLibPhotos ? _photoLibPhotos : makePhotoList();
    // A null album gives -1 and only re-sorts. An album counting 0, as the placeholder from
    // newAlbumChangePhotoData() does, is looked for among the device's new albums.
    const int counts = album ? album->photoCounts : -1;
    if (counts > 0) {
        logInfo(QStringLiteral("Need update photo counts: %1 (Import single album)").arg(uuids.size()));
        if (!uuids.isEmpty()) {
            const NVXPhotoList added = pickByUuid(uuids);
            if (!added->isEmpty()) {
                // The same thumbnailed records go into both the library and the album's list. An
                // album without a map list gets none.
                const NVXPhotoList placed = thumbnails(added, Category::PhotoLibrary);
                append(library, placed);
                const auto it = _myAlbumsPhotos->find(album->albumZpk);
                if (it != _myAlbumsPhotos->end() && it.value()) {
                    append(it.value(), placed);
                    it.value() = sortPicturesByTime(it.value());
                }
            }
        }
    } else if (counts == 0) {
        NVXPhotoList added = makePhotoList();
        placeNewAlbums(MyHelper::getMaxAlbumZpk(_myAlbums), added);
        append(library, added);
    }
    _photoLibPhotos = sortPicturesByTime(library);
    changeAllPictures();
    logInfo(QStringLiteral("Updated import photodata end (import single album)"));
}

void NVXGetAllPhotoData::deleteChangePhotoData(const NVXPhotoList &photos, int albumKey, const QList<int> &albumKeys,
                                               const QString &mode)
{
    // Removes from `list` the last record that is the same picture as `p`.
    auto removeLastSame = [](const NVXPhotoList &list, const NVXPhotoData &p) {
        if (!list)
            return;
        // Scanning from the end removes only the most recent occurrence, so a picture listed twice
        // keeps one entry.
        for (qsizetype i = list->size() - 1; i >= 0; --i) {
            if (samePhoto(*list->at(i), p)) {
                list->removeAt(i);
                return;
            }
        }
    };
    const bool havePhotos = photos && !photos->isEmpty();
    if (mode == QLatin1String("photoLibOrCameraDelete")) {
        logInfo(QStringLiteral("delete PhotoLibraryOrCameraRoll'photos, photodata update (Delete)"));
        if (havePhotos) {
            // Camera roll and library drop every entry that is this very record (shared-pointer
            // equality), not other records of the same picture.
            for (const NVXPhotoDataPtr &p : *photos) {
                if (_cameraRollPhotos)
                    _cameraRollPhotos->removeAll(p);
                if (_photoLibPhotos)
                    _photoLibPhotos->removeAll(p);
            }
            // Every album loses each deleted picture once.
            for (const NVXPhotoDataPtr &album : _myAlbums ? *_myAlbums : NVXPhotoArray()) {
                const NVXPhotoList list = _myAlbumsPhotos->value(album->albumZpk);
                if (!list || list->isEmpty())
                    continue;
                // Album lists are matched by picture (samePhoto), and for each deleted record the
                // first match is removed.
                for (const NVXPhotoDataPtr &p : *photos) {
                    for (qsizetype i = 0; i < list->size(); ++i) {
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
            // The album's list drops entries that are these very records. The library drops one
            // record per picture, the last match by samePhoto.
            const NVXPhotoList list = _myAlbumsPhotos->value(albumKey);
            for (const NVXPhotoDataPtr &p : *photos) {
                removeLastSame(_photoLibPhotos, *p);
                if (list)
                    list->removeAll(p);
            }
        }
    } else if (mode == QLatin1String("myAlbumsDelete")) {
        logInfo(QStringLiteral("delete WholeAlbum, albumdata update (Delete)"));
        // Each key removes at most one album, the last one with that key, and with it one library
        // record for each photo its list held.
        for (const int key : albumKeys) {
            if (!_myAlbums)
                break;
            for (qsizetype i = _myAlbums->size() - 1; i >= 0; --i) {
                if (_myAlbums->at(i)->albumZpk != key)
                    continue;
                const NVXPhotoList list = _myAlbumsPhotos->value(key);
                for (const NVXPhotoDataPtr &p : list ? *list : NVXPhotoArray())
                    removeLastSame(_photoLibPhotos, *p);
                _myAlbumsPhotos->remove(key);
                _myAlbums->removeAt(i);
                break;
            }
        }
    }
    // This runs for every mode, an unknown one included, so _allPhotos is rebuilt from the
    // category lists each time.
    changeAllPictures();
    logInfo(QStringLiteral("Updated Complete (Delete)"));
}

void NVXGetAllPhotoData::renameChangeAlbumData(const QString &title, int albumKey)
{
    logInfo(QStringLiteral("Rename'album update (Rename)"));
    // Only the first album with the key is renamed, and only in memory; an unknown key changes
    // nothing.
    for (const NVXPhotoDataPtr &album : _myAlbums ? *_myAlbums : NVXPhotoArray()) {
        if (album->albumZpk == albumKey) {
            album->albumTitle = title;
            break;
        }
    }
    logInfo(QStringLiteral("Updated Complete (Rename)"));
}

void NVXGetAllPhotoData::addToAlbumChangePhotoData(const NVXPhotoList &photos, const QStringList &albumUuids)
{
    logInfo(QStringLiteral("AddToAlbum update (AddToAlbum)"));
    if (photos && !photos->isEmpty() && !albumUuids.isEmpty() && _myAlbums) {
        for (const NVXPhotoDataPtr &album : *_myAlbums) {
            // An album without a UUID (the new-album placeholder) matches
            // no text, not even an empty one.
            const QString text = albumUuidText(*album);
            if (text.isEmpty())
                continue;
            // A UUID text listed twice adds nothing the second time, because the held check then
            // finds the records.
            for (const QString &s : albumUuids) {
                if (s != text)
                    continue;
                // Albums with no list in the map gain nothing.
                const NVXPhotoList list = _myAlbumsPhotos->value(album->albumZpk);
                if (!list)
                    continue;
                for (const NVXPhotoDataPtr &p : *photos) {
                    const bool held = std::any_of(list->cbegin(), list->cend(),
                                                  [&](const NVXPhotoDataPtr &q) { return samePhoto(*q, *p); });
                    // The appended records are the caller's own objects, now shared with the album
                    // list.
                    if (!held)
                        list->append(p);
                }
            }
        }
    }
    logInfo(QStringLiteral("Updated Complete (AddToAlbum)"));
}

void NVXGetAllPhotoData::newAlbumChangePhotoData(const QString &title)
{
    logInfo(QStringLiteral("newAlbum update (NewAlbum)"));
    // The placeholder has no UUID, so addToAlbumChangePhotoData() skips it. Its count of 0 is what
    // importChangePhotoDataSingle() takes as a new album, and placeNewAlbums() removes its map
    // entry once a new album has photos.
    auto album = std::make_shared<NVXPhotoData>();
    album->albumZpk = kNewAlbumKey;
    album->albumKind = 1550;
    album->albumTitle = title;
    album->photoCounts = 0;
    if (!_myAlbums)
        _myAlbums = makePhotoList();
    _myAlbums->append(album);
    // A second placeholder replaces the first one's empty map entry, since both use kNewAlbumKey,
    // while both albums stay in _myAlbums.
    _myAlbumsPhotos->insert(kNewAlbumKey, makePhotoList());
    logInfo(QStringLiteral("Updated Complete (NewAlbum)"));
}

void NVXGetAllPhotoData::refreshChangePhotoData(unsigned kind, int albumKey)
{
    // Kinds: 1 library, 2 photo stream, 3 camera roll, 4 every album, 5 one album, 6 everything;
    // any other kind only logs. A list whose read fails is not replaced, and where the code
    // returns early, changeAllPictures() is skipped too.
    logInfo(QStringLiteral("Refresh Photo :%1 (Refresh)").arg(kind));
    if (!refreshWorkingCopy())
        return;
    // Releases 7 and 8 keep panoramas, and their album edits show in the
    // library too, so album refreshes re-read it there.
    const bool modern = _release.isSupported() && !_release.makesDisplayThumbnails();
    // A fresh, thumbnailed, sorted category list; nullptr when the release
    // is not supported or the library could not be read (the list shown
    // then stays).
    auto fresh = [this](NVXPhotoList list, Category category) -> NVXPhotoList {
        if (!list || !_loadError.isEmpty())
            return nullptr;
        return sortPicturesByTime(thumbnails(list, category));
    };
    auto refreshRoll = [&] {
        NVXPhotoList list = fresh(getCameraRollPhotos(), Category::CameraRoll);
        if (list)
            _cameraRollPhotos = list;
        return list != nullptr;
    };
    auto refreshLibrary = [&] {
        NVXPhotoList list = fresh(getPhotoLibPhotos(), Category::PhotoLibrary);
        if (list)
            _photoLibPhotos = list;
        return list != nullptr;
    };
    switch (kind) {
    case 1:
        if (!refreshLibrary())
            return;
        break;
    case 2: {
        NVXPhotoList list = fresh(getphotoStrPhotos(), Category::PhotoStream);
        if (!list)
            return;
        _photoStrPhotos = list;
        break;
    }
    case 3:
        if (!refreshRoll())
            return;
        break;
    case 4: {
        const NVXPhotoList albums = getMyAlbums();
        if (!_loadError.isEmpty())
            return;
        _myAlbums = albums;
        // _loadError keeps its first reason, so a failed camera-roll read here also stops the
        // library refresh. The album loop then returns on its first album, with _myAlbums already
        // replaced.
        if (_release.isSupported())
            refreshRoll();
        if (modern)
            refreshLibrary();
        if (_myAlbums && !_myAlbums->isEmpty()) { // null for an unsupported release
            // A new map replaces the old one whole, so albums gone from the device lose their
            // lists. Here empty albums keep an entry on every release, unlike in getAllPhotos().
            auto map = std::make_shared<QMap<int, NVXPhotoList>>();
            for (const NVXPhotoDataPtr &album : *_myAlbums) {
                map->insert(album->albumZpk, albumPhotos(album->albumZpk));
                if (!_loadError.isEmpty())
                    return;
            }
            _myAlbumsPhotos = map;
        }
        break;
    }
    case 5:
        // Videos, and on releases 7 and 8 panoramas, are refreshed through the camera roll (and
        // there the library too) rather than as an album.
        if (albumKey == kVideosKey || (modern && albumKey == kPanoramasKey)) {
            if (!refreshRoll())
                return;
            if (modern)
                refreshLibrary();
        } else {
            // Any other key reloads the album list and then only that album's photos. A key that
            // is not among the albums changes only the album list.
            const NVXPhotoList albums = getMyAlbums();
            if (!albums || !_loadError.isEmpty())
                return;
            _myAlbums = albums;
            for (const NVXPhotoDataPtr &album : *_myAlbums) {
                if (album->albumZpk == albumKey) {
                    const NVXPhotoList photos = albumPhotos(albumKey);
                    if (!_loadError.isEmpty())
                        return;
                    _myAlbumsPhotos->insert(albumKey, photos);
                    break;
                }
            }
        }
        break;
    case 6: {
        // A reload that cannot read the library leaves what is shown.
        const auto before = std::make_tuple(_allPhotos, _photoLibPhotos, _photoStrPhotos, _cameraRollPhotos, _myAlbums,
                                            _myAlbumsPhotos);
        // getAllPhotos() appends to _allPhotos and merges into the album map, so both start empty
        // here for a clean reload.
        _allPhotos = makePhotoList();
        _photoLibPhotos.reset();
        _photoStrPhotos.reset();
        _cameraRollPhotos.reset();
        _myAlbums.reset();
        _myAlbumsPhotos = std::make_shared<QMap<int, NVXPhotoList>>();
        // The snapshot is restored only after a read failure on a supported release. An
        // unsupported release keeps the emptied lists and the albums getAllPhotos() set.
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
    changeAllPictures();
}
