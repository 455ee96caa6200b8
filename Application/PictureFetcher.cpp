#include "PictureFetcher.h"

#include <optional>

#include "AFCDirectoryAccess.h"
#include "DeviceFileLimits.h"
#include "WorkingCopy.h"
#include "LegacyThumbnail.h"
#include "LogManager.h"
#include "RasterPictureReader.h"

#include <QDir>
#include <QTemporaryDir>

#include <optional>

namespace {

// The largest reduction (1/2, 1/4, 1/8) the JPEG decoder can make that still
// covers `box` (already turned like the stored picture); 1 when none does.
int reductionFor(const QSize &stored, const QSize &box)
{
    if (!box.isValid() || box.isEmpty())
        return 1;
    for (int k : {8, 4, 2}) {
        if (stored.width() / k >= box.width() && stored.height() / k >= box.height())
            return k;
    }
    return 1;
}

} // namespace

qint64 PictureFetcher::maxFileBytes() { return DeviceFileLimits::kMaxPictureFileBytes; }

PictureFetcher::PictureFetcher(DeviceRecordPtr record, QObject *parent) : QObject(parent), record_(std::move(record))
{
    qRegisterMetaType<FetchedPicture>();
    // The connection is opened at once, while the caller still builds its
    // window, so the first fetch does not wait for it.
    if (record_ && record_->deviceHandle())
        worker_.run([this] {
            if (!stopped_.load() && !media_)
                media_ = AFCMediaDirectory::open(record_->deviceHandle());
        });
}

PictureFetcher::~PictureFetcher()
{
    stop();
    // The steps use this fetcher's members: the one in flight is waited for.
    worker_.waitForIdle();
    // The connection was used on the worker only; nothing runs there now.
    if (media_)
        media_->close();
}

void PictureFetcher::stop()
{
    stopped_.store(true);
    worker_.cancelPending();
}

QString PictureFetcher::remotePathOf(const PhotoRecord &photo, bool edited)
{
    if (!LegacyThumbnail::isMediaFolder(photo.photoPath) || !LegacyThumbnail::isPlainFileName(photo.photoName))
        return {};
    const QString original = photo.photoPath + QLatin1Char('/') + photo.photoName;
    return edited ? QStringLiteral("PhotoData/Metadata/") + original : original;
}

quint64 PictureFetcher::fetch(const PhotoRecordPtr &photo, const QSize &fitBox)
{
    const quint64 generation = ++generation_;
    if (stopped_.load())
        return generation;
    // Deliveries go to this object's thread, none after stop() (the guard,
    // asked there too) or destruction.
    worker_.runLinked(
        this,
        [this, generation, photo, fitBox](const WorkerLane::OwnerLink &back) { run(generation, photo, fitBox, back); },
        [this] { return !stopped_.load(); });
    return generation;
}

void PictureFetcher::deliver(quint64 generation, FetchedPicture picture, const WorkerLane::OwnerLink &back)
{
    if (!current(generation))
        return;
    back.post([this, generation, picture = std::move(picture)] { emit fetched(generation, picture); });
}

void PictureFetcher::run(quint64 generation, const PhotoRecordPtr &photo, const QSize &fitBox,
                         const WorkerLane::OwnerLink &back)
{
    if (!current(generation) || !photo)
        return;
    FetchedPicture out;
    out.photo = photo;
    out.complete = true;
    // The private copy's folder: gone before the last delivery, so whoever
    // receives it finds nothing left of the copy.
    std::optional<QTemporaryDir> scratch;
    auto fail = [&](const QString &why) {
        scratch.reset();
        LogManager::singleton().writeWarnLog(
            QStringLiteral("Preview: %1 not shown: %2").arg(photo->photoName.left(200), why));
        out.error = why;
        deliver(generation, out, back);
    };
    if (photo->photoKind == 1)
        return fail(QStringLiteral("videos are not previewed"));
    if (remotePathOf(*photo, false).isEmpty())
        return fail(QStringLiteral("the device gave the picture an unusable name"));
    if (!record_ || !record_->deviceHandle())
        return fail(QStringLiteral("the device is not connected"));
    if (!media_ || !media_->isOpen())
        media_ = AFCMediaDirectory::open(record_->deviceHandle());
    if (!media_)
        return fail(QStringLiteral("the device's media area could not be opened"));

    // The edited version, when the device keeps one, is what the user sees.
    QString remote = remotePathOf(*photo, true);
    if (!media_->fileExistsAtPath(remote))
        remote = remotePathOf(*photo, false);
    if (!current(generation))
        return;

    // A private folder in the device's own session folder, removed with the
    // copy; the copy's name is ours, not the device's.
    const QString folder = WorkingCopy::folder(record_);
    QDir().mkpath(folder);
    scratch.emplace(folder + QStringLiteral("/preview-XXXXXX"));
    if (!scratch->isValid())
        return fail(QStringLiteral("no temporary folder could be made"));
    const QString local = scratch->filePath(QStringLiteral("picture"));
    ++copies_;
    if (!media_->copyRemoteFile1ToLocalFile(remote, local, maxFileBytes())) {
        if (!media_->fileExistsAtPath(remote)) // also true once the device has left
            media_.reset();
        return fail(QStringLiteral("the picture could not be copied from the device"));
    }
    if (!current(generation))
        return;

    out.turn = LegacyThumbnail::orientationDegreesOf(*photo);
    {
        RasterPictureReader probe(local);
        out.fullSize = probe.size();
        if (!probe.isAccepted() || !out.fullSize.isValid())
            return fail(QStringLiteral("the file is not a picture this program reads"));
    }
    const QSize box = out.turn % 180 ? fitBox.transposed() : fitBox;
    if (const int k = reductionFor(out.fullSize, box); k > 1) {
        RasterPictureReader reader(local);
        if (reader.format() == "jpeg") {
            reader.setScaledSize(
                QSize((out.fullSize.width() + k - 1) / k, (out.fullSize.height() + k - 1) / k));
            FetchedPicture first = out;
            first.image = reader.read();
            first.complete = false;
            if (!first.image.isNull())
                deliver(generation, std::move(first), back);
        }
    }
    if (!current(generation))
        return;
    {
        RasterPictureReader reader(local);
        out.image = reader.read();
    }
    if (out.image.isNull())
        return fail(QStringLiteral("the picture could not be decoded"));
    scratch.reset();
    deliver(generation, std::move(out), back);
}
