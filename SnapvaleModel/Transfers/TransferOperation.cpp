/*
 * Runs the device operations a window starts: exporting pictures to a local folder, importing
 * files or a folder as pictures, and deleting, adding to or renaming albums. Each runs on a shared
 * queue with one worker per device at a time. A factory method sets the kind (flag_ for transfers,
 * refreshDelAdd_ for edits) and the inputs, and start() queues runOnWorker(), which dispatches on
 * that kind, catches throws and announces the end. Exports copy every picture through a temporary
 * file and record a result per picture. Imports and edits build a sync description from a working
 * copy of the device's library, check it against the library as read before, deliver it through
 * syncSession_ and read the device again to decide the outcome; threadBreak_ (cancel) and
 * isProgress_ (departure) are polled between steps.
 */
#include "TransferOperation.h"

#include "AFCDirectoryAccess.h"
#include "Localization.h"
#include "DeviceTime.h"
#include "PictureFiles.h"
#include "UuidText.h"
#include "WorkingCopy.h"
#include "AMDevice.h"
#include "DescriptionEdit.h"
#include "DeviceWorkerGate.h"
#include "ExportRequest.h"
#include "PhotoLibrary.h"
#include "LogManager.h"
#include "OperationQueue.h"
#include "PropertyList.h"
#include "RasterPictureReader.h"
#include "RegularFile.h"
#include "ReleaseFamily.h"
#include "TemporaryExportFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <vector>


namespace {

// The message id sent with failed when the procedure throws or never gets the device's gate.
const QString kUnknownError = QStringLiteral("MSG_SystemError_Unknown_Error");
const QString kExportFolder = QStringLiteral("Snapvale export");
const QString kCameraFolder = QStringLiteral("DCIM/100APPLE");
// Put before a Camera Roll picture's path, gives the place on the device where its edited version
// is looked for.
const QString kCompanionRoot = QStringLiteral("PhotoData/Metadata/");
const QString kDeviceLeft = QStringLiteral("the device has left");

// The key of a device for the one-worker-per-device rule.
QString deviceKey(const DeviceRecordPtr &deviceRecord)
{
    if (!deviceRecord)
        return QString();
    const QString key = deviceRecord->uniqueKey();
    if (!key.isEmpty())
        return key;
    return deviceRecord->deviceHandle() ? deviceRecord->deviceHandle()->udid() : QString();
}

} // namespace

OperationQueue &TransferOperation::processingQueue()
{
    // Built on first use through a thread-safe static initializer and shared by every operation;
    // at most 4 operations run at once.
    static OperationQueue *queue = [] {
        // Never destroyed: a worker may still be ending while the process exits.
        auto *q = new OperationQueue;
        q->setMaxConcurrentOperationCount(4);
        return q;
    }();
    return *queue;
}

TransferOperation::TransferOperation(DeviceRecordPtr deviceRecord) : _deviceRecord(std::move(deviceRecord))
{
    // The operation's own result record: a worker still winding down
    // writes only into its own operation's record.
    _transferResult = result_->writer();
}

TransferOperation::~TransferOperation() = default;

void TransferOperation::makeSyncSession()
{
    // This operation becomes the session's listener, so the listener calls defined below are made
    // on it.
    syncSession_ = std::make_unique<SyncSession>(_deviceRecord, nullptr);
    syncSession_->setListener(this);
}

TransferOperation::Ptr TransferOperation::initWithPath(const QString &folderPath,
                                                             const QList<DisplayPhoto> &array, DeviceRecordPtr deviceRecord)
{
    // Each factory sets the string that dispatchTransfer() or dispatchEdit() later compares; it
    // must match those comparisons exactly.
    Ptr op(new TransferOperation(std::move(deviceRecord)));
    op->flag_ = QStringLiteral("albumImport");
    op->_folderPath = folderPath;
    op->alArray = array;
    op->makeSyncSession();
    return op;
}

TransferOperation::Ptr TransferOperation::initWithZpk(PhotoRecordPtr importPd,
                                                            const QList<DisplayPhoto> &filesArray, DeviceRecordPtr deviceRecord)
{
    Ptr op(new TransferOperation(std::move(deviceRecord)));
    op->flag_ = QStringLiteral("libraryImport");
    op->_importPd = std::move(importPd);
    op->_filesArray = filesArray;
    op->makeSyncSession();
    return op;
}

TransferOperation::Ptr TransferOperation::initWithExport(const ExportRequest &request, const QString &path,
                                                        DeviceRecordPtr deviceRecord)
{
    Ptr op(new TransferOperation(std::move(deviceRecord)));
    op->flag_ = QStringLiteral("libraryExport");
    op->exportRequest_ = request;
    op->_folderName = path;
    // No sync session is made for an export; setThreadBreak() and closeSyncIfRequested() test
    // syncSession_ for null.
    return op;
}

TransferOperation::Ptr TransferOperation::initWithDelete(const QVariantMap &dic, bool isDelete, DeviceRecordPtr deviceRecord)
{
    Ptr op(new TransferOperation(std::move(deviceRecord)));
    op->refreshDelAdd_ = QStringLiteral("Delete");
    op->_dic = dic;
    op->_isDelete = isDelete;
    op->makeSyncSession();
    return op;
}

TransferOperation::Ptr TransferOperation::initWithRename(const QString &rename, const QVariant &albumUUID,
                                                               const QString &oriName, DeviceRecordPtr deviceRecord)
{
    Ptr op(new TransferOperation(std::move(deviceRecord)));
    op->refreshDelAdd_ = QStringLiteral("Rename");
    op->_rename = rename;
    op->_albumUUID = albumUUID;
    op->_oriName = oriName;
    op->makeSyncSession();
    return op;
}

TransferOperation::Ptr TransferOperation::initWithAddToAlbum(const QStringList &albumUuidArray,
                                                                   const QStringList &photoUuidArray, DeviceRecordPtr deviceRecord)
{
    Ptr op(new TransferOperation(std::move(deviceRecord)));
    op->refreshDelAdd_ = QStringLiteral("AddToAlbum");
    op->_albumUuidArray = albumUuidArray;
    op->_photoUuidArray = photoUuidArray;
    op->makeSyncSession();
    return op;
}

TransferOperation::Ptr TransferOperation::initWithNewAlbum(const QString &newAlbum, DeviceRecordPtr deviceRecord)
{
    Ptr op(new TransferOperation(std::move(deviceRecord)));
    op->_newAlbum = newAlbum;
    return op;
}

// ---- Start, cancel, end ----------------------------------------------------


void TransferOperation::logInfo(const QString &line) const { LogManager::singleton().writeInfoLog(line); }

void TransferOperation::startTransProgress()
{
    // The localized loading status is emitted on the caller's thread, before the work is queued;
    // startDeleteProcedure() does the same for edits.
    emit events_.statusChanged(Localization::text("MSG_COM_Loading"));
    start(true);
}

void TransferOperation::startDeleteProcedure()
{
    emit events_.statusChanged(Localization::text("MSG_COM_Loading"));
    start(false);
}

void TransferOperation::start(bool transfer)
{
    // Only the first start gets false from exchange; every repeat is logged and ignored.
    if (started_.exchange(true)) {
        LogManager::singleton().writeWarnLog(QStringLiteral("an operation was started twice; the second start is ignored"));
        return;
    }
    running_.store(true);
    // The task owns the operation until the procedure has ended.
    Ptr self = shared_from_this();
    // The lambda holds its own copy of self, so the task keeps the operation alive until
    // runOnWorker() returns, even if every window drops it.
    processingQueue().addOperation([self, transfer] { self->runOnWorker(transfer); });
}

void TransferOperation::runOnWorker(bool transfer)
{
    const QString key = deviceKey(_deviceRecord);
    // Waits at most previousWorkerMs for the previous worker with the same device key; an empty
    // lease means the wait ran out.
    auto lease = DeviceWorkerGate::acquire(key, limits_.previousWorkerMs);
    bool failed = false;
    if (!lease) {
        LogManager::singleton().writeErrorLog(
            QStringLiteral("the previous operation on the device did not end within %1 ms; this one does not run")
                .arg(limits_.previousWorkerMs));
        failed = true;
    } else {
        try {
            if (transfer)
                dispatchTransfer();
            else
                dispatchEdit();
        } catch (const std::exception &e) {
            LogManager::singleton().writeErrorLog(QStringLiteral("operation failed: %1").arg(QString::fromLocal8Bit(e.what())));
            failed = true;
        } catch (...) {
            LogManager::singleton().writeErrorLog(QStringLiteral("operation failed with an unknown error"));
            failed = true;
        }
        // Runs after a throw too, so an end of the sync asked for by a cancel still happens on
        // this worker's thread.
        closeSyncIfRequested();
    }
    // A procedure that returns normally has already announced its own finish; only a throw or a
    // missed gate is announced here, as failed and then finished.
    if (failed) {
        // Whatever went wrong, the windows hear of the end and close.
        emit events_.failed(kUnknownError);
        emit events_.finished(QString());
    }
    // The gate goes before running_ is cleared and workerEnded is emitted, so the next worker for
    // the device can proceed once the end is heard.
    lease.reset();
    running_.store(false);
    emit events_.workerEnded();
}

void TransferOperation::dispatchTransfer()
{
    // An operation whose flag_ matches none of the three strings runs nothing here.
    if (flag_ == QLatin1String("libraryExport"))
        exportImageToMac();
    else if (flag_ == QLatin1String("libraryImport"))
        importPhoto();
    else if (flag_ == QLatin1String("albumImport"))
        importAlbum();
}

void TransferOperation::dispatchEdit()
{
    if (refreshDelAdd_ == QLatin1String("Delete"))
        deletePhotoOrAlbum();
    else if (refreshDelAdd_ == QLatin1String("AddToAlbum"))
        addToAlbum();
    else if (refreshDelAdd_ == QLatin1String("Rename"))
        renameAlbum();
}

void TransferOperation::setThreadBreak(bool value)
{
    // The flag is stored first, then passed to the session so its waits wake; an export has no
    // session and keeps only the flag.
    threadBreak_.store(value);
    if (syncSession_)
        syncSession_->setThreadBreak(value);
}

void TransferOperation::endSync()
{
    // Only the flag: the session's waits wake on its cancel flag, and the
    // worker closes the session at its next step. Closing it here, on the
    // window's thread, would pull the connection from under the worker.
    if (threadBreak_.load())
        endSyncRequested_.store(true);
}

void TransferOperation::closeSyncIfRequested()
{
    // Both flags must hold: an end request is acted on only while the cancel is still set, and
    // only here on the worker, which owns the connection.
    if (syncSession_ && endSyncRequested_.load() && threadBreak_.load())
        syncSession_->stopAirSync();
}

// ---- Listener calls and progress -----------------------------------------------

void TransferOperation::beginCopyFileToDevice(int index, int total, const QString &fileName)
{
    // Kept for fileCopyProgress(), whose last tenth follows _currItemIndex of _totalItemCount.
    _currItemIndex = index;
    _totalItemCount = total;
    emit events_.itemStarted(index, total, fileName);
}

void TransferOperation::completedCopyThumbInfo(const QString &devicePath)
{
    // The last path component is taken as the picture's UUID, so "a/b/C1" gives "C1";
    // checkImportedPhoto() later rebuilds both lists from what the device applied.
    const QString uuid = devicePath.section('/', -1);
    _refreshArray.append(uuid);
    _succeededPhotos.append(uuid);
}

void TransferOperation::fileCopyProgress(qint64 current, qint64 fileSize, qint64 fileCopied)
{
    // current is the size of this step and is added to the running total; fileSize and fileCopied
    // describe only the current file. Example: 95 of 100 planned bytes with item 2 of 5 gives
    // 2/5*10+90 = 94.
    _transCopidByte += current;
    _currentFileSize = fileSize;
    _currentFileCopidSize = fileCopied;
    double progress = 0;
    if (_transTotalSize > 0) {
        progress = double(_transCopidByte) / double(_transTotalSize) * 100.0;
        // The last tenth of the bar follows the file count.
        if (progress > 90 && _totalItemCount != 0)
            progress = double(_currItemIndex) / double(_totalItemCount) * 10.0 + 90.0;
    }
    emit events_.progressChanged(progress);
}

QString TransferOperation::createPhotoUUID(const QString &hex) { return UuidText::fromHex(hex); }

// ---- Export -------------------------------------------------------------------

namespace {

// The exports running now, so that the program's quit path can stop them
// and let each remove its unfinished file before the process ends.
struct RunningExports {
    // Guards operations. ended is signalled each time an export removes itself, and
    // cancelRunningExports() waits on it.
    std::mutex mutex;
    std::condition_variable ended;
    QList<TransferOperation *> operations;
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
    // A date at or before the Unix epoch (toSecsSinceEpoch not positive) counts as missing. In the
    // fallback, photoDateData 86400 gives one day after the 2001 epoch.
    if (photo.photoDate.isValid() && photo.photoDate.toSecsSinceEpoch() > 0)
        return photo.photoDate;
    if (photo.photoDateData > 0)
        return QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC).addSecs(photo.photoDateData);
    return {};
}

} // namespace

bool TransferOperation::cancelRunningExports(int waitMs)
{
    RunningExports &running = runningExports();
    // The mutex stays held while the flags are set, so no export can unregister in between.
    // wait_for releases it while waiting and is true only if the list empties within waitMs.
    std::unique_lock lock(running.mutex);
    for (TransferOperation *op : std::as_const(running.operations))
        op->threadBreak_.store(true);
    return running.ended.wait_for(lock, std::chrono::milliseconds(waitMs),
                                  [&] { return running.operations.isEmpty(); });
}

bool TransferOperation::deviceGone()
{
    // Once the departure flag is set the device counts as gone, and the answer sticks because
    // nothing here resets deviceGone_.
    if (isProgress_.load())
        deviceGone_ = true;
    // Otherwise a device with no record or handle, or one that no longer answers ProductVersion,
    // is taken as gone.
    if (!deviceGone_ && (!_deviceRecord || !_deviceRecord->deviceHandle() ||
                         !_deviceRecord->deviceHandle()->deviceValueForKey(QStringLiteral("ProductVersion")).isValid()))
        deviceGone_ = true;
    return deviceGone_;
}

bool TransferOperation::makeFolder(const QString &folder, bool *folderMade)
{
    // folderMade belongs to one group, so a successful mkpath runs once per group; a failure
    // leaves it false, and the next picture tries again.
    if (*folderMade)
        return true;
    *folderMade = QDir().mkpath(folder) && QFileInfo(folder).isDir();
    return *folderMade;
}

// Copies one device file into folder/name through a TemporaryExportFile and reports how it ended.
// Any early return destroys the temporary file, so only a committed copy stays.
TransferOperation::FileOutcome TransferOperation::exportFile(AFCDirectoryAccess &media, const QString &source,
                                                                  const QString &folder, const QString &name,
                                                                  const QDateTime &captured, bool withProgress)
{
    FileOutcome outcome;
    // Fills the shared outcome and returns it, so each early exit takes one line.
    const auto failed = [&](FileOutcome::Kind kind, const QString &why) {
        outcome.kind = kind;
        outcome.why = why;
        return outcome;
    };
    std::unique_ptr<AFCFileReference> in = media.openForRead(source);
    // A failed open counts as a departure only when the device also no longer answers.
    if (!in)
        return failed(deviceGone() ? FileOutcome::DeviceLeft : FileOutcome::Failed, media.lasterror());
    // exportOutput_ is the opener handed on; when it is empty the temporary file itself is
    // written.
    TemporaryExportFile out(folder, name, exportOutput_);
    if (!out.isOpen())
        return failed(FileOutcome::Failed, out.error());

    // The progress of the bar, as the device's file copies give it: a
    // begin, one step per 10,240 bytes, an end.
    qint64 fileSize = 0;
    if (withProgress) {
        // The size comes from the device's "st_size"; a missing key gives 0, which affects only
        // the current-file figure and not the overall bar.
        fileSize = media.getFileInfo(source).toMap().value(QStringLiteral("st_size")).toLongLong();
        fileCopyProgress(0, fileSize, 0);
    }
    // Large device reads (each is a round trip on the cable); the cancel
    // flag and the departure are looked at between them, so a cancel or a
    // quit never waits for the rest of a long video.
    std::vector<char> buffer(AFCDirectoryAccess::kProgressRequest);
    qint64 total = 0;
    for (;;) {
        // Both flags are checked before every read, so a cancel or a departure takes effect within
        // one read.
        if (threadBreak_.load())
            return failed(FileOutcome::Cancelled, QString());
        if (isProgress_.load())
            return failed(FileOutcome::DeviceLeft, kDeviceLeft);
        // A negative count is treated as an error and 0 as the end of the file.
        const qint64 n = in->readN(std::uint32_t(buffer.size()), buffer.data());
        if (n < 0)
            return failed(deviceGone() ? FileOutcome::DeviceLeft : FileOutcome::Failed,
                          deviceGone() ? kDeviceLeft : in->lasterror());
        if (n == 0)
            break;
        if (!out.write(buffer.data(), n))
            return failed(FileOutcome::Failed, QStringLiteral("the file could not be written: %1").arg(out.error()));
        if (!withProgress)
            continue;
        // Splits one large read into kCopyStep pieces, so the bar moves as often as the device's
        // own copies would. Example with a 10,240-byte step: a 25,000-byte read reports 10,240,
        // 10,240 and 4,520.
        for (qint64 done = 0; done < n; done += AFCDirectoryAccess::kCopyStep) {
            const qint64 piece = std::min<qint64>(AFCDirectoryAccess::kCopyStep, n - done);
            total += piece;
            fileCopyProgress(piece, fileSize, total);
        }
    }
    // The device file is closed before commit(), which sets the time, closes the temporary file
    // and moves it into place.
    in->closeFile();
    if (withProgress)
        fileCopyProgress(0, fileSize, total);
    // commit() returns the path actually taken, which can be a free alternative of name.
    outcome.savedPath = out.commit(captured);
    if (outcome.savedPath.isEmpty())
        return failed(FileOutcome::Failed, out.error());
    return outcome;
}

// Exports one picture and records exactly one result for it: transferred, cancelled (ignored) or
// failed. A Camera Roll picture's edited version, when present, is copied first without affecting
// the counts.
void TransferOperation::exportOne(AFCDirectoryAccess &media, const PhotoRecordPtr &record, const QString &folder,
                                     int total, bool *folderMade)
{
    const QString shown = record->photoName;
    // Once the device has gone, nothing more is asked of it.
    if (deviceGone_ || isProgress_.load()) {
        ++_failedCount;
        _transferResult.failed(shown, kDeviceLeft);
        return;
    }
    // A cancelled picture counts as ignored, not as failed.
    if (threadBreak_.load()) {
        ++_ignoreCount;
        _transferResult.cancelled(shown);
        return;
    }
    // Only pictures that get this far move the index, so the index can end below total.
    ++_currItemIndex;
    beginCopyFileToDevice(_currItemIndex, total, shown);

    // A null result, not merely an empty one, means the device's name cannot be used as a file
    // name.
    const QString name = ExportRequest::safeComponent(record->photoName);
    if (name.isNull()) {
        LogManager::singleton().writeWarnLog(
            QStringLiteral("export: a picture in \"%1\" has no usable file name; skipped").arg(record->photoPath));
        ++_failedCount;
        _transferResult.failed(shown, QStringLiteral("the device gives the picture no usable file name"));
        return;
    }
    const QString exportRoot = QDir::cleanPath(_folderName);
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
    // Only for pictures exactly in the camera folder. The edited copy is committed first under the
    // wanted name, so the original then takes the first free alternative, for example IMG_0001.JPG
    // for the edit and IMG_0001(1).JPG for the original.
    if (record->photoPath == kCameraFolder) {
        const QString companion = kCompanionRoot + source;
        if (media.fileExistsAtPath(companion)) {
            QString why;
            if (!usableFolder(&why)) {
                LogManager::singleton().writeWarnLog(QStringLiteral("export: %1: %2").arg(companion, why));
            } else {
                // Copied without progress; a failure of the edited copy is only logged and never
                // counted.
                const FileOutcome edited = exportFile(media, companion, folder, name, captured, false);
                if (edited.kind != FileOutcome::Done)
                    LogManager::singleton().writeWarnLog(
                        QStringLiteral("export: the edited version %1 was not copied: %2").arg(companion, edited.why));
            }
        }
    }

    // A missing source fails when the device has gone, and otherwise counts as ignored.
    if (!media.fileExistsAtPath(source)) {
        if (deviceGone()) {
            ++_failedCount;
            _transferResult.failed(shown, kDeviceLeft);
        } else {
            ++_ignoreCount;
            _transferResult.cancelled(shown);
        }
        return;
    }
    QString why;
    if (!usableFolder(&why)) {
        LogManager::singleton().writeWarnLog(QStringLiteral("export: %1: %2").arg(source, why));
        ++_failedCount;
        _transferResult.failed(shown, why);
        return;
    }
    // Whatever stops the copy, no partial file is left behind.
    const FileOutcome copied = exportFile(media, source, folder, name, captured, true);
    switch (copied.kind) {
    case FileOutcome::Done:
        ++_successCount;
        _transferResult.transferred(shown, copied.savedPath);
        return;
    case FileOutcome::Cancelled:
        ++_ignoreCount;
        _transferResult.cancelled(shown);
        return;
    case FileOutcome::DeviceLeft:
        // Marks the device gone, so every later picture fails in the first check without asking
        // the device.
        deviceGone_ = true;
        ++_failedCount;
        _transferResult.failed(shown, kDeviceLeft);
        return;
    // Only a plain failure falls through to be logged with its reason.
    case FileOutcome::Failed:
        break;
    }
    LogManager::singleton().writeWarnLog(QStringLiteral("export: %1 was not copied: %2").arg(source, copied.why));
    ++_failedCount;
    _transferResult.failed(shown, copied.why);
}

// Exports every picture of exportRequest_ into the export folder beneath _folderName, group by
// group, and then announces finished with the completion text whatever the counts; per-picture
// failures live only in the result record.
void TransferOperation::exportImageToMac()
{
    logInfo(QStringLiteral("exportImageToMac enter"));
    // Known to the quit path while it runs (cancelRunningExports()).
    RunningExports &running = runningExports();
    {
        std::lock_guard lock(running.mutex);
        running.operations.append(this);
    }
    struct Unregister {
        RunningExports &running;
        TransferOperation *op;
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
    // Each running export makes its own connection, and the Disconnect guard removes it when this
    // export returns, even after a throw.
    if (QCoreApplication *app = QCoreApplication::instance())
        quitting = QObject::connect(app, &QCoreApplication::aboutToQuit, app,
                                    [] { cancelRunningExports(kQuitWaitMs); }, Qt::DirectConnection);
    struct Disconnect {
        QMetaObject::Connection &connection;
        ~Disconnect() { QObject::disconnect(connection); }
    } disconnect{quitting};

    const ExportRequest &request = exportRequest_;
    // From here on, _folderName includes the export folder; every group folder and the inside
    // check use this cleaned path.
    _folderName = QDir::cleanPath(_folderName + '/' + kExportFolder);
    _transferResult.exportingTo(_folderName);
    const PhotoArray all = request.allPhotos();
    for (const PhotoRecordPtr &p : all)
        _transTotalSize += qMax(0, p->photoSize);
    logInfo(QStringLiteral("Prepare export photo counts: %1").arg(all.size()));

    std::unique_ptr<AFCDirectoryAccess> media =
        _deviceRecord && _deviceRecord->deviceHandle() ? AFCMediaDirectory::open(_deviceRecord->deviceHandle()) : nullptr;
    if (!media) {
        LogManager::singleton().writeErrorLog(QStringLiteral("export: the device's media area cannot be opened"));
        deviceGone_ = true; // nothing can be copied: every picture fails at once
    }

    const int total = int(all.size());
    for (const ExportRequest::Group &group : request.groups()) {
        // A group with an empty folder writes straight into the export folder.
        const QString folder = group.folder.isEmpty() ? _folderName : _folderName + '/' + group.folder;
        bool folderMade = false;
        for (const PhotoRecordPtr &record : group.photos) {
            if (media) {
                exportOne(*media, record, folder, total, &folderMade);
            } else {
                ++_failedCount;
                _transferResult.failed(record->photoName, kDeviceLeft);
            }
        }
    }

    // Announced whatever the counts; the export sets no outcome_ of its own.
    emit events_.finished(Localization::text("MSG_COM_Transfer_Completed"));
    // The media area is closed only after finished is announced.
    if (media)
        media->close();
    logInfo(QStringLiteral("exportImageToMac complete: %1 copied").arg(_successCount));
}

// ---- Imports and edits ------------------------------------------------------------

QString TransferOperation::outcomeName(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Applied:
        return QStringLiteral("applied");
    case Outcome::Failed:
        return QStringLiteral("failed");
    case Outcome::Cancelled:
        return QStringLiteral("cancelled");
    case Outcome::Pending:
        break;
    }
    return QStringLiteral("pending");
}

// The log names the operation by flag_ for transfers and by refreshDelAdd_ for edits; edits pass
// false.
void TransferOperation::finish(bool transfer, Outcome outcome, const QString &reason)
{
    outcome_ = outcome;
    outcomeReason_ = reason;
    if (outcome == Outcome::Failed && !reason.isEmpty())
        LogManager::singleton().writeErrorLog(QStringLiteral("%1 failed: %2").arg(transfer ? flag_ : refreshDelAdd_, reason));
    if (outcome == Outcome::Failed)
        emit events_.failed(reason);
    emit events_.finished(QString());
}

std::optional<SyncDescriptionBuilder::Device> TransferOperation::editDevice(const QString &enterLog)
{
    // The refusal is checked first, so a device that takes no writes is never copied. On either
    // failure the enter line is logged and the operation finishes as failed.
    QString why = writeRefusal();
    std::optional<SyncDescriptionBuilder::Device> device;
    if (why.isEmpty())
        device = builderDevice(&why);
    if (!device) {
        logInfo(enterLog);
        finish(false, Outcome::Failed, why);
    }
    return device;
}

QString TransferOperation::writeRefusal() const
{
    if (!_deviceRecord || !_deviceRecord->deviceHandle())
        return QStringLiteral("there is no device");
    // A device without write support is refused before anything is read from it.
    if (!_deviceRecord->deviceHandle()->acceptsWrites())
        return QStringLiteral("this device's photo library can only be read here: changing it needs a sync "
                              "service this program cannot use on a real device");
    return QString();
}

std::optional<SyncDescriptionBuilder::Device> TransferOperation::builderDevice(QString *why)
{
    QString error;
    // A copy path that arrives together with an error is treated as a failure too.
    const QString copy = WorkingCopy::refresh(_deviceRecord, &error);
    if (copy.isEmpty() || !error.isEmpty()) {
        *why = QStringLiteral("the device's photo library could not be copied: %1").arg(error);
        return std::nullopt;
    }
    SyncDescriptionBuilder::Device d;
    d.productVersion = _deviceRecord->deviceInfo() ? _deviceRecord->deviceInfo()->productVersion() : QString();
    d.sqlPath = copy;
    const QString folder = QFileInfo(copy).absolutePath();
    const std::shared_ptr<AMDevice> handle = _deviceRecord->deviceHandle();
    // Runs later, whenever it is asked: nullopt means the device has no such file, and an empty
    // array means it may have one that could not be read.
    d.currentLibraryUuidPlist = [handle, folder]() -> std::optional<QByteArray> {
        static const QString remote = QStringLiteral("/Photos/Sync/CurrentLibraryUUID.plist");
        auto media = AFCMediaDirectory::open(handle);
        if (!media)
            return QByteArray(); // there may be one, but it cannot be read
        if (!media->fileExistsAtPath(remote))
            return std::nullopt;
        const QString local = folder + QStringLiteral("/CurrentLibraryUUID.plist");
        // A local copy from an earlier call is removed before the new one is made.
        QFile::remove(local);
        const bool copied = media->copyRemoteFile1ToLocalFile(remote, local, PropertyList::kMaxBytes);
        media->close();
        if (!copied)
            return QByteArray();
        // At most kMaxBytes is read, and an unreadable local file gives an empty array.
        return RegularFile::read(local, PropertyList::kMaxBytes).value_or(QByteArray());
    };
    return d;
}

// Builds the description from the library's dictionary, applies change to it and saves it. On any
// refusal the saved description is removed and an empty path is returned with why set.
QString TransferOperation::writeDescription(SyncDescriptionBuilder &builder,
                                               const std::function<bool(QVariantMap &, QString *)> &change,
                                               QString *why)
{
    std::optional<QVariantMap> d = builder.getPlistDictionary();
    if (!d) {
        *why = QStringLiteral("the photo library could not be read: %1").arg(builder.lastError());
        return QString();
    }
    // Without the library UUID the description has no items: the device
    // would drop every synced picture and album.
    if (!SyncDescriptionBuilder::carriesLibrary(*d)) {
        const QString reason = builder.missingLibraryReason();
        *why = QStringLiteral("the sync description would name no library (%1)")
                   .arg(reason.isEmpty() ? QStringLiteral("no library UUID") : reason);
        builder.savePlistToPath(std::nullopt); // removes an earlier description
        return QString();
    }
    // A refusal from change also removes any earlier description, so nothing stale is left to be
    // sent.
    if (change && !change(*d, why)) {
        builder.savePlistToPath(std::nullopt);
        return QString();
    }
    const QString path = builder.savePlistToPath(d);
    // An empty path means the save failed.
    if (path.isEmpty())
        *why = QStringLiteral("the sync description could not be written");
    return path;
}

// Runs the sync conversation in order: start, send the description, wait for the asset manifest,
// answer it, then wait for the end. Any step that returns nothing ends it unconfirmed, and the
// reason stays in syncSession_->lastError().
bool TransferOperation::deliver(const QString &plistPath, const QList<Record> &records, ManifestUse use)
{
    emit events_.statusChanged(Localization::text("MSG_COM_Sync_Message"));
    const std::optional<QVariantMap> ready = syncSession_->startSync();
    if (!ready)
        return false;
    emit events_.statusChanged(Localization::text("MSG_COM_Sync_SendMessage"));
    if (!syncSession_->sendPhotoDataSync(*ready, plistPath))
        return false;
    const std::optional<QVariantMap> manifest = syncSession_->waitAssetManifestDictionary();
    if (!manifest)
        return false;
    if (use == ManifestUse::Upload) {
        syncSession_->addPhotos(records, *manifest);
    } else {
        // An edit uploads nothing: every asset the device asks for gets a file error.
        for (const RequestedAsset &a : SyncSession::requestedAssets(*manifest))
            syncSession_->sendFileErrorWithAssetID(a.assetID, a.assetType.isEmpty() ? QStringLiteral("Photo") : a.assetType);
    }
    // After a departure the wait for the device's end is skipped.
    if (isProgress_.load())
        return false;
    // waitSyncFinished also answers a "SyncFinished" that came in place of the manifest.
    return syncSession_->waitSyncFinished();
}

void TransferOperation::failAllImports(const QList<DisplayPhoto> &pictures, const QString &why, bool cancelled)
{
    for (const DisplayPhoto &p : pictures) {
        if (!p)
            continue;
        const QString name = QFileInfo(p->imagePath).fileName();
        // With cancelled set every picture counts as ignored; otherwise each one fails, with the
        // generic text when why is empty.
        if (cancelled) {
            ++_ignoreCount;
            _transferResult.cancelled(name);
        } else {
            ++_failedCount;
            _transferResult.failed(name, why.isEmpty() ? Localization::text("MSG_COM_Transfer_Failed") : why);
        }
    }
}

// Turns each importable picked file into a record with a fresh UUID. Every skipped file is
// recorded as failed here, so the caller only adds the job-level reason.
QList<TransferOperation::Record> TransferOperation::getImportImageInfo(const QList<DisplayPhoto> &pictures,
                                                                           SyncDescriptionBuilder &builder)
{
    QList<Record> records;
    const std::shared_ptr<UuidAllocator> allocator = builder.allocator();
    const qint32 offset = _deviceRecord && _deviceRecord->deviceInfo() ? _deviceRecord->deviceInfo()->timeZoneOffsetFromUTC() : 0;
    // The device's offset from UTC is taken off the current time before it is converted to seconds
    // since 1904; without device info the offset is 0. Every record of one import gets this same
    // date.
    const qint64 date = qint64(DeviceTime::secondsSince1904(QDateTime::currentDateTime().addSecs(-offset)));
    for (const DisplayPhoto &p : pictures) {
        if (!p)
            continue;
        const QString name = QFileInfo(p->imagePath).fileName();
        // A picked file is untrusted: only a readable raster picture goes on.
        if (!PictureFiles::isImportable(p->imagePath)) {
            LogManager::singleton().writeWarnLog(
                QStringLiteral("import: %1 is not a readable picture; skipped").arg(p->imagePath));
            ++_failedCount;
            _transferResult.failed(name, QStringLiteral("not a readable picture"));
            continue;
        }
        // Without an allocator no UUID can be made, so each picture fails; when none remain,
        // runImport() reports builder.lastError() if it is set.
        if (!allocator) {
            ++_failedCount;
            _transferResult.failed(name, Localization::text("MSG_COM_Transfer_Failed"));
            continue;
        }
        auto r = std::make_shared<SyncItemInfo>();
        // This UUID is what intent.newPictures and the later applied check compare.
        r->setPhotoUUID(allocator->next());
        logInfo(QStringLiteral("bit16 hexstr:%1").arg(r->photoUUID()));
        // photoName holds the full local path; the result entries use its fileName().
        r->setPhotoName(p->imagePath);
        r->setPhotoDate(date);
        records << r;
    }
    return records;
}

std::optional<SyncedLibrary> TransferOperation::readLibrary(const SyncDescriptionBuilder::Device &device, QString *why)
{
    QString error;
    std::optional<SyncedLibrary> library = SyncedLibrary::read(device.sqlPath, device.productVersion, &error);
    if (!library)
        *why = QStringLiteral("the photo library could not be read: %1").arg(error);
    return library;
}

// Reads the saved description back and checks it against the library as it was before and the
// intended change. A refusal is logged and the file is deleted, so it cannot be sent.
QString TransferOperation::conservationProblem(const QString &plistPath, const SyncedLibrary &before,
                                                  const SyncConservationCheck::Intent &intent)
{
    // The file as it will be sent, read back: what is checked is what the
    // device would get.
    const std::optional<QByteArray> bytes = RegularFile::read(plistPath, PropertyList::kMaxBytes);
    const QVariant root = bytes ? PropertyList::fromData(*bytes) : QVariant();
    QString why;
    // Anything that does not parse to a dictionary is refused.
    if (root.typeId() != QMetaType::QVariantMap)
        why = QStringLiteral("the sync description cannot be read back");
    else
        why = SyncConservationCheck::check(before, intent, root.toMap());
    if (!why.isEmpty()) {
        LogManager::singleton().writeErrorLog(QStringLiteral("Sync description refused: %1").arg(why));
        QFile::remove(plistPath);
    }
    return why;
}

std::optional<SyncedLibrary> TransferOperation::readDeviceAgain(QString *why)
{
    QString error;
    // Makes a fresh working copy of the device's library and reads it with the check's own reader.
    const std::optional<SyncDescriptionBuilder::Device> device = builderDevice(&error);
    std::optional<SyncedLibrary> after;
    if (device)
        after = SyncedLibrary::read(device->sqlPath, device->productVersion, &error);
    if (!after)
        *why = QStringLiteral("the device's library could not be read again to see the change: %1").arg(error);
    return after;
}

QSet<QString> TransferOperation::appliedPictures(const QList<Record> &records, const SyncedLibrary &before,
                                                    SyncConservationCheck::Intent intent, QString *why,
                                                    QString *libraryProblem)
{
    // The device said it applied the description; read its library again
    // to see which of the uploaded pictures it really kept (it leaves out a
    // container it finds invalid and still ends without an error), and
    // that everything else is as the import should leave it.
    QSet<QString> applied;
    const QStringList uploaded = syncSession_->uploadedAssets();
    const std::optional<SyncedLibrary> after = readDeviceAgain(why);
    if (!after)
        return applied;
    for (const Record &r : records) {
        const QString uuid = SyncedLibrary::normalUuid(r->photoUUID());
        // An uploaded picture missing from the re-read library sets why; a picture that was never
        // uploaded stays out of applied without a reason here.
        if (uploaded.contains(r->photoUUID()) && after->pictures.contains(uuid))
            applied.insert(r->photoUUID());
        else if (uploaded.contains(r->photoUUID()))
            *why = QStringLiteral("the device did not keep the picture");
    }
    // What should be there with the pictures that arrived.
    const auto arrived = [&](const QString &u) { return applied.contains(u); };
    // intent is a copy, so trimming it to the pictures that arrived leaves the caller's copy
    // whole. Example: 3 new pictures, 2 kept: only those 2 are expected, and the third is reported
    // through why, not as a library difference.
    intent.newPictures.erase(std::remove_if(intent.newPictures.begin(), intent.newPictures.end(),
                                            [&](const QString &u) { return !arrived(u); }),
                             intent.newPictures.end());
    for (QStringList &members : intent.addedMembers)
        members.erase(std::remove_if(members.begin(), members.end(), [&](const QString &u) { return !arrived(u); }),
                      members.end());
    const QStringList diffs =
        SyncConservationCheck::differences(SyncConservationCheck::expected(before, intent), *after, before);
    // libraryProblem is set only for differences beyond the pictures that did not arrive.
    if (!diffs.isEmpty()) {
        *libraryProblem = QStringLiteral("the device's library is not as the import should leave it: %1")
                              .arg(SyncConservationCheck::summary(diffs));
        LogManager::singleton().writeErrorLog(*libraryProblem);
    }
    return applied;
}

void TransferOperation::checkImportedPhoto(const QList<Record> &records, const QSet<QString> &applied,
                                              const QString &why)
{
    // Rebuilt from scratch: whatever completedCopyThumbInfo() added during the upload is replaced
    // by the pictures the device applied.
    _refreshArray.clear();
    for (const Record &r : records) {
        const QString name = QFileInfo(r->photoName()).fileName();
        // Uploaded is not enough: only what the device applied is imported.
        if (applied.contains(r->photoUUID())) {
            ++_successCount;
            _transferResult.transferred(name);
            _refreshArray << r->photoUUID();
        } else if (threadBreak_.load() && !isProgress_.load()) {
            ++_ignoreCount;
            _transferResult.cancelled(name);
        } else {
            ++_failedCount;
            _transferResult.failed(name, why.isEmpty() ? Localization::text("MSG_COM_Transfer_Failed") : why);
        }
    }
    _succeededPhotos = _refreshArray;
}

// Imports pictures as new library pictures, into a synced album, or into a new album. It checks
// the target, builds and checks the description, delivers it, and counts only the pictures the
// device kept as imported.
void TransferOperation::runImport(const QList<DisplayPhoto> &pictures, bool newAlbumFromFolder)
{
    const QString tag = newAlbumFromFolder ? QStringLiteral("(importAlbum)") : QStringLiteral("(importPhoto)");
    logInfo(newAlbumFromFolder ? QStringLiteral("AirSyncAlbumImport ImportAlbum enter")
                               : QStringLiteral("AirSyncPhotoImport ImportPhoto enter"));
    // Null entries are left out of the count, the planned bytes and every later step.
    int count = 0;
    for (const DisplayPhoto &p : pictures) {
        if (p) {
            ++count;
            _transTotalSize += qMax(0, p->photoSize);
        }
    }
    // An empty pick counts as applied.
    if (count == 0) {
        finish(true, Outcome::Applied, QString()); // nothing to do: the window closes at once
        return;
    }
    const QString refusal = writeRefusal();
    if (!refusal.isEmpty()) {
        failAllImports(pictures, refusal);
        finish(true, Outcome::Failed, refusal);
        return;
    }
    // The target: the library, a synced album (one made on the device
    // cannot be synced into), an album made here and not on the device yet,
    // or a new album named after the folder.
    QString albumUuid;
    QString newAlbumTitle;
    if (newAlbumFromFolder) {
        // The album is named after the folder's last component: "/a/b/" cleans to "/a/b" and gives
        // "b", while "/" gives an empty name and the import fails.
        newAlbumTitle = QFileInfo(QDir::cleanPath(_folderPath)).fileName();
        if (newAlbumTitle.isEmpty()) {
            const QString why = QStringLiteral("the folder gives the album no name");
            failAllImports(pictures, why);
            finish(true, Outcome::Failed, why);
            return;
        }
    } else if (_importPd) {
        // kNewAlbumKey marks an album made here that the device does not have yet, so it is
        // created in the description.
        if (_importPd->albumZpk == PhotoLibrary::kNewAlbumKey) {
            newAlbumTitle = _importPd->albumTitle;
        } else if (!_importPd->isSyncedAlbum()) {
            const QString why = QStringLiteral("pictures can only be imported into albums synced from a computer; "
                                               "\"%1\" was made on the device")
                                    .arg(_importPd->albumTitle);
            failAllImports(pictures, why);
            finish(true, Outcome::Failed, why);
            return;
        } else {
            // Whether the device's release stores UUIDs as text decides the form albumUuid takes.
            const bool textForm = ReleaseFamily(_deviceRecord->deviceInfo() ? _deviceRecord->deviceInfo()->productVersion()
                                                                     : QString())
                                      .storesUuidAsText();
            albumUuid = UuidText::ofRecord(_importPd->albumUUID, _importPd->albumUUIDString, textForm);
            if (albumUuid.isEmpty()) {
                const QString why = QStringLiteral("the album \"%1\" has no identifier").arg(_importPd->albumTitle);
                failAllImports(pictures, why);
                finish(true, Outcome::Failed, why);
                return;
            }
        }
    }
    // _isExistAlbum is true when the import creates an album (a title is set) and false for the
    // library or an existing synced album.
    _isExistAlbum = !newAlbumTitle.isEmpty();

    logInfo(QStringLiteral("Prepare import photo counts: %1 %2").arg(count).arg(tag));
    emit events_.statusChanged(Localization::text("MSG_COM_Sync_ReadDataBase"));
    QString why;
    const std::optional<SyncDescriptionBuilder::Device> device = builderDevice(&why);
    if (!device) {
        failAllImports(pictures, Localization::text("MSG_COM_Transfer_Failed"));
        finish(true, Outcome::Failed, why);
        return;
    }
    // The library as it is, read by the check's own reader: what the
    // import must keep, and whether its target can take it.
    const std::optional<SyncedLibrary> before = readLibrary(*device, &why);
    if (before) {
        // A new album must not clash with an existing title, and an existing target must be a
        // synced album; why stays empty when both hold.
        if (!newAlbumTitle.isEmpty()) {
            const QString taken = before->clashingTitle(newAlbumTitle);
            if (!taken.isEmpty())
                why = QStringLiteral("another album is already named \"%1\"").arg(taken);
        } else if (!albumUuid.isEmpty()) {
            why = before->whyNotSyncedAlbum(albumUuid);
        }
    }
    // When before is missing, why holds the reason from readLibrary().
    if (!before || !why.isEmpty()) {
        failAllImports(pictures, why);
        finish(true, Outcome::Failed, why);
        return;
    }
    SyncDescriptionBuilder builder(*device);
    const QList<Record> records = getImportImageInfo(pictures, builder);
    // Each picture already has its own failure from getImportImageInfo(); only the reason given
    // for the whole job differs here.
    if (records.isEmpty()) {
        const bool unreadable = !builder.lastError().isEmpty();
        if (unreadable) {
            why = QStringLiteral("the photo library could not be read: %1").arg(builder.lastError());
            finish(true, Outcome::Failed, why);
        } else {
            finish(true, Outcome::Failed, QStringLiteral("none of the pictures can be read"));
        }
        return;
    }
    // A departure is checked before a cancel, so a cancel made after the device left is reported
    // as a departure.
    if (isProgress_.load()) {
        logInfo(QStringLiteral("When create thumbnails, disconnect device %1").arg(tag));
        checkImportedPhoto(records, {}, kDeviceLeft);
        finish(true, Outcome::Failed, kDeviceLeft);
        return;
    }
    if (threadBreak_.load()) {
        checkImportedPhoto(records, {}, QString());
        finish(true, Outcome::Cancelled, QString());
        return;
    }

    emit events_.statusChanged(Localization::text("MSG_COM_Sync_CreatePlist"));
    logInfo(QStringLiteral("Create import device plist file %1").arg(tag));
    SyncConservationCheck::Intent intent;
    // intent starts with every new picture; the change below adds the new album or the album
    // membership.
    for (const Record &r : records)
        intent.newPictures << r->photoUUID();
    QString plist = writeDescription(
        builder,
        [&](QVariantMap &d, QString *w) {
            QVariantMap newAlbum;
            if (!newAlbumTitle.isEmpty()) {
                newAlbum = builder.createNullAlbumInfo(newAlbumTitle);
                if (newAlbum.isEmpty()) {
                    *w = QStringLiteral("no identifier could be made for the new album");
                    return false;
                }
                const QString newUuid = newAlbum.value(QStringLiteral("uuid")).toString();
                intent.newAlbums.insert(newUuid, newAlbumTitle);
                intent.addedMembers.insert(newUuid, intent.newPictures);
            } else if (!albumUuid.isEmpty()) {
                intent.addedMembers.insert(albumUuid, intent.newPictures);
            }
            logInfo(QStringLiteral("Add import image uuid to PhotoLibrary or CorrespondingAlbum"));
            return DescriptionEdit::addImportedPictures(d, records, albumUuid, newAlbum, w);
        },
        &why);
    logInfo(QStringLiteral("Create import device plist file end %1").arg(tag));
    if (!plist.isEmpty()) {
        why = conservationProblem(plist, *before, intent);
        if (!why.isEmpty())
            plist.clear();
    }
    // A description that could not be written, or that was refused, fails every record.
    if (plist.isEmpty()) {
        for (const Record &r : records) {
            ++_failedCount;
            _transferResult.failed(QFileInfo(r->photoName()).fileName(), Localization::text("MSG_COM_Transfer_Failed"));
        }
        finish(true, Outcome::Failed, why);
        return;
    }
    // The last cancel check before anything is sent to the device.
    if (threadBreak_.load()) {
        checkImportedPhoto(records, {}, QString());
        finish(true, Outcome::Cancelled, QString());
        return;
    }

    bool confirmed = false;
    // A throw from the conversation becomes a cancel, so the session is ended below and the
    // pictures count as cancelled rather than as a worker failure.
    try {
        confirmed = deliver(plist, records, ManifestUse::Upload);
    } catch (...) {
        setThreadBreak(true);
        confirmed = false;
    }
    // Ended here on the worker, so an unconfirmed conversation under a cancel does not stay open.
    if (!confirmed && threadBreak_.load())
        syncSession_->stopAirSync();
    // A departure after delivery overrides everything else and fails every record.
    if (isProgress_.load()) {
        logInfo(QStringLiteral("When sync import, disconnect device %1").arg(tag));
        checkImportedPhoto(records, {}, kDeviceLeft);
        finish(true, Outcome::Failed, kDeviceLeft);
        return;
    }
    // The session's last error is the default reason for unapplied pictures; appliedPictures() may
    // replace it.
    why = syncSession_->lastError();
    QSet<QString> applied;
    QString libraryProblem;
    if (confirmed)
        applied = appliedPictures(records, *before, intent, &why, &libraryProblem);
    checkImportedPhoto(records, applied, why);
    // Example: 5 pictures, 4 applied and 1 not kept gives _failedCount 1 and a Failed outcome with
    // "1 of the pictures were not imported".
    if (confirmed && !libraryProblem.isEmpty())
        finish(true, Outcome::Failed, libraryProblem);
    else if (confirmed)
        finish(true, _failedCount == 0 && _ignoreCount == 0 ? Outcome::Applied : Outcome::Failed,
               _failedCount ? QStringLiteral("%1 of the pictures were not imported").arg(_failedCount + _ignoreCount)
                           : QString());
    else if (threadBreak_.load())
        finish(true, Outcome::Cancelled, why);
    else
        finish(true, Outcome::Failed, why.isEmpty() ? QStringLiteral("the device did not apply the import") : why);
    logInfo(newAlbumFromFolder ? QStringLiteral("AirSyncAlbumImport ImportAlbum Complete")
                               : QStringLiteral("AirSyncPhotoImport ImportPhoto Complete"));
}

void TransferOperation::importPhoto() { runImport(_filesArray, false); }

void TransferOperation::importAlbum() { runImport(alArray, true); }

// The shared path of every edit: read the library, ask refusal, build and check the description,
// deliver it with no records, then read the device again. Only when the re-read library shows the
// change, and nothing is left behind that should have gone, is the edit applied.
void TransferOperation::runEdit(const QString &enterLog, const QString &completeLog,
                                   const SyncDescriptionBuilder::Device &device, std::unique_ptr<SyncDescriptionBuilder> builder,
                                   const std::function<QString(const SyncedLibrary &)> &refusal,
                                   const std::function<bool(QVariantMap &, QString *)> &change,
                                   const SyncConservationCheck::Intent &intent, ManifestUse use)
{
    logInfo(enterLog);
    emit events_.statusChanged(Localization::text("MSG_COM_Sync_CreatePlist"));
    QString why;
    // The library as it is, read by the check's own reader. An edit a sync
    // cannot do is refused here, before anything is built or sent.
    const std::optional<SyncedLibrary> before = readLibrary(device, &why);
    // refusal may be empty; an unreadable library leaves why as readLibrary() set it.
    if (before && refusal)
        why = refusal(*before);
    QString plist;
    if (before && why.isEmpty())
        plist = builder ? writeDescription(*builder, change, &why) : QString();
    if (!plist.isEmpty()) {
        why = conservationProblem(plist, *before, intent);
        if (!why.isEmpty())
            plist.clear();
    }
    if (plist.isEmpty()) {
        finish(false, Outcome::Failed, why);
        logInfo(completeLog);
        return;
    }
    // The last cancel check before the conversation starts.
    if (threadBreak_.load()) {
        finish(false, Outcome::Cancelled, QString());
        logInfo(completeLog);
        return;
    }
    bool confirmed = false;
    try {
        confirmed = deliver(plist, {}, use);
    } catch (...) {
        // A throw during delivery becomes a cancel, so the session is ended below.
        setThreadBreak(true);
    }
    if (!confirmed && threadBreak_.load())
        syncSession_->stopAirSync();
    if (confirmed) {
        // Applied only when the device, read again, shows the change.
        const std::optional<SyncedLibrary> after = readDeviceAgain(&why);
        if (after) {
            // Counts both departures from the expected state and what the edit should have removed
            // but left behind.
            const QStringList diffs =
                SyncConservationCheck::differences(SyncConservationCheck::expected(*before, intent), *after, *before)
                + SyncConservationCheck::leftBehind(*before, intent, *after);
            if (!diffs.isEmpty())
                why = QStringLiteral("the device's library does not show the change: %1")
                          .arg(SyncConservationCheck::summary(diffs));
        }
        finish(false, why.isEmpty() ? Outcome::Applied : Outcome::Failed, why);
    } else if (isProgress_.load()) {
        finish(false, Outcome::Failed, kDeviceLeft);
    } else if (threadBreak_.load()) {
        finish(false, Outcome::Cancelled, QString());
    } else {
        finish(false, Outcome::Failed,
               syncSession_->lastError().isEmpty() ? QStringLiteral("the device did not apply the change")
                                               : syncSession_->lastError());
    }
    logInfo(completeLog);
}

// Deletes pictures or albums by key, refusing any that were not synced from a computer.
void TransferOperation::deletePhotoOrAlbum()
{
    const QString enter = QStringLiteral("AirSyncDeletePhotoOrAlbum DeletePhotoOrAlbum enter");
    const QString complete = QStringLiteral("AirSyncDeletePhotoOrAlbum DeletePhotoOrAlbum complete");
    const std::optional<SyncDescriptionBuilder::Device> device = editDevice(enter);
    if (!device)
        return;
    QList<int> photos;
    // _dic holds key lists under photoZpks and albumZpks; a value that is not a number becomes 0
    // through toInt().
    for (const QVariant &k : _dic.value(QStringLiteral("photoZpks")).toList())
        photos << k.toInt();
    QList<int> albums;
    for (const QVariant &k : _dic.value(QStringLiteral("albumZpks")).toList())
        albums << k.toInt();
    SyncConservationCheck::Intent intent;
    std::unique_ptr<SyncDescriptionBuilder> builder;
    std::function<QString(const SyncedLibrary &)> refusal;
    if (_isDelete) {
        // A picture delete gives the builder the keys and an empty map, while an album delete
        // gives it _dic and no keys; the two bool arguments are swapped between the two cases.
        builder = std::make_unique<SyncDescriptionBuilder>(QVariantMap(), photos, false, true, *device);
        intent.deletedPictures = photos;
        // Only synced pictures go with a sync: a Camera Roll or Photo
        // Stream picture would stay, and the edit would only seem done.
        refusal = [photos](const SyncedLibrary &library) {
            for (int key : photos) {
                const QString why = library.whyNotSynced(key);
                if (!why.isEmpty())
                    return why;
            }
            return QString();
        };
    } else {
        builder = std::make_unique<SyncDescriptionBuilder>(_dic, QList<int>(), true, false, *device);
        intent.deletedAlbums = albums;
        intent.deletedAlbumPictures = photos;
        // Only albums synced from a computer: the description does not
        // list the others, so deleting one would only drop its pictures.
        refusal = [albums](const SyncedLibrary &library) {
            for (int key : albums) {
                const QString why = library.whyNotSyncedAlbum(key);
                if (!why.isEmpty())
                    return why;
            }
            return QString();
        };
    }
    runEdit(enter, complete, *device, std::move(builder), refusal, {}, intent, ManifestUse::FileErrors);
}

// Adds pictures, by UUID, to albums, by UUID, after checking that every album and every picture is
// synced.
void TransferOperation::addToAlbum()
{
    const QString enter = QStringLiteral("AirSyncAddToAlbum AddToAlbum enter");
    const QString complete = QStringLiteral("AirSyncAddToAlbum AddToAlbum complete");
    const std::optional<SyncDescriptionBuilder::Device> device = editDevice(enter);
    if (!device)
        return;
    SyncConservationCheck::Intent intent;
    for (const QString &album : std::as_const(_albumUuidArray))
        intent.addedMembers[album] += _photoUuidArray;
    const auto refusal = [this](const SyncedLibrary &library) {
        for (const QString &album : std::as_const(_albumUuidArray)) {
            const QString why = library.whyNotSyncedAlbum(album);
            if (!why.isEmpty())
                return why;
        }
        for (const QString &photo : std::as_const(_photoUuidArray)) {
            // Every picture with that UUID (the first by key answers for them).
            const QString uuid = SyncedLibrary::normalUuid(photo);
            QList<int> keys;
            // A linear scan over every key; an empty normalized UUID matches nothing, so that
            // picture is reported as not on the device.
            for (auto it = library.uuidOfKey.cbegin(); it != library.uuidOfKey.cend(); ++it)
                if (!uuid.isEmpty() && it.value() == uuid)
                    keys << it.key();
            if (keys.isEmpty())
                return QStringLiteral("the picture %1 is not on the device").arg(photo);
            // Sorted so the lowest key is checked first and the answer is the same on every run.
            std::sort(keys.begin(), keys.end());
            for (int key : std::as_const(keys)) {
                const QString why = library.whyNotSynced(key);
                if (!why.isEmpty())
                    return why;
            }
        }
        return QString();
    };
    runEdit(enter, complete, *device, std::make_unique<SyncDescriptionBuilder>(*device), refusal,
            [this](QVariantMap &d, QString *w) {
                return DescriptionEdit::addToAlbums(d, _albumUuidArray, _photoUuidArray, w);
            },
            intent, ManifestUse::FileErrors);
}

// Renames one synced album, refusing the rename when another album already has the new title.
void TransferOperation::renameAlbum()
{
    const QString enter = QStringLiteral("AirSyncRenameAlbum RenameAlbum enter");
    const QString complete = QStringLiteral("AirSyncRenameAlbum RenameAlbum complete");
    const std::optional<SyncDescriptionBuilder::Device> device = editDevice(enter);
    if (!device)
        return;
    // The album's UUID comes as text where the library keeps text, else as its 16 bytes.
    const QString uuid = _albumUUID.typeId() == QMetaType::QByteArray
                             ? UuidText::fromHex(UuidText::hexOf(_albumUUID.toByteArray()))
                             : _albumUUID.toString();
    SyncConservationCheck::Intent intent;
    // The rename is expected under the normalized UUID, the form used wherever a UUID is matched
    // against the library in this file.
    intent.renamedAlbums.insert(SyncedLibrary::normalUuid(uuid), _rename);
    // First the album must be synced; then the new title is checked with clashingTitle(), given
    // the key of the first album with that UUID.
    const auto refusal = [this, uuid](const SyncedLibrary &library) {
        QString why = library.whyNotSyncedAlbum(uuid);
        if (!why.isEmpty())
            return why;
        const QList<const SyncedLibrary::Album *> album = library.syncedAlbumsWithUuid(uuid);
        const QString taken = library.clashingTitle(_rename, album.first()->key);
        if (!taken.isEmpty())
            why = QStringLiteral("another album is already named \"%1\"").arg(taken);
        return why;
    };
    runEdit(enter, complete, *device, std::make_unique<SyncDescriptionBuilder>(*device), refusal,
            [this, uuid](QVariantMap &d, QString *w) { return DescriptionEdit::renameAlbum(d, uuid, _rename, w); },
            intent, ManifestUse::FileErrors);
}
