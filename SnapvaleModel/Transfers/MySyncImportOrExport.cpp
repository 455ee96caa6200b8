/*
 * Runs one transfer or library operation for a device on a shared worker queue and reports it to
 * windows through NotificationCenter posts and the NVXTransResult record. Factories set flag_
 * (export, imports) or refreshDelAdd_ (edits, refresh) and, for some kinds, a sync session that
 * calls back into this object as its listener. start() queues runOnWorker, which takes the
 * device's worker lease and dispatches on those strings. Cancellation travels through threadBreak_
 * and endSyncRequested_, which the worker reads between steps.
 */
#include "MySyncImportOrExport.h"

#include "AFCDirectoryAccess.h"
#include "Localization.h"
#include "MyHelper.h"
#include "NVXDeviceWorkerGate.h"
#include "NVXExportRequest.h"
#include "NVXGetAllPhotoData.h"
#include "NVXLogManager.h"
#include "NVXOperationQueue.h"
#include "NotificationCenter.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <exception>

// Names of the notifications posted to windows; listeners match on these exact texts.
const QString MySyncImportOrExport::kTransStart = QStringLiteral("Trans_Start");
const QString MySyncImportOrExport::kTransCurrentMessage = QStringLiteral("Trans_Current_Message");
const QString MySyncImportOrExport::kTransCounterProgress = QStringLiteral("Trans_CounterProgress");
const QString MySyncImportOrExport::kTransFileProgress = QStringLiteral("Trans_FileProgress");
const QString MySyncImportOrExport::kTransError = QStringLiteral("Trans_Error");
const QString MySyncImportOrExport::kTransComplete = QStringLiteral("Trans_Complete");
const QString MySyncImportOrExport::kProcedureMessage = QStringLiteral("Procedure_Message");
const QString MySyncImportOrExport::kProcedureComplete = QStringLiteral("Procedure_Complete");
const QString MySyncImportOrExport::kProcedureError = QStringLiteral("Procedure_Error");
const QString MySyncImportOrExport::kChangesArray = QStringLiteral("Changes_Array");
const QString MySyncImportOrExport::kTransPopup = QStringLiteral("Trans_Popup");
const QString MySyncImportOrExport::kTransSoftUpdate = QStringLiteral("Trans_SoftUpdate");
const QString MySyncImportOrExport::kTransCreateTrackComplete = QStringLiteral("Trans_CreateTrackComplete");
const QString MySyncImportOrExport::kTransTrackFileExsit = QStringLiteral("Trans_TrackFileExsit");
const QString MySyncImportOrExport::kProcedureObject = QStringLiteral("Procedure_Object");
const QString MySyncImportOrExport::kProcedureSoftUpdate = QStringLiteral("Procedure_SoftUpdate");
const QString MySyncImportOrExport::kDeviceDisconnectCloseWindow = QStringLiteral("Device_Disconnect_Close_Window");
const QString MySyncImportOrExport::kProgressDeviceDisconnect = QStringLiteral("Progress_Device_Disconnect");
const QString MySyncImportOrExport::kTransResultDeviceDisconnect = QStringLiteral("Trans_Result_Device_Disconnect");

namespace {

const QString kUnknownError = QStringLiteral("MSG_SystemError_Unknown_Error");
const QString kExportFolder = QStringLiteral("Snapvale export");
const QString kCameraFolder = QStringLiteral("DCIM/100APPLE");
const QString kCompanionRoot = QStringLiteral("PhotoData/Metadata/");
const QString kDeviceLeft = QStringLiteral("the device has left");
// What the import and edit kinds answer until their procedures exist.
const QString kNotAvailable = QStringLiteral("this kind of operation is not available in this version");

// The key of a device for the one-worker-per-device rule.
QString deviceKey(const NVXIPodPtr &iPod)
{
    if (!iPod)
        return QString();
    const QString key = iPod->uniqueKey();
    if (!key.isEmpty())
        return key;
    return iPod->deviceHandle() ? iPod->deviceHandle()->udid() : QString();
}

} // namespace

// The queue runs at most four operations at once across all devices; the per-device lease in
// runOnWorker keeps operations on one device from overlapping.
NVXOperationQueue &MySyncImportOrExport::processingQueue()
{
    static NVXOperationQueue *queue = [] {
        // Never destroyed: a worker may still be ending while the process exits.
        auto *q = new NVXOperationQueue;
        q->setMaxConcurrentOperationCount(4);
        return q;
    }();
    return *queue;
}

MySyncImportOrExport::MySyncImportOrExport(NVXIPodPtr iPod) : _iPod(std::move(iPod))
{
    // Every new operation starts with an empty result record; this
    // operation writes only into that record, never into a later one.
    NVXTransResult::singleton().reInit();
    _transResult = NVXTransResult::singleton().writer();
}

MySyncImportOrExport::~MySyncImportOrExport() = default;

// Only the import, delete, rename and add-to-album factories make a session; the export, refresh
// and new-album ones leave athSync_ empty, so setThreadBreak and closeSyncIfRequested skip it.
void MySyncImportOrExport::makeSyncSession()
{
    athSync_ = std::make_unique<MyNVXATHSync>(_iPod, nullptr);
    athSync_->setListener(this);
}

MySyncImportOrExport::Ptr MySyncImportOrExport::initWithPath(const QString &folderPath,
                                                             const QList<DisplayPhoto> &array, NVXIPodPtr iPod)
{
    Ptr op(new MySyncImportOrExport(std::move(iPod)));
    op->flag_ = QStringLiteral("albumImport");
    op->_folderPath = folderPath;
    op->alArray = array;
    op->makeSyncSession();
    return op;
}

MySyncImportOrExport::Ptr MySyncImportOrExport::initWithZpk(NVXPhotoDataPtr importPd,
                                                            const QList<DisplayPhoto> &filesArray, NVXIPodPtr iPod)
{
    Ptr op(new MySyncImportOrExport(std::move(iPod)));
    op->flag_ = QStringLiteral("libraryImport");
    op->_importPd = std::move(importPd);
    op->_filesArray = filesArray;
    op->makeSyncSession();
    return op;
}

// Export copies files through the device's media area directly, so it needs no sync session.
MySyncImportOrExport::Ptr MySyncImportOrExport::initWithexport(const QVariantMap &exportDic, const QString &path,
                                                               NVXIPodPtr iPod)
{
    Ptr op(new MySyncImportOrExport(std::move(iPod)));
    op->flag_ = QStringLiteral("libraryExport");
    op->_exportDic = exportDic;
    op->_folderName = path;
    return op;
}

MySyncImportOrExport::Ptr MySyncImportOrExport::initWithDelete(const QVariantMap &dic, bool isDelete, NVXIPodPtr iPod)
{
    Ptr op(new MySyncImportOrExport(std::move(iPod)));
    op->refreshDelAdd_ = QStringLiteral("Delete");
    op->_dic = dic;
    op->_isDelete = isDelete;
    op->makeSyncSession();
    return op;
}

MySyncImportOrExport::Ptr MySyncImportOrExport::initWithRefresh(unsigned refreshAlbum,
                                                                std::weak_ptr<NVXRefreshDelegate> delegate,
                                                                NVXIPodPtr iPod)
{
    Ptr op(new MySyncImportOrExport(std::move(iPod)));
    op->refreshDelAdd_ = QStringLiteral("Refresh");
    op->refreshAlbum = refreshAlbum;
    op->_refreshDelegate = std::move(delegate);
    return op;
}

// Same as initWithRefresh, with the album key passed on to the data service's refresh.
MySyncImportOrExport::Ptr MySyncImportOrExport::initWithRefreshSingleAlbum(unsigned refreshAlbum,
                                                                           std::weak_ptr<NVXRefreshDelegate> delegate,
                                                                           int albumZpk, NVXIPodPtr iPod)
{
    Ptr op = initWithRefresh(refreshAlbum, std::move(delegate), std::move(iPod));
    op->_albumZpk = albumZpk;
    return op;
}

MySyncImportOrExport::Ptr MySyncImportOrExport::initWithRename(const QString &rename, const QVariant &albumUUID,
                                                               const QString &oriName, NVXIPodPtr iPod)
{
    Ptr op(new MySyncImportOrExport(std::move(iPod)));
    op->refreshDelAdd_ = QStringLiteral("Rename");
    op->_rename = rename;
    op->_albumUUID = albumUUID;
    op->_oriName = oriName;
    op->makeSyncSession();
    return op;
}

MySyncImportOrExport::Ptr MySyncImportOrExport::initWithAddToAlbum(const QStringList &albumUuidArray,
                                                                   const QStringList &photoUuidArray, NVXIPodPtr iPod)
{
    Ptr op(new MySyncImportOrExport(std::move(iPod)));
    op->refreshDelAdd_ = QStringLiteral("AddToAlbum");
    op->_albumUuidArray = albumUuidArray;
    op->_photoUuidArray = photoUuidArray;
    op->makeSyncSession();
    return op;
}

MySyncImportOrExport::Ptr MySyncImportOrExport::initWithNewAlbum(const QString &newAlbum, NVXIPodPtr iPod)
{
    Ptr op(new MySyncImportOrExport(std::move(iPod)));
    op->_newAlbum = newAlbum;
    return op;
}

// ---- Start, cancel, end ----------------------------------------------------

void MySyncImportOrExport::post(const QString &name, const QVariant &value, const QVariantMap &userInfo)
{
    NotificationCenter::defaultCenter().postFrom(name, this, value, userInfo);
}

void MySyncImportOrExport::postText(const QString &name, const char *key)
{
    post(name, Localization::text(key));
}

void MySyncImportOrExport::logInfo(const QString &line) const { NVXLogManager::singleton().writeInfoLog(line); }

// Transfer kinds announce with Trans_ notifications and edits with Procedure_ ones; the bool picks
// which group runOnWorker's error path posts.
void MySyncImportOrExport::startTransProgress()
{
    postText(kTransStart, "MSG_COM_Loading");
    start(true);
}

void MySyncImportOrExport::startDeleteProcedure()
{
    postText(kProcedureMessage, "MSG_COM_Loading");
    start(false);
}

void MySyncImportOrExport::start(bool transfer)
{
    // exchange makes only the first call go on, even when two threads call at once.
    if (started_.exchange(true)) {
        NVXLogManager::singleton().writeWarnLog(QStringLiteral("an operation was started twice; the second start is ignored"));
        return;
    }
    running_.store(true);
    // The task owns the operation until the procedure has ended.
    Ptr self = shared_from_this();
    processingQueue().addOperation([self, transfer] { self->runOnWorker(transfer); });
}

void MySyncImportOrExport::runOnWorker(bool transfer)
{
    const QString key = deviceKey(_iPod);
    // Waits up to limits_.previousWorkerMs for the device's previous worker to finish; an empty
    // lease means the wait ran out.
    auto lease = NVXDeviceWorkerGate::acquire(key, limits_.previousWorkerMs);
    bool failed = false;
    if (!lease) {
        NVXLogManager::singleton().writeErrorLog(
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
            NVXLogManager::singleton().writeErrorLog(QStringLiteral("operation failed: %1").arg(QString::fromLocal8Bit(e.what())));
            failed = true;
        } catch (...) {
            NVXLogManager::singleton().writeErrorLog(QStringLiteral("operation failed with an unknown error"));
            failed = true;
        }
        // Runs after the procedure whether it returned or threw, so a requested end of sync still
        // closes the session.
        closeSyncIfRequested();
    }
    // Both a missing lease and a thrown exception end here, and the windows get an error followed
    // by a complete notification of the group that matches the kind.
    if (failed) {
        // Whatever went wrong, the windows hear of the end and close.
        try {
            if (transfer) {
                post(kTransError, kUnknownError);
                post(kTransComplete);
            } else {
                std::fputs("try-catch.......\n", stderr);
                post(kProcedureError, kUnknownError);
                post(kProcedureComplete);
            }
        } catch (...) {
            NVXLogManager::singleton().writeErrorLog(QStringLiteral("a window failed on the end of an operation"));
        }
    }
    // The lease is released before running_ is cleared, so the device's next worker can start as
    // soon as this one reports it is no longer running.
    lease.reset();
    running_.store(false);
}

// Only an exact string match runs a procedure; any other value makes the worker end without
// posting anything.
void MySyncImportOrExport::dispatchTransfer()
{
    if (flag_ == QLatin1String("libraryExport"))
        exportImageToMac();
    else if (flag_ == QLatin1String("libraryImport"))
        importPhoto();
    else if (flag_ == QLatin1String("albumImport"))
        importAlbum();
}

void MySyncImportOrExport::dispatchEdit()
{
    if (refreshDelAdd_ == QLatin1String("Delete"))
        deletePhotoOrAlbum();
    else if (refreshDelAdd_ == QLatin1String("Refresh"))
        refreshAlbumOrPhoto();
    else if (refreshDelAdd_ == QLatin1String("AddToAlbum"))
        addToAlbum();
    else if (refreshDelAdd_ == QLatin1String("Rename"))
        renameAlbum();
}

void MySyncImportOrExport::setThreadBreak(bool value)
{
    threadBreak_.store(value);
    if (athSync_)
        athSync_->setThreadBreak(value);
}

// Without threadBreak_ set, this call does nothing; closeSyncIfRequested also needs both flags.
void MySyncImportOrExport::endSync()
{
    // Only the flag: the session's waits wake on its cancel flag, and the
    // worker closes the session at its next step. Closing it here, on the
    // window's thread, would pull the connection from under the worker.
    if (threadBreak_.load())
        endSyncRequested_.store(true);
}

void MySyncImportOrExport::closeSyncIfRequested()
{
    if (athSync_ && endSyncRequested_.load() && threadBreak_.load())
        athSync_->stopAirSync();
}

// ---- Listener calls and progress -----------------------------------------------

void MySyncImportOrExport::beginCopyFileToDevice(int index, int total, const QString &fileName)
{
    _currItemIndex = index;
    _totalItemCount = total;
    post(kTransCounterProgress, QVariant(),
         {{"CurItemIndex", index}, {"TotalItemCount", total}, {"TransFileName", fileName}});
}

// The last path component is taken as the picture's UUID, so "a/b/X" gives "X"; it is added both
// to the list refreshView sends and to the success list.
void MySyncImportOrExport::completedCopyThumbInfo(const QString &devicePath)
{
    const QString uuid = devicePath.section('/', -1);
    _refreshArray.append(uuid);
    _successedPhoto.append(uuid);
}

// _transCopidByte accumulates CurCopiedSize over every notification, and the share is against the
// sum of all picture sizes. Example: 950 of 1000 bytes is 95, above 90, so with item 3 of 4 the
// bar shows 3/4*10+90 = 97.5. With no total size the bar stays at 0.
void MySyncImportOrExport::fileCopyProgress(const Notification &note)
{
    const qint32 current = qint32(note.userInfo.value(QStringLiteral("CurCopiedSize")).toLongLong());
    const qint32 fileSize = qint32(note.userInfo.value(QStringLiteral("FileSize")).toLongLong());
    const qint32 fileCopied = qint32(note.userInfo.value(QStringLiteral("TotalCopiedSize")).toLongLong());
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
    post(kTransFileProgress, QVariant(), {{"TotalProgress", progress}});
}

void MySyncImportOrExport::refreshView()
{
    post(kChangesArray, QVariant(), {{"importData", _refreshArray}, {"flag", flag_}});
}

QString MySyncImportOrExport::createPhotoUUID(const QString &hex) { return MyHelper::createPhotoUUID(hex); }

// ---- Export -------------------------------------------------------------------

bool MySyncImportOrExport::deviceGone()
{
    if (isProgress_.load())
        deviceGone_ = true;
    if (!deviceGone_ && (!_iPod || !_iPod->deviceHandle() ||
                         !_iPod->deviceHandle()->deviceValueForKey(QStringLiteral("ProductVersion")).isValid()))
        deviceGone_ = true;
    return deviceGone_;
}

// Success is cached in *folderMade, so a group's folder is made at most once; a failure leaves it
// false and the next picture tries again.
bool MySyncImportOrExport::makeFolder(const QString &folder, bool *folderMade)
{
    if (*folderMade)
        return true;
    *folderMade = QDir().mkpath(folder) && QFileInfo(folder).isDir();
    return *folderMade;
}

void MySyncImportOrExport::exportOne(AFCDirectoryAccess &media, const NVXPhotoDataPtr &record, const QString &folder,
                                     int total, bool *folderMade)
{
    // The display name is what NVXTransResult records, even when the file gets another name on
    // disk.
    const QString shown = record->photoName;
    // Once the device has gone, nothing more is asked of it.
    if (deviceGone_ || isProgress_.load()) {
        ++_faildCount;
        _transResult.failed(shown, kDeviceLeft);
        return;
    }
    if (threadBreak_.load()) {
        ++_ignoreCount;
        _transResult.cancelled(shown);
        return;
    }
    // The counter advances before the name check, so pictures skipped for their name still move
    // the counter.
    ++_currItemIndex;
    beginCopyFileToDevice(_currItemIndex, total, shown);

    const QString name = NVXExportRequest::safeComponent(record->photoName);
    if (name.isNull()) {
        NVXLogManager::singleton().writeWarnLog(
            QStringLiteral("export: a picture in \"%1\" has no usable file name; skipped").arg(record->photoPath));
        ++_faildCount;
        _transResult.failed(shown, QStringLiteral("the device gives the picture no usable file name"));
        return;
    }
    const QString exportRoot = QDir::cleanPath(_folderName);
    // A free name in the folder that stays inside the export folder.
    auto target = [&](QString *why) -> QString {
        if (!makeFolder(folder, folderMade)) {
            *why = QStringLiteral("the folder %1 cannot be made").arg(folder);
            return QString();
        }
        // The path is checked after aliasing, so the file actually written must also stay inside
        // the export root.
        const QString t = MyHelper::getFilePathAlias(folder + '/' + name);
        if (!NVXExportRequest::isInside(exportRoot, t)) {
            *why = QStringLiteral("the name would leave the export folder");
            return QString();
        }
        return t;
    };

    // Camera Roll pictures may have an edited version beside them.
    const QString source = record->photoPath + '/' + record->photoName;
    // The edited version is copied to its own free name before the picture itself; its failures
    // are only logged and do not change any count.
    if (record->photoPath == kCameraFolder) {
        const QString companion = kCompanionRoot + source;
        if (media.fileExistsAtPath(companion)) {
            QString why;
            const QString t = target(&why);
            if (t.isEmpty())
                NVXLogManager::singleton().writeWarnLog(QStringLiteral("export: %1: %2").arg(companion, why));
            else if (!media.copyRemoteFileToLocalFile(companion, t))
                NVXLogManager::singleton().writeWarnLog(
                    QStringLiteral("export: the edited version %1 was not copied: %2").arg(companion, media.lasterror()));
        }
    }

    if (!media.fileExistsAtPath(source)) {
        // A missing file counts as a failure only when the device has gone; otherwise the picture
        // is recorded as skipped.
        if (deviceGone()) {
            ++_faildCount;
            _transResult.failed(shown, kDeviceLeft);
        } else {
            ++_ignoreCount;
            _transResult.cancelled(shown);
        }
        return;
    }
    QString why;
    const QString t = target(&why);
    if (t.isEmpty()) {
        NVXLogManager::singleton().writeWarnLog(QStringLiteral("export: %1: %2").arg(source, why));
        ++_faildCount;
        _transResult.failed(shown, why);
        return;
    }
    if (media.copyRemoteFileToLocalFile(source, t)) {
        ++_successCount;
        _transResult.transferred(shown);
        return;
    }
    // The copy left no partial file; say why and go on with the next picture.
    const QString error = deviceGone() ? kDeviceLeft : media.lasterror();
    NVXLogManager::singleton().writeWarnLog(QStringLiteral("export: %1 was not copied: %2").arg(source, error));
    ++_faildCount;
    _transResult.failed(shown, error);
}

void MySyncImportOrExport::exportImageToMac()
{
    logInfo(QStringLiteral("exportImageToMac enter"));
    const NVXExportRequest request = NVXExportRequest::fromDictionary(_exportDic);
    // The export root becomes the export subfolder of the chosen path, and exportOne treats this
    // as the boundary names must stay inside.
    _folderName = QDir::cleanPath(_folderName + '/' + kExportFolder);
    const NVXPhotoArray all = request.allPhotos();
    for (const NVXPhotoDataPtr &p : all)
        _transTotalSize += qMax(0, p->photoSize);
    logInfo(QStringLiteral("Prepare export photo counts: %1").arg(all.size()));

    std::unique_ptr<AFCDirectoryAccess> media =
        _iPod && _iPod->deviceHandle() ? AFCMediaDirectory::open(_iPod->deviceHandle()) : nullptr;
    if (!media) {
        NVXLogManager::singleton().writeErrorLog(QStringLiteral("export: the device's media area cannot be opened"));
        deviceGone_ = true; // nothing can be copied: every picture fails at once
    }
    NotificationCenter &nc = NotificationCenter::defaultCenter();
    QList<NotificationCenter::Token> tokens;
    if (media) {
        for (const QString &name : {AFCDirectoryAccess::kCopyBegin, AFCDirectoryAccess::kCopyProgress,
                                    AFCDirectoryAccess::kCopyDone})
            tokens << nc.addObserver(this, name, media.get(), [this](const Notification &n) { fileCopyProgress(n); });
    }
    // The guard removes the observers if the loop throws; after the explicit removal below the
    // token list is cleared, so the guard then has nothing left to remove.
    struct Unobserve {
        NotificationCenter &nc;
        QList<NotificationCenter::Token> &tokens;
        ~Unobserve()
        {
            for (auto t : tokens)
                nc.removeObserver(t);
        }
    } unobserve{nc, tokens};

    const int total = int(all.size());
    for (const NVXExportRequest::Group &group : request.groups()) {
        // An empty group folder puts its pictures directly in the export root.
        const QString folder = group.folder.isEmpty() ? _folderName : _folderName + '/' + group.folder;
        bool folderMade = false;
        for (const NVXPhotoDataPtr &record : group.photos) {
            if (media) {
                exportOne(*media, record, folder, total, &folderMade);
            } else {
                ++_faildCount;
                _transResult.failed(record->photoName, kDeviceLeft);
            }
        }
    }

    postText(kTransComplete, "MSG_COM_Transfer_Completed");
    std::fprintf(stderr, "successCount:%d\n", _successCount);
    for (auto t : tokens)
        nc.removeObserver(t);
    tokens.clear();
    if (media)
        media->close();
    logInfo(QStringLiteral("exportImageToMac complete"));
}

// ---- Imports and edits ------------------------------------------------------------

void MySyncImportOrExport::failImportUnavailable(const QList<DisplayPhoto> &pictures)
{
    NVXLogManager::singleton().writeErrorLog(QStringLiteral("import: %1").arg(kNotAvailable));
    for (const DisplayPhoto &p : pictures) {
        if (!p)
            continue;
        ++_faildCount;
        _transResult.failed(QFileInfo(p->imagePath).fileName(), kNotAvailable);
    }
    post(kTransError, kUnknownError);
    post(kTransComplete);
}

// Edits record nothing per picture; they post only the error and complete pair of the Procedure
// group.
void MySyncImportOrExport::failEditUnavailable(const char *what)
{
    NVXLogManager::singleton().writeErrorLog(QStringLiteral("%1: %2").arg(QLatin1String(what), kNotAvailable));
    post(kProcedureError, kUnknownError);
    post(kProcedureComplete);
}

void MySyncImportOrExport::importPhoto() { failImportUnavailable(_filesArray); }

void MySyncImportOrExport::importAlbum() { failImportUnavailable(alArray); }

void MySyncImportOrExport::deletePhotoOrAlbum() { failEditUnavailable("deletion"); }

void MySyncImportOrExport::addToAlbum() { failEditUnavailable("add to album"); }

void MySyncImportOrExport::renameAlbum() { failEditUnavailable("rename"); }

void MySyncImportOrExport::refreshAlbumOrPhoto()
{
    logInfo(QStringLiteral("RefreshAlbumOrPhoto enter"));
    postText(kProcedureMessage, "MSG_COM_Load");
    // A view that is gone (or never given) asks nobody; the wait still ends.
    if (auto delegate = _refreshDelegate.lock()) {
        if (auto service = delegate->nvxGetData())
            service->refreshChangePhotoData(refreshAlbum, _albumZpk);
    }
    post(kProcedureComplete);
    logInfo(QStringLiteral("RefreshAlbumOrPhoto complete"));
}
