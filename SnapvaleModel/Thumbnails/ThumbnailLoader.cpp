/*
 * Serves decoded display thumbnails on the owner's thread while worker threads fetch them.
 * enqueue() merges all records that share a key_ path into one Job at the front of queue_. Each
 * work() thread pops the front job, parks its records in inFlight_, fetches and decodes outside
 * the lock, and posts deliver() to the owner's thread. deliver() fills cache_ or missing_ and
 * notifies every waiting record. mutex_ guards queue_, inFlight_, stopping_ and fetches_.
 */
#include "ThumbnailLoader.h"

#include "RasterPictureReader.h"

#include <algorithm>

ThumbnailLoader::ThumbnailLoader(KeyFunction key, FetcherFactory factory, int workers, qint64 cacheBytes,
                                 QObject *parent)
    : QObject(parent), key_(std::move(key)), factory_(std::move(factory))
{
    cache_.setMaxCost(cacheBytes);
    // There is at least one worker even when workers is zero or less; each thread blocks in work()
    // until a job or stop() arrives.
    for (int i = 0; i < std::max(1, workers); ++i)
        threads_.emplace_back([this] { work(); });
}

ThumbnailLoader::~ThumbnailLoader() { stop(); }

QImage ThumbnailLoader::image(const PhotoRecordPtr &photo)
{
    if (!photo)
        return {};
    const QString path = key_(*photo);
    if (path.isEmpty())
        return {};
    if (const QImage *cached = cache_.object(path))
        return *cached;
    // A path in missing_ is never queued again, so a picture without a thumbnail costs one fetch
    // per loader.
    if (!missing_.contains(path))
        enqueue(photo, path);
    return {};
}

void ThumbnailLoader::request(const PhotoRecordPtr &photo)
{
    if (!photo)
        return;
    const QString path = key_(*photo);
    if (!path.isEmpty() && !cache_.contains(path) && !missing_.contains(path))
        enqueue(photo, path);
}

void ThumbnailLoader::enqueue(const PhotoRecordPtr &photo, const QString &path)
{
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
            return;
        const auto addTo = [&photo](std::vector<PhotoRecordPtr> &waiting) {
            if (std::find(waiting.begin(), waiting.end(), photo) == waiting.end())
                waiting.push_back(photo);
        };
        // Already being fetched: this record just waits for it too.
        if (auto running = inFlight_.find(path); running != inFlight_.end()) {
            // Returns without waking a worker: the running fetch will deliver to this record too.
            addTo(*running);
            return;
        }
        // Already queued: asked again, it is the most recent request now.
        auto queued = std::find_if(queue_.begin(), queue_.end(), [&](const Job &j) { return j.path == path; });
        if (queued != queue_.end()) {
            Job job = std::move(*queued);
            queue_.erase(queued);
            addTo(job.waiting);
            queue_.push_front(std::move(job));
        } else {
            // A new job starts with this single record, so every job holds at least one waiting
            // record, which work() relies on when it takes front().
            queue_.push_front(Job{path, {photo}});
        }
    }
    wake_.notify_one();
}

void ThumbnailLoader::cancel(const PhotoRecordPtr &photo)
{
    if (!photo)
        return;
    const QString path = key_(*photo);
    {
        std::lock_guard lock(mutex_);
        auto queued = std::find_if(queue_.begin(), queue_.end(), [&](const Job &j) { return j.path == path; });
        // Only queued jobs are searched; an in-flight fetch is left to finish and deliver.
        if (queued == queue_.end())
            return;
        std::erase(queued->waiting, photo);
        if (!queued->waiting.empty())
            return; // another record of the picture still wants it
        // The job goes only when no record waits on it any more; removing it may leave nothing
        // pending, hence the idle check.
        queue_.erase(queued);
    }
    emitIdleIfDone();
}

void ThumbnailLoader::cancelAll()
{
    {
        std::lock_guard lock(mutex_);
        if (queue_.empty())
            return;
        queue_.clear();
    }
    emitIdleIfDone();
}

void ThumbnailLoader::stop()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    for (std::thread &t : threads_) {
        if (t.joinable())
            t.join();
    }
    threads_.clear();
    std::lock_guard lock(mutex_);
    // Cleared after the joins, so a deliver() the workers posted finds stopping_ set and drops its
    // result; a second stop() from the destructor finds no threads.
    inFlight_.clear(); // their deliveries are dropped
}

ThumbnailState ThumbnailLoader::state(const PhotoRecordPtr &photo) const
{
    if (!photo)
        return ThumbnailState::Missing;
    const QString path = key_(*photo);
    if (path.isEmpty() || missing_.contains(path))
        return ThumbnailState::Missing;
    // A path that is neither cached nor missing counts as Loading even when nothing is queued, for
    // example after the cache evicted it; image() then queues it again.
    return cache_.contains(path) ? ThumbnailState::Ready : ThumbnailState::Loading;
}

bool ThumbnailLoader::isStopping() const
{
    std::lock_guard lock(mutex_);
    return stopping_;
}

int ThumbnailLoader::pendingCount() const
{
    std::lock_guard lock(mutex_);
    return int(queue_.size() + size_t(inFlight_.size()));
}

int ThumbnailLoader::fetchCount() const
{
    std::lock_guard lock(mutex_);
    return fetches_;
}

void ThumbnailLoader::work()
{
    // Made on first use, on this thread, and closed on it.
    std::unique_ptr<ThumbnailFetcher> fetcher;
    for (;;) {
        QString path;
        PhotoRecordPtr first;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_)
                break;
            Job job = std::move(queue_.front());
            queue_.pop_front();
            path = job.path;
            first = job.waiting.front();
            // Entering inFlight_ before the fetch lets enqueue() attach later requests to this
            // fetch instead of queuing a second one.
            inFlight_.insert(path, std::move(job.waiting));
            ++fetches_;
        }
        if (!fetcher && factory_)
            fetcher = factory_();
        const QString file = fetcher ? fetcher->fetch(first) : QString();
        QImage image = file.isEmpty() ? QImage() : RasterPictureReader(file).read();
        // The fallback is skipped once stop() has begun, so threads being joined do not start a
        // second device read.
        if (image.isNull() && fetcher && !isStopping()) {
            // No thumbnail from the device: one made from the picture.
            const QString made = fetcher->makeFromPicture(first);
            if (!made.isEmpty())
                image = RasterPictureReader(made).read();
        }
        // Handed to the owner's thread; dropped with the loader if it is gone.
        QMetaObject::invokeMethod(
            this, [this, path, image = std::move(image)] { deliver(path, image); }, Qt::QueuedConnection);
    }
    fetcher.reset();
}

void ThumbnailLoader::deliver(const QString &path, const QImage &image)
{
    std::vector<PhotoRecordPtr> waiting;
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
            return;
        waiting = inFlight_.take(path);
    }
    if (waiting.empty())
        return;
    // The fetch set the first record's file; the others are the same picture.
    for (const PhotoRecordPtr &p : waiting)
        p->thumbPath = waiting.front()->thumbPath;
    const bool available = !image.isNull();
    if (available)
        cache_.insert(path, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes()));
    else
        missing_.insert(path);
    for (const PhotoRecordPtr &p : waiting)
        emit thumbnailReady(p, available);
    emitIdleIfDone();
}

void ThumbnailLoader::emitIdleIfDone()
{
    {
        std::lock_guard lock(mutex_);
        if (stopping_ || !queue_.empty() || !inFlight_.isEmpty())
            return;
    }
    emit idle();
}
