#pragma once

#include "PhotoLibrary.h"
#include "DeviceRecord.h"
#include "TransferJob.h"
#include "WorkerLane.h"

#include <QMap>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class ThumbnailLoader;

// The device's storage as it reported it when the lists were read. `known`
// is false when the device gave no total capacity (the figures are then 0).
struct DeviceCapacity {
    bool known = false;
    qint64 total = 0; // bytes
    qint64 free = 0;  // bytes available
};

// The lists a device session announces: its own list objects, made for the
// announcement, so the worker's later changes never show through them. The
// records inside are the service's shared records.
struct DeviceLists {
    PhotoList allPhotos;
    PhotoList cameraRoll;
    PhotoList photoLibrary;
    PhotoList photoStream;
    PhotoList albums;
    QMap<int, PhotoList> albumPhotos; // album key -> its photos, newest first
    int photoLibraryKey = 0;
    DeviceCapacity capacity; // read with the lists, on the worker
    // What of the library could not be read although the rest was (a
    // damaged write-ahead log), for a person; empty when nothing is missing.
    QString libraryNotice;

    // Every record of every list, each list once (for callers that want
    // every thumbnail).
    QList<PhotoRecordPtr> everyRecord() const;
};

// One taken device: it owns the device record, the photo data service and
// one worker, and lives on the UI thread.
//
// The load, the refreshes and the model updates after edits run on the
// worker, one after another, in the order they were asked for; the session
// announces their outcome on its own thread: loaded() with the lists,
// updated() with what changed, failed() with a reason a person can read.
// Views take the lists from those announcements and never touch the
// service's lists while the worker changes them.
//
// The load reads the database only; thumbnails() fetches each record's
// display thumbnail when a view first asks for it.
//
// When the device leaves, left() is announced once, whatever the worker was
// doing is dropped (nothing more is announced for the device), the thumbnail
// loader stops, and nothing waits for a device that is gone.
class DeviceSession : public QObject {
    Q_OBJECT
public:
    enum class Change { Everything, CameraRoll, PhotoLibrary, PhotoStream, Albums, Album };
    Q_ENUM(Change)

    // The reason failed() gives for a device without its photo database (a
    // window shows its own words for that case).
    static QString noDatabaseReason();

    explicit DeviceSession(DeviceRecordPtr record, QObject *parent = nullptr);
    ~DeviceSession() override;
    DeviceSession(const DeviceSession &) = delete;
    DeviceSession &operator=(const DeviceSession &) = delete;

    const DeviceRecordPtr &record() const { return record_; }
    // Whether the device has left.
    bool hasLeft() const { return left_.load(); }
    // The lists of the last announcement (empty lists before the load).
    const DeviceLists &lists() const { return lists_; }
    // The thumbnail loader of the loaded device; nullptr before the load
    // and after the device left.
    ThumbnailLoader *thumbnails() const { return hasLeft() ? nullptr : loader_.get(); }
    // The local file of a record's display thumbnail, the key its loader
    // uses (whether or not the file is there yet); empty before the load or
    // for a record that can have none.
    QString thumbnailFileOf(const PhotoRecord &photo) const
    {
        return service_ ? service_->thumbnailLocalPath(photo) : QString();
    }

    // Loads the device: tests that it has its photo database, copies it into
    // the device's folder and reads every list. Announces loaded() or
    // failed().
    void load();
    // Runs a model update of the service on the worker (after an edit), then
    // announces updated(what, albumKey), or failed() when the library could
    // not be read (the lists shown stay).
    void update(std::function<void(PhotoLibrary &)> change, Change what, int albumKey = 0);
    // The refresh of one kind (re-reading the device), as an update.
    void refresh(PhotoLibrary::RefreshKind kind, int albumKey = 0);

    // Runs a transfer or edit job of this device (export, import, library
    // edit): starts it, and tells it when the device leaves while it runs. A
    // job asked for after the device left starts as departed, so it ends at
    // once and says so.
    void run(const TransferJob::Ptr &job);

    // How many thumbnail loader threads and how much decoded image memory a
    // session uses (tests and benchmarks set them before load()).
    void setThumbnailLimits(int workers, qint64 cacheBytes);

signals:
    void loaded(const DeviceLists &lists);
    void updated(const DeviceLists &lists, DeviceSession::Change what, int albumKey);
    void failed(const QString &reason);
    void left();

private:
    // Runs `job` on the worker; the call it answers is made on this thread,
    // unless the device has left by then.
    void runOnWorker(std::function<std::function<void()>()> job);
    void deviceLeft();
    static DeviceLists snapshotOf(const PhotoLibrary &service);
    // Asks the device for its capacity (device calls: worker only).
    static DeviceCapacity capacityOf(const DeviceRecordPtr &record);
    static DeviceLists emptyLists();

    DeviceRecordPtr record_;
    QString serial_;
    std::shared_ptr<PhotoLibrary> service_;       // this thread's reference, from the load
    std::shared_ptr<PhotoLibrary> workerService_; // the worker's, touched on the worker only
    std::unique_ptr<ThumbnailLoader> loader_;
    DeviceLists lists_;
    std::atomic<bool> left_{false};
    bool leftAnnounced_ = false;
    int loaderWorkers_ = 3;
    qint64 loaderCacheBytes_ = qint64(64) << 20;
    WorkerLane worker_; // one piece after another
    QList<std::weak_ptr<TransferJob>> jobs_; // the jobs run() started, told of a departure
};

Q_DECLARE_METATYPE(DeviceLists)
