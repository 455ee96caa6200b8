#pragma once

#include "DeviceRecord.h"
#include "PhotoRecord.h"
#include "WorkerLane.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <atomic>
#include <memory>

class AFCDirectoryAccess;

// What one fetch of a full-size picture delivered.
struct FetchedPicture {
    PhotoRecordPtr photo;
    QImage image;          // reduced by the decoder, or at full size when `complete`
    QSize fullSize;        // the picture's stored size in pixels
    int turn = 0;          // clockwise degrees the record's orientation asks for (0, 90, 180, 270)
    bool complete = false; // the last delivery of this fetch
    QString error;         // set (with no image) when the picture could not be shown
};
Q_DECLARE_METATYPE(FetchedPicture)

// Fetches full-size pictures of one device for showing, on a worker of its
// own: the UI thread only asks and receives.
//
// Each fetch copies the device's file into a private temporary folder inside
// the device's session folder (never a path made from the device's picture
// name), decodes it with the raster decoders only, and removes the copy. It
// delivers a reduced decode first when the decoder can shrink the picture
// while still covering `fitBox`, then the full-size picture (complete).
//
// Only the last fetch asked for counts: each fetch gets a larger generation,
// a fetch that is no longer the last one is skipped before it touches the
// device and between its steps, and every delivery carries its generation so
// the receiver can drop a late one. Deliveries arrive on the fetcher's
// thread; none arrives after stop() or destruction (which waits for the
// step in flight).
class PictureFetcher : public QObject {
    Q_OBJECT
public:
    // The largest full-size file a fetch copies.
    static qint64 maxFileBytes();

    explicit PictureFetcher(DeviceRecordPtr record, QObject *parent = nullptr);
    ~PictureFetcher() override;
    PictureFetcher(const PictureFetcher &) = delete;
    PictureFetcher &operator=(const PictureFetcher &) = delete;

    // Starts fetching `photo`; answers the fetch's generation.
    quint64 fetch(const PhotoRecordPtr &photo, const QSize &fitBox);
    // The generation of the last fetch asked for.
    quint64 generation() const { return generation_.load(); }
    // Ends all work for good; nothing more is delivered.
    void stop();
    // Device copies started since the fetcher was made (tests).
    int copyCount() const { return copies_.load(); }

    // The device path of the file shown for `photo` relative to the media
    // root: the edited version under "PhotoData/Metadata/" when
    // `editedExists` says it is there, else the original. Empty when the
    // record's folder or name could leave the media area.
    static QString remotePathOf(const PhotoRecord &photo, bool edited);

signals:
    void fetched(quint64 generation, const FetchedPicture &picture);

private:
    void run(quint64 generation, const PhotoRecordPtr &photo, const QSize &fitBox, const WorkerLane::OwnerLink &back);
    bool current(quint64 generation) const { return !stopped_.load() && generation_.load() == generation; }
    void deliver(quint64 generation, FetchedPicture picture, const WorkerLane::OwnerLink &back);

    DeviceRecordPtr record_;
    std::atomic<quint64> generation_{0};
    std::atomic<bool> stopped_{false};
    std::atomic<int> copies_{0};
    std::unique_ptr<AFCDirectoryAccess> media_; // opened and used on the worker only
    WorkerLane worker_; // one step after another
};
