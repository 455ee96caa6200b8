/*
 * Runs one export on a worker. run() registers the job in a process-wide list that the quit path
 * can cancel, opens the device's media area and walks the request's groups, handing each picture
 * to exportOne with its group's folder. exportOne checks for a departure or a cancel, refuses an
 * unusable name, copies a Camera Roll picture's edited companion when one exists, and then copies
 * the picture itself through exportFile. exportFile streams the device file in large reads into a
 * TemporaryExportFile, checks the cancel and departure flags between reads, and commits only a
 * complete copy. Each picture ends in one result-writer call and bumps the matching counter.
 */
#include "ExportJob.h"

#include "AFCDirectoryAccess.h"
#include "AMDevice.h"
#include "LogManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

const QString kExportFolder = QStringLiteral("Snapvale export");
const QString kCameraFolder = QStringLiteral("DCIM/100APPLE");
// Put before a camera-folder picture's device path to find its edited companion (see exportOne).
const QString kCompanionRoot = QStringLiteral("PhotoData/Metadata/");

} // namespace

ExportJob::Ptr ExportJob::make(ExportRequest request, const QString &folder, DeviceRecordPtr record)
{
    return Ptr(new ExportJob(std::move(request), folder, std::move(record)));
}

ExportJob::ExportJob(ExportRequest request, const QString &folder, DeviceRecordPtr record)
    : TransferJob(std::move(record)), request_(std::move(request)), folder_(folder)
{
}

namespace {

// The exports running now, so that the program's quit path can stop them
// and let each remove its unfinished file before the process ends.
struct RunningExports {
    std::mutex mutex;
    std::condition_variable ended;
    QList<ExportJob *> operations;
};

RunningExports &runningExports()
{
    static auto *running = new RunningExports; // never destroyed: workers may end during exit
    return *running;
}

// When a picture was taken: the creation date the library keeps, else its
// modification date (seconds since 2001-01-01 UTC); invalid when neither.
QDateTime captureTime(const PhotoRecord &photo)
{
    // A creation date at or before the epoch counts as missing, so the modification seconds are
    // tried next; when photoDateData is zero or negative, an invalid QDateTime is returned.
    if (photo.photoDate.isValid() && photo.photoDate.toSecsSinceEpoch() > 0)
        return photo.photoDate;
    if (photo.photoDateData > 0)
        return QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC).addSecs(photo.photoDateData);
    return {};
}

} // namespace

// Sets the cancel flag of every registered job while holding the list's mutex, then waits on
// `ended`, which each job's Unregister notifies. The wait releases the mutex so the jobs can
// remove themselves. Returns false when some job is still listed after waitMs.
bool ExportJob::cancelRunningExports(int waitMs)
{
    RunningExports &running = runningExports();
    std::unique_lock lock(running.mutex);
    for (ExportJob *op : std::as_const(running.operations))
        op->cancelled_.store(true);
    return running.ended.wait_for(lock, std::chrono::milliseconds(waitMs),
                                  [&] { return running.operations.isEmpty(); });
}

// Sticky: once deviceGone_ is true it stays true, and later calls skip the query. Until then the
// device counts as gone when the departure flag is set, when there is no record or handle, or when
// its ProductVersion value cannot be read.
bool ExportJob::deviceGone()
{
    if (deviceLeft_.load())
        deviceGone_ = true;
    if (!deviceGone_ && (!record_ || !record_->deviceHandle() ||
                         !record_->deviceHandle()->deviceValueForKey(QStringLiteral("ProductVersion")).isValid()))
        deviceGone_ = true;
    return deviceGone_;
}

// `folderMade` caches success for the group, so mkpath is skipped once it has worked; a failed
// attempt is tried again for the group's next picture.
bool ExportJob::makeFolder(const QString &folder, bool *folderMade)
{
    if (*folderMade)
        return true;
    *folderMade = QDir().mkpath(folder) && QFileInfo(folder).isDir();
    return *folderMade;
}

ExportJob::FileOutcome ExportJob::exportFile(AFCDirectoryAccess &media, const QString &source,
                                                                  const QString &folder, const QString &name,
                                                                  const QDateTime &captured, bool withProgress)
{
    FileOutcome outcome;
    // Fills the shared outcome and returns it, so each early exit is a single return.
    const auto failed = [&](FileOutcome::Kind kind, const QString &why) {
        outcome.kind = kind;
        outcome.why = why;
        return outcome;
    };
    std::unique_ptr<AFCFileReference> in = media.openForRead(source);
    if (!in)
        return failed(deviceGone() ? FileOutcome::DeviceLeft : FileOutcome::Failed, media.lasterror());
    // Every return from here until commit() leaves no file behind in `folder`.
    TemporaryExportFile out(folder, name, exportOutput_);
    if (!out.isOpen())
        return failed(FileOutcome::Failed, out.error());

    // The progress of the bar, as the device's file copies give it: a
    // begin, one step per 10,240 bytes, an end.
    if (withProgress)
        bytesCopied(0);
    // Large device reads (each is a round trip on the cable); the cancel
    // flag and the departure are looked at between them, so a cancel or a
    // quit never waits for the rest of a long video.
    std::vector<char> buffer(AFCDirectoryAccess::kProgressRequest);
    for (;;) {
        if (cancelled_.load())
            return failed(FileOutcome::Cancelled, QString());
        if (deviceLeft_.load())
            return failed(FileOutcome::DeviceLeft, deviceLeftReason());
        // Here a negative count is a read error and zero ends the file.
        const qint64 n = in->readN(std::uint32_t(buffer.size()), buffer.data());
        if (n < 0)
            return failed(deviceGone() ? FileOutcome::DeviceLeft : FileOutcome::Failed,
                          deviceGone() ? deviceLeftReason() : in->lasterror());
        if (n == 0)
            break;
        if (!out.write(buffer.data(), n))
            return failed(FileOutcome::Failed, QStringLiteral("the file could not be written: %1").arg(out.error()));
        if (!withProgress)
            continue;
        // Each read is split into kCopyStep-sized progress steps, the last one shorter: a read of
        // two and a half steps reports a full step, a full step, then half a step.
        for (qint64 done = 0; done < n; done += AFCDirectoryAccess::kCopyStep)
            bytesCopied(std::min<qint64>(AFCDirectoryAccess::kCopyStep, n - done));
    }
    in->closeFile();
    if (withProgress)
        bytesCopied(0);
    // commit() gives the final path, which may be a free alternative of `name`; an empty path
    // means the move into place failed.
    outcome.savedPath = out.commit(captured);
    if (outcome.savedPath.isEmpty())
        return failed(FileOutcome::Failed, out.error());
    return outcome;
}

void ExportJob::exportOne(AFCDirectoryAccess &media, const PhotoRecordPtr &record, const QString &folder,
                                     int total, bool *folderMade)
{
    // `shown` is the device's own name, used in the results; `name` below is the form written to
    // disk.
    const QString shown = record->photoName;
    // Once the device has gone, nothing more is asked of it.
    if (deviceGone_ || deviceLeft_.load()) {
        ++failedCount_;
        resultWriter_.failed(shown, deviceLeftReason());
        return;
    }
    if (cancelled_.load()) {
        ++ignoreCount_;
        resultWriter_.cancelled(shown);
        return;
    }
    // The index counts only pictures that are attempted, while `total` counts all of them, so
    // after skips the index can end below total.
    ++itemIndex_;
    beginCopyFileToDevice(itemIndex_, total, shown);

    const QString name = ExportRequest::safeComponent(record->photoName);
    // A null answer means safeComponent refused the name (empty, "." or "..").
    if (name.isNull()) {
        LogManager::singleton().writeWarnLog(
            QStringLiteral("export: a picture in \"%1\" has no usable file name; skipped").arg(record->photoPath));
        ++failedCount_;
        resultWriter_.failed(shown, QStringLiteral("the device gives the picture no usable file name"));
        return;
    }
    // The export root in cleaned form, so that isInside judges every path against one spelling of
    // the folder.
    const QString exportRoot = QDir::cleanPath(folder_);
    // The folder, made when first needed, which must stay inside the export
    // folder (no link on the way may lead out).
    auto usableFolder = [&](QString *why) {
        if (!makeFolder(folder, folderMade)) {
            *why = QStringLiteral("the folder %1 cannot be made").arg(folder);
            return false;
        }
        if (!ExportRequest::isInside(exportRoot, folder + '/' + name)) {
            *why = QStringLiteral("the name would leave the export folder");
            return false;
        }
        return true;
    };
    const QDateTime captured = captureTime(*record);

    // Camera Roll pictures may have an edited version beside them.
    const QString source = record->photoPath + '/' + record->photoName;
    // Only pictures that lie directly in the camera folder are checked for an edited companion,
    // which sits at kCompanionRoot plus the picture's own path.
    if (record->photoPath == kCameraFolder) {
        const QString companion = kCompanionRoot + source;
        if (media.fileExistsAtPath(companion)) {
            QString why;
            // A companion that fails is only logged. The picture's result depends on the original
            // alone, which is copied next under the same name.
            if (!usableFolder(&why)) {
                LogManager::singleton().writeWarnLog(QStringLiteral("export: %1: %2").arg(companion, why));
            } else {
                const FileOutcome edited = exportFile(media, companion, folder, name, captured, false);
                if (edited.kind != FileOutcome::Done)
                    LogManager::singleton().writeWarnLog(
                        QStringLiteral("export: the edited version %1 was not copied: %2").arg(companion, edited.why));
            }
        }
    }

    // A missing original counts as a failure when the device is gone; otherwise it is counted as
    // cancelled rather than failed.
    if (!media.fileExistsAtPath(source)) {
        if (deviceGone()) {
            ++failedCount_;
            resultWriter_.failed(shown, deviceLeftReason());
        } else {
            ++ignoreCount_;
            resultWriter_.cancelled(shown);
        }
        return;
    }
    QString why;
    if (!usableFolder(&why)) {
        LogManager::singleton().writeWarnLog(QStringLiteral("export: %1: %2").arg(source, why));
        ++failedCount_;
        resultWriter_.failed(shown, why);
        return;
    }
    // Whatever stops the copy, no partial file is left behind.
    const FileOutcome copied = exportFile(media, source, folder, name, captured, true);
    // Only Failed falls out of the switch, to log and count the failure; each other kind returns
    // inside it.
    switch (copied.kind) {
    case FileOutcome::Done:
        ++successCount_;
        resultWriter_.transferred(shown, copied.savedPath);
        return;
    case FileOutcome::Cancelled:
        ++ignoreCount_;
        resultWriter_.cancelled(shown);
        return;
    case FileOutcome::DeviceLeft:
        // Setting deviceGone_ makes the check at the top fail each remaining picture at once,
        // without any more reads.
        deviceGone_ = true;
        ++failedCount_;
        resultWriter_.failed(shown, deviceLeftReason());
        return;
    case FileOutcome::Failed:
        break;
    }
    LogManager::singleton().writeWarnLog(QStringLiteral("export: %1 was not copied: %2").arg(source, copied.why));
    ++failedCount_;
    resultWriter_.failed(shown, copied.why);
}

void ExportJob::run()
{
    logInfo(QStringLiteral("export begins"));
    // Known to the quit path while it runs (cancelRunningExports()).
    RunningExports &running = runningExports();
    {
        std::lock_guard lock(running.mutex);
        // Registered before any device work, so a quit during setup still reaches this job's
        // cancel flag.
        running.operations.append(this);
    }
    // On any exit from run(), removes the job from the list and wakes cancelRunningExports.
    struct Unregister {
        RunningExports &running;
        ExportJob *op;
        ~Unregister()
        {
            {
                std::lock_guard lock(running.mutex);
                running.operations.removeAll(op);
            }
            running.ended.notify_all();
        }
    } unregister{running, this};
    // The application's quit path stops the export and waits (briefly) for
    // it to remove its unfinished file. Called on the quitting thread.
    QMetaObject::Connection quitting;
    // DirectConnection runs the cancel on the quitting thread itself, which then waits up to
    // kQuitWaitMs for this worker to stop; Disconnect removes the connection when run() ends.
    if (QCoreApplication *app = QCoreApplication::instance())
        quitting = QObject::connect(app, &QCoreApplication::aboutToQuit, app,
                                    [] { cancelRunningExports(kQuitWaitMs); }, Qt::DirectConnection);
    struct Disconnect {
        QMetaObject::Connection &connection;
        ~Disconnect() { QObject::disconnect(connection); }
    } disconnect{quitting};

    const ExportRequest &request = request_;
    // From here on, folder_ names the export folder itself, and folder() returns it.
    folder_ = QDir::cleanPath(folder_ + '/' + kExportFolder);
    resultWriter_.exportingTo(folder_);
    const PhotoArray all = request.allPhotos();
    for (const PhotoRecordPtr &p : all)
        plannedBytes_ += qMax(0, p->photoSize);
    logInfo(QStringLiteral("Prepare export photo counts: %1").arg(all.size()));

    std::unique_ptr<AFCDirectoryAccess> media =
        record_ && record_->deviceHandle() ? AFCMediaDirectory::open(record_->deviceHandle()) : nullptr;
    if (!media) {
        LogManager::singleton().writeErrorLog(QStringLiteral("export: the device's media area cannot be opened"));
        deviceGone_ = true; // nothing can be copied: every picture fails at once
    }

    const int total = int(all.size());
    for (const ExportRequest::Group &group : request.groups()) {
        // A flat export's single group has an empty folder and writes straight into the export
        // folder.
        const QString folder = group.folder.isEmpty() ? folder_ : folder_ + '/' + group.folder;
        // Reset for each group, so that each group's folder is made on its first picture.
        bool folderMade = false;
        for (const PhotoRecordPtr &record : group.photos) {
            if (media) {
                exportOne(*media, record, folder, total, &folderMade);
            } else {
                ++failedCount_;
                resultWriter_.failed(record->photoName, deviceLeftReason());
            }
        }
    }

    // finished carries the completion text whatever the counts; failures are told by the
    // per-picture results.
    emit events_.finished(QStringLiteral("MSG_COM_Transfer_Completed"));
    if (media)
        media->close();
    logInfo(QStringLiteral("export ends: %1 copied").arg(successCount_));
}

