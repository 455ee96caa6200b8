/*
 * Runs one device's photo library on a single worker lane and hands the UI thread copies of its
 * lists. load, update and refresh queue jobs that each return a continuation, which runOnWorker
 * calls back on the session's thread unless the device has left. A departure comes from the
 * registry's deviceLeft signal or from the constructor's check; it sets an atomic flag the worker
 * reads and is announced once. Jobs started by run are held weakly so they can be told of the
 * departure.
 */
#include "DeviceSession.h"

#include "DeviceDetails.h"
#include "WorkingCopy.h"
#include "DeviceRegistry.h"
#include "ThumbnailLoader.h"

#include <QSet>

namespace {

// Copies the array, not the records, so later worker edits to the service's lists never show in an
// announcement; a null list becomes a new empty one, so announced lists are never null.
PhotoList copyOf(const PhotoList &list)
{
    return list ? std::make_shared<PhotoArray>(*list) : makePhotoList();
}

DeviceSession::Change changeOfRefresh(PhotoLibrary::RefreshKind kind)
{
    using Kind = PhotoLibrary::RefreshKind;
    switch (kind) {
    case Kind::Library: return DeviceSession::Change::PhotoLibrary;
    case Kind::Stream: return DeviceSession::Change::PhotoStream;
    case Kind::CameraRoll: return DeviceSession::Change::CameraRoll;
    case Kind::Albums: return DeviceSession::Change::Albums;
    case Kind::Album: return DeviceSession::Change::Album;
    // Everything breaks out to the final return, which also catches any value outside the enum.
    case Kind::Everything: break;
    }
    return DeviceSession::Change::Everything;
}

} // namespace

// Deduplicates by record address, keeping each record at its first place: camera roll, library,
// stream, then albums by ascending key. A photo in both the camera roll and album 3 appears once,
// at its camera-roll place; allPhotos and albums are not walked.
QList<PhotoRecordPtr> DeviceLists::everyRecord() const
{
    QList<PhotoRecordPtr> out;
    QSet<const PhotoRecord *> seen;
    auto add = [&](const PhotoList &list) {
        if (!list)
            return;
        for (const PhotoRecordPtr &p : std::as_const(*list)) {
            if (!seen.contains(p.get())) {
                seen.insert(p.get());
                out.append(p);
            }
        }
    };
    add(cameraRoll);
    add(photoLibrary);
    add(photoStream);
    for (const PhotoList &photos : albumPhotos)
        add(photos);
    return out;
}

DeviceSession::DeviceSession(DeviceRecordPtr record, QObject *parent)
    : QObject(parent), record_(std::move(record)), serial_(record_ ? record_->uniqueKey() : QString())
{
    // Registration lets DeviceLists be passed as an argument of a queued signal between threads.
    qRegisterMetaType<DeviceLists>();
    lists_ = emptyLists();
    // The registry says when the device leaves, on the thread it listens on.
    connect(&DeviceRegistry::singleton(), &DeviceRegistry::deviceLeft, this,
            [this](const QString &serial) {
                // An empty serial_ would match the empty key posted for a keyless departure, so it
                // is ignored.
                if (serial != serial_ || serial_.isEmpty())
                    return;
                // Set at once on the emitting thread, so the worker lane's check sees it before
                // the queued deviceLeft runs here.
                left_.store(true);
                QMetaObject::invokeMethod(this, [this] { deviceLeft(); }, Qt::QueuedConnection);
            },
            Qt::DirectConnection);
    // A record the registry no longer holds belongs to a device that left.
    if (!record_ || !DeviceRegistry::singleton().hasRecord(serial_)) {
        // Checked after connecting: a departure before construction is caught here and one during
        // it by the signal, and deviceLeft ignores the second report.
        left_.store(true);
        QMetaObject::invokeMethod(this, [this] { deviceLeft(); }, Qt::QueuedConnection);
    }
}

DeviceSession::~DeviceSession()
{
    // Disconnecting first keeps the direct-connected lambda from running on a session being
    // destroyed.
    DeviceRegistry::singleton().disconnect(this);
    left_.store(true); // whatever still runs is dropped
    if (loader_)
        loader_->stop();
    // The jobs use this session's members: the one running is waited for.
    worker_.cancelPending();
    // Waiting here, before the members are destroyed, keeps the this captured by the running job
    // valid.
    worker_.waitForIdle();
}

QString DeviceSession::noDatabaseReason()
{
    return QStringLiteral("the device has no photo database");
}

void DeviceSession::setThumbnailLimits(int workers, qint64 cacheBytes)
{
    loaderWorkers_ = workers;
    loaderCacheBytes_ = cacheBytes;
}

DeviceLists DeviceSession::emptyLists()
{
    DeviceLists l;
    l.allPhotos = makePhotoList();
    l.cameraRoll = makePhotoList();
    l.photoLibrary = makePhotoList();
    l.photoStream = makePhotoList();
    l.albums = makePhotoList();
    return l;
}

DeviceLists DeviceSession::snapshotOf(const PhotoLibrary &service)
{
    DeviceLists l;
    l.allPhotos = copyOf(service.allPhotos());
    l.cameraRoll = copyOf(service.cameraRollPhotos());
    l.photoLibrary = copyOf(service.photoLibPhotos());
    l.photoStream = copyOf(service.photoStrPhotos());
    l.albums = copyOf(service.myAlbums());
    if (const AlbumPhotoMap map = service.myAlbumsPhotos()) {
        for (auto it = map->cbegin(); it != map->cend(); ++it)
            l.albumPhotos.insert(it.key(), copyOf(it.value()));
    }
    l.photoLibraryKey = service.photoLibZpk();
    l.libraryNotice = service.libraryNotice();
    return l;
}

DeviceCapacity DeviceSession::capacityOf(const DeviceRecordPtr &record)
{
    DeviceCapacity capacity;
    DeviceDetails *info = record ? record->deviceInfo() : nullptr;
    const qint64 total = info ? info->totalDiskCapacity() : 0;
    // A total of 0 (or no record or info) gives known false and free 0 without asking for the
    // available space.
    capacity.known = total > 0;
    capacity.total = capacity.known ? total : 0;
    capacity.free = capacity.known ? info->totalDataAvailable() : 0;
    return capacity;
}

void DeviceSession::runOnWorker(std::function<std::function<void()>()> job)
{
    // Skipped when the device has left before it starts; its call is dropped
    // with this object, and when the device has left meanwhile.
    worker_.run(
        this, std::move(job),
        [](const std::function<void()> &then) {
            // A job may return no continuation; nothing then runs here.
            if (then)
                then();
        },
        [this] { return !left_.load(); });
}

void DeviceSession::load()
{
    const DeviceWorkFolder *folder = record_ ? record_->workFolder() : nullptr;
    // A folder not taken fails the load before any worker job. The failure is queued so it arrives
    // after load() returns, as a worker outcome would; a record without a work folder goes on.
    if (folder && !folder->isTaken()) {
        const QString why = folder->busyReason();
        QMetaObject::invokeMethod(this, [this, why] { emit failed(why); }, Qt::QueuedConnection);
        return;
    }
    runOnWorker([this]() -> std::function<void()> {
        if (!WorkingCopy::deviceHasDatabase(record_))
            return [this] { emit failed(noDatabaseReason()); };
        auto service = std::make_shared<PhotoLibrary>(record_);
        service->setDeferThumbnails(true);
        if (!service->getAllPhotos()) {
            QString why = service->loadError();
            if (why.isEmpty())
                why = QStringLiteral("the photo library could not be read");
            return [this, why] { emit failed(why); };
        }
        // Set on the worker so later update jobs, which run after this one, find it; service_ is
        // set only by the continuation on the session's thread.
        workerService_ = service;
        DeviceLists lists = snapshotOf(*service);
        lists.capacity = capacityOf(record_);
        return [this, service, lists = std::move(lists)] {
            service_ = service;
            // The loader's callbacks hold the service by shared pointer, so it lives as long as
            // the loader does.
            loader_ = std::make_unique<ThumbnailLoader>(
                [service](const PhotoRecord &p) { return service->thumbnailLocalPath(p); },
                [service] { return service->makeThumbnailFetcher(); }, loaderWorkers_, loaderCacheBytes_);
            lists_ = lists;
            emit loaded(lists_);
        };
    });
}

void DeviceSession::update(std::function<void(PhotoLibrary &)> change, Change what, int albumKey)
{
    runOnWorker([this, change = std::move(change), what, albumKey]() -> std::function<void()> {
        const std::shared_ptr<PhotoLibrary> service = workerService_;
        // Null when the load failed or has not yet run.
        if (!service)
            return [this] { emit failed(QStringLiteral("the device's photo library is not loaded")); };
        change(*service);
        // A failed change leaves lists_ as it was; only failed() is announced.
        if (!service->loadError().isEmpty()) {
            const QString why = service->loadError();
            return [this, why] { emit failed(why); };
        }
        DeviceLists lists = snapshotOf(*service);
        // Edits and refreshes change what is used on the device.
        lists.capacity = capacityOf(record_);
        return [this, lists = std::move(lists), what, albumKey] {
            lists_ = lists;
            emit updated(lists_, what, albumKey);
        };
    });
}

void DeviceSession::refresh(PhotoLibrary::RefreshKind kind, int albumKey)
{
    update([kind, albumKey](PhotoLibrary &s) { s.refresh(kind, albumKey); },
           changeOfRefresh(kind), albumKey);
}

void DeviceSession::deviceLeft()
{
    // Both the constructor's check and the registry signal can queue this call; the second does
    // nothing.
    if (leftAnnounced_)
        return;
    leftAnnounced_ = true;
    left_.store(true);
    worker_.cancelPending(); // never waits: the device is gone
    if (loader_)
        loader_->stop();
    for (const std::weak_ptr<TransferJob> &held : std::as_const(jobs_))
        if (const TransferJob::Ptr job = held.lock())
            job->setDeviceLeft(true);
    jobs_.clear();
    emit left();
}

void DeviceSession::run(const TransferJob::Ptr &job)
{
    if (!job)
        return;
    // Finished or destroyed jobs are pruned first, so the list holds only running jobs plus the
    // new one.
    jobs_.removeIf([](const std::weak_ptr<TransferJob> &held) {
        const TransferJob::Ptr j = held.lock();
        return !j || !j->isRunning();
    });
    // Flagged before start, so a job asked for after the departure ends at once.
    if (hasLeft())
        job->setDeviceLeft(true);
    else
        jobs_.append(job);
    job->start();
}
