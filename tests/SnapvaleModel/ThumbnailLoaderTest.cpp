// The thumbnail loader's scheduling: one fetch per picture, the most recent
// request first, cancelled requests dropped, a bounded cache, nothing after
// stop. A fake fetcher writes small pictures and can hold a fetch back.

#include "DeviceEvents.h"
#include "TempDir.h"
#include "ThumbnailLoader.h"

#include <QImage>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace {

// What the fake fetchers share: the order of fetches, and a gate that holds
// the fetch of one chosen picture until it is opened.
struct FetchLog {
    std::mutex mutex;
    std::condition_variable opened;
    QStringList order;
    QString holdName;
    bool gateOpen = true;
    bool holding = false;

    void open()
    {
        std::lock_guard lock(mutex);
        gateOpen = true;
        opened.notify_all();
    }
    bool isHolding()
    {
        std::lock_guard lock(mutex);
        return holding;
    }
};

class FakeFetcher : public ThumbnailFetcher {
public:
    FakeFetcher(FetchLog &log, QString folder, int side) : log_(log), folder_(std::move(folder)), side_(side) {}
    QString fetch(const PhotoRecordPtr &photo) override
    {
        {
            std::unique_lock lock(log_.mutex);
            log_.order << photo->photoName;
            if (photo->photoName == log_.holdName) {
                log_.holding = true;
                log_.opened.wait(lock, [this] { return log_.gateOpen; });
            }
        }
        const QString path = folder_ + "/" + photo->photoName + ".png";
        if (photo->photoName.startsWith("none"))
            return photo->thumbPath = QString(); // the device has no thumbnail
        QImage image(side_, side_, QImage::Format_ARGB32);
        image.fill(Qt::red);
        image.save(path, "PNG");
        return photo->thumbPath = path;
    }

private:
    FetchLog &log_;
    QString folder_;
    int side_;
};

PhotoRecordPtr photo(const QString &name, int key = 0)
{
    auto p = std::make_shared<PhotoRecord>();
    p->photoName = name;
    p->photoZpk = key;
    return p;
}

class Loader : public ::testing::Test {
protected:
    std::unique_ptr<ThumbnailLoader> make(int workers = 1, qint64 cacheBytes = qint64(1) << 20, int side = 10)
    {
        auto loader = std::make_unique<ThumbnailLoader>(
            // Records of one asset key are one picture.
            [](const PhotoRecord &p) { return p.photoZpk ? QString("key%1").arg(p.photoZpk) : p.photoName; },
            [this, side] { return std::make_unique<FakeFetcher>(log, dir.path(), side); }, workers, cacheBytes);
        QObject::connect(loader.get(), &ThumbnailLoader::thumbnailReady,
                         [this](const PhotoRecordPtr &p, bool available) {
                             delivered << p->photoName + (available ? "" : "(none)");
                         });
        QObject::connect(loader.get(), &ThumbnailLoader::idle, [this] { ++idles; });
        return loader;
    }
    // Starts the fetch of a held picture and waits until it is in flight.
    void holdFirst(ThumbnailLoader &loader, const PhotoRecordPtr &held)
    {
        {
            std::lock_guard lock(log.mutex);
            log.holdName = held->photoName;
            log.gateOpen = false;
        }
        loader.request(held);
        ASSERT_TRUE(spinUntil([this] { return log.isHolding(); }));
    }

    TempDir dir;
    FetchLog log;
    QStringList delivered;
    int idles = 0;
};

} // namespace

TEST_F(Loader, MostRecentFirstAndEveryPictureOnce)
{
    auto loader = make(1);
    const auto a = photo("a"), b = photo("b"), c = photo("c"), d = photo("d");
    holdFirst(*loader, a);
    EXPECT_TRUE(loader->image(b).isNull());
    loader->request(c);
    loader->request(d);
    loader->request(b); // asked again: now the most recent
    loader->request(a); // in flight already: not fetched twice
    EXPECT_EQ(loader->pendingCount(), 4);
    log.open();
    ASSERT_TRUE(spinUntil([&] { return loader->pendingCount() == 0 && idles > 0; }));
    EXPECT_EQ(log.order, QStringList({"a", "b", "d", "c"}));
    EXPECT_EQ(loader->fetchCount(), 4);
    EXPECT_EQ(delivered.count("a"), 1);
    // Cached now: answered at once, no further fetch.
    EXPECT_EQ(loader->image(b).size(), QSize(10, 10));
    EXPECT_FALSE(b->thumbPath.isEmpty());
    EXPECT_EQ(loader->fetchCount(), 4);
}

TEST_F(Loader, CancelledRequestsAreNotFetchedAndRecordsOfOnePictureShareOneFetch)
{
    auto loader = make(1);
    const auto held = photo("held"), gone = photo("gone"), kept = photo("kept");
    const auto rollRecord = photo("same-roll", 7), albumRecord = photo("same-album", 7);
    holdFirst(*loader, held);
    loader->request(gone);
    loader->request(rollRecord);
    loader->request(albumRecord);
    loader->request(kept);
    loader->cancel(gone);
    loader->cancel(albumRecord); // the roll record still wants picture 7
    loader->request(albumRecord);
    log.open();
    ASSERT_TRUE(spinUntil([&] { return loader->pendingCount() == 0 && idles > 0; }));
    EXPECT_FALSE(log.order.contains("gone"));
    EXPECT_EQ(log.order.size(), 3); // held, kept, picture 7 once
    EXPECT_FALSE(delivered.contains("gone"));
    EXPECT_TRUE(delivered.contains("same-roll"));
    EXPECT_TRUE(delivered.contains("same-album"));
    EXPECT_EQ(rollRecord->thumbPath, albumRecord->thumbPath);
    EXPECT_FALSE(rollRecord->thumbPath.isEmpty());
}

TEST_F(Loader, TheCacheStaysWithinItsBoundAndAPictureWithoutThumbnailIsSaidSo)
{
    // 20 x 20 ARGB pictures take 1600 bytes each; room for three.
    auto loader = make(2, 5000, 20);
    QList<PhotoRecordPtr> photos;
    for (int i = 0; i < 8; ++i) {
        photos << photo(QString("p%1").arg(i));
        loader->request(photos.last());
    }
    const auto none = photo("none-here");
    loader->request(none);
    ASSERT_TRUE(spinUntil([&] { return loader->pendingCount() == 0 && delivered.size() == 9; }));
    EXPECT_LE(loader->cachedBytes(), 5000);
    EXPECT_GT(loader->cachedBytes(), 0);
    EXPECT_TRUE(delivered.contains("none-here(none)"));
    int cached = 0;
    for (const auto &p : photos)
        cached += loader->image(p).isNull() ? 0 : 1;
    EXPECT_LE(cached, 3);
}

TEST_F(Loader, NothingIsDeliveredAfterStop)
{
    auto loader = make(1);
    const auto held = photo("held"), queued = photo("queued");
    holdFirst(*loader, held);
    loader->request(queued);
    std::thread opener([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        log.open();
    });
    loader->stop(); // waits for the fetch in flight, drops the rest
    opener.join();
    spinUntil([] { return false; }, 100);
    EXPECT_TRUE(delivered.isEmpty());
    EXPECT_EQ(log.order, QStringList({"held"}));
    loader->request(photo("late"));
    EXPECT_EQ(loader->pendingCount(), 0);
}
