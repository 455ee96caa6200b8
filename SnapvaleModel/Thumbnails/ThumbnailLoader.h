#pragma once

#include "PhotoRecord.h"
#include "ThumbnailState.h"

#include <QCache>
#include <QHash>
#include <QSet>
#include <QImage>
#include <QObject>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Fetches one record's display thumbnail on a loader thread. Each loader
// thread makes its own fetcher, so a fetcher may keep a device connection of
// its own for all the pictures it fetches.
class ThumbnailFetcher {
public:
    virtual ~ThumbnailFetcher() = default;
    // Fetches (or makes) the thumbnail and answers its local file; empty
    // when there is none. Sets the record's thumbPath.
    virtual QString fetch(const PhotoRecordPtr &photo) = 0;
    // Called when what fetch() answered gives no image (the device keeps no
    // thumbnail of the picture, or one that does not decode): makes one from
    // the picture itself and answers its local file, setting the record's
    // thumbPath; empty when none can be made. None by default.
    virtual QString makeFromPicture(const PhotoRecordPtr &) { return {}; }
};

// Display thumbnails fetched when a view first asks for them.
//
// A view asks with image(): a cached image is answered at once; otherwise the
// record is queued and thumbnailReady() follows on the thread that owns the
// loader (the UI thread) once it is decoded. A picture whose fetched file
// gives no image gets one made from the picture by the fetcher
// (makeFromPicture), on the same loader thread; one that still has none is
// known as missing, and state() tells the views which look to paint. At most
// `workers` fetches run at a time; a record already queued or in flight is
// not fetched again (nor is another record of the same picture); the most
// recent request is served first; cancel() drops a request a view no longer
// needs; decoded images live in a cache of bounded size. stop() (also on
// destruction) drops everything queued, waits for the fetches in flight, and
// delivers nothing more.
class ThumbnailLoader : public QObject {
    Q_OBJECT
public:
    // The local file that the fetch of a record writes. Records with the
    // same file are the same picture: they share one fetch and one cached
    // image. Empty when the record can have no thumbnail.
    using KeyFunction = std::function<QString(const PhotoRecord &)>;
    // Makes the fetcher of one loader thread, on that thread.
    using FetcherFactory = std::function<std::unique_ptr<ThumbnailFetcher>()>;

    // `cacheBytes` bounds the decoded images kept in memory.
    ThumbnailLoader(KeyFunction key, FetcherFactory factory, int workers = 3, qint64 cacheBytes = qint64(64) << 20,
                    QObject *parent = nullptr);
    ~ThumbnailLoader() override;

    // The cached image of the record's picture, or a null image after
    // queueing the record (when it is not queued or in flight already, and
    // not known to have no thumbnail).
    QImage image(const PhotoRecordPtr &photo);
    // Queues the record (as image() does for a picture not cached) without
    // answering an image; for callers that only want the files.
    void request(const PhotoRecordPtr &photo);
    // Drops a queued request; a fetch in flight still completes and is cached.
    void cancel(const PhotoRecordPtr &photo);
    void cancelAll();
    // Ends all work for good (the device left, the view closed).
    void stop();

    // What a view can show for the record now: Ready when image() answers
    // it from the cache, Missing when the picture has no thumbnail and none
    // can be made (also for a record that can have none), else Loading.
    ThumbnailState state(const PhotoRecordPtr &photo) const;

    // Requests queued or in flight.
    int pendingCount() const;
    // Bytes of decoded images held.
    qint64 cachedBytes() const { return cache_.totalCost(); }
    // Device fetches done since the loader was made (tests, benchmarks).
    int fetchCount() const;

signals:
    // The record's thumbnail is cached (image(photo) answers it now), or,
    // when `available` is false, the picture has none.
    void thumbnailReady(const PhotoRecordPtr &photo, bool available);
    // Nothing is queued or in flight any more.
    void idle();

private:
    struct Job {
        QString path;                          // the picture's local file: the key
        std::vector<PhotoRecordPtr> waiting;  // records that asked for it
    };

    void enqueue(const PhotoRecordPtr &photo, const QString &path);
    void work();
    void deliver(const QString &path, const QImage &image);
    void emitIdleIfDone();
    bool isStopping() const;

    KeyFunction key_;
    FetcherFactory factory_;
    QCache<QString, QImage> cache_; // touched on the owner's thread only
    QSet<QString> missing_;         // pictures known to have no thumbnail (owner's thread)

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> queue_;                        // most recent first
    QHash<QString, std::vector<PhotoRecordPtr>> inFlight_;
    bool stopping_ = false;
    int fetches_ = 0;
    std::vector<std::thread> threads_;
};
