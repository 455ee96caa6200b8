#pragma once

#include "ATHCopyFileToDeviceListener.h"
#include "SyncDescriptionBuilder.h"
#include "SyncSession.h"
#include "PhotoRow.h"
#include "DeviceRecord.h"
#include "ExportRequest.h"
#include "OperationEvents.h"
#include "PhotoRecord.h"
#include "TransferResult.h"
#include "SyncConservationCheck.h"
#include "SyncedLibrary.h"
#include "TemporaryExportFile.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class AFCDirectoryAccess;

class OperationQueue;

// One transfer or library edit on one device: an export of pictures to the
// computer, an import into the device library or an album, a deletion of
// pictures or albums, an album rename or an add-to-album. A view makes it with the initializer of the wanted
// kind and hands it to a progress or wait window, which starts it; the
// procedure runs on a worker and reports through its events().
//
// Ownership: the operation is shared. The worker's task holds it until the
// procedure has ended, so a window that closes early (a departure, a second
// cancel) and a view that drops its reference never free it under the
// worker. The first status (the text of "MSG_COM_Loading") is emitted on
// the thread that starts, everything else on the worker.
//
// Only one worker per device runs at a time: a new operation's worker waits
// (at most Limits::previousWorkerMs) for the previous one of the same device
// to end before it starts. Each operation writes its own result record
// (result()), so a previous worker still winding down never mixes its
// pictures into a newer operation's results.
//
// The cancel flag, the departure flag (isProgress) and the request to end
// the sync session are atomic; the windows only set them. The worker closes
// the sync session itself at its next step, never the window's thread.
//
// Anything a procedure throws is caught on the worker: the operation
// announces failed (the message id "MSG_SystemError_Unknown_Error") and then
// finished, so every window closes.
class TransferOperation : public ATHCopyFileToDeviceListener,
                             public std::enable_shared_from_this<TransferOperation> {
public:
    using Ptr = std::shared_ptr<TransferOperation>;
    using DisplayPhoto = std::shared_ptr<PhotoRow>;

    struct Limits {
        int previousWorkerMs = 30000; // the wait for the previous worker of the same device
    };

    // How an import or edit ended, set before finished is announced (read
    // it with outcome() and outcomeReason() once finished arrived). Only
    // Applied means the device took the change (it said "SyncFinished"
    // without an error); a view updates its model for nothing else.
    enum class Outcome { Pending, Applied, Failed, Cancelled };
    static QString outcomeName(Outcome outcome);

    // ---- Initializers ---------------------------------------------------------
    // "albumImport": the computer folder `folderPath` as a new album.
    static Ptr initWithPath(const QString &folderPath, const QList<DisplayPhoto> &array, DeviceRecordPtr deviceRecord);
    // "libraryImport": into `importPd` (an album record) or the library (nullptr).
    static Ptr initWithZpk(PhotoRecordPtr importPd, const QList<DisplayPhoto> &filesArray, DeviceRecordPtr deviceRecord);
    // "libraryExport": `request` into the folder `path`.
    static Ptr initWithExport(const ExportRequest &request, const QString &path, DeviceRecordPtr deviceRecord);
    // "Delete": {"photoZpks"} (isDelete) or {"albumZpks", "photoZpks"}.
    static Ptr initWithDelete(const QVariantMap &dic, bool isDelete, DeviceRecordPtr deviceRecord);
    // "Rename": the album's UUID as text (release 8) or its 16 bytes.
    static Ptr initWithRename(const QString &rename, const QVariant &albumUUID, const QString &oriName,
                              DeviceRecordPtr deviceRecord);
    // "AddToAlbum".
    static Ptr initWithAddToAlbum(const QStringList &albumUuidArray, const QStringList &photoUuidArray,
                                  DeviceRecordPtr deviceRecord);
    // A new album in the model only; no procedure reads the name.
    static Ptr initWithNewAlbum(const QString &newAlbum, DeviceRecordPtr deviceRecord);

    ~TransferOperation() override;
    TransferOperation(const TransferOperation &) = delete;
    TransferOperation &operator=(const TransferOperation &) = delete;

    void setLimits(const Limits &limits) { limits_ = limits; }

    // Start a transfer kind / an edit kind: announces the text of
    // "MSG_COM_Loading" and hands the procedure to the transfer queue (at
    // most 4 at once).
    void startTransProgress();
    void startDeleteProcedure();

    // Cancel: also the sync session's own flag.
    void setThreadBreak(bool value);
    bool threadBreak() const { return threadBreak_.load(); }
    // The device left while the operation ran (set by the window).
    void setIsProgress(bool value) { isProgress_.store(value); }
    bool isProgress() const { return isProgress_.load(); }
    // A sync request has been sent.
    bool isSynced() const { return syncSession_ && syncSession_->isSuccessSync(); }
    // When cancelled: asks the worker to close the sync session. Safe from
    // any thread; returns at once.
    void endSync();
    // Whether a worker is running this operation's procedure now.
    bool isRunning() const { return running_.load(); }

    // What the operation announces while it runs.
    const OperationEvents *events() const { return &events_; }
    // The operation's result, picture by picture (written by its worker;
    // complete once finished was announced). It may be kept after the
    // operation is gone.
    std::shared_ptr<const TransferResult> result() const { return result_; }

    // ---- Listener calls and progress ------------------------------------
    void beginCopyFileToDevice(int index, int total, const QString &fileName) override;
    void completedCopyThumbInfo(const QString &devicePath) override;
    // One step of a file's copy (`bytes` more of `fileSize`, `fileCopied`
    // so far; 0 bytes at its begin and end): announces the total progress.
    void fileCopyProgress(qint64 bytes, qint64 fileSize, qint64 fileCopied);
    static QString createPhotoUUID(const QString &hex);

    // ---- Procedures (on the worker) ------------------------------------------
    void exportImageToMac();
    void importPhoto();
    void importAlbum();
    void deletePhotoOrAlbum();
    void addToAlbum();
    void renameAlbum();

    // ---- What the operation holds (tests, windows) ------------------------
    QString flag() const { return flag_; }
    QString refreshDelAdd() const { return refreshDelAdd_; }
    QString folderName() const { return _folderName; }
    qint64 transTotalSize() const { return _transTotalSize; }
    int successCount() const { return _successCount; }
    int ignoreCount() const { return _ignoreCount; }
    int failedCount() const { return _failedCount; }
    SyncSession *syncSession() const { return syncSession_.get(); }
    Outcome outcome() const { return outcome_; }
    QString outcomeReason() const { return outcomeReason_; }
    // UUIDs of the pictures the device took in by the last import.
    QStringList importedUuids() const { return _refreshArray; }
    const DeviceRecordPtr &deviceRecord() const { return _deviceRecord; }

    // For tests of the progress rule: the planned bytes and files.
    void setTransTotalSize(qint64 bytes) { _transTotalSize = bytes; }
    void setTotalItemCount(int count) { _totalItemCount = count; }

    // The queue every operation's procedure runs on (at most 4 at once).
    static OperationQueue &processingQueue();

    // Exports write each picture to a hidden temporary file beside its place
    // and move it into place only when it is complete; a failure, a cancel
    // or a departure removes it. The program's quit path (the application's
    // aboutToQuit) calls this: every running export is cancelled, and the
    // call waits up to `waitMs` for them to end, so no unfinished file stays
    // behind. True when none runs any more.
    static bool cancelRunningExports(int waitMs);
    static constexpr int kQuitWaitMs = 10000;
    // Where an export writes each picture's bytes (tests hand in a file that
    // fails after N bytes); empty: the temporary file itself.
    void setExportOutput(TemporaryExportFile::Opener opener) { exportOutput_ = std::move(opener); }

private:
    explicit TransferOperation(DeviceRecordPtr deviceRecord);
    void makeSyncSession();
    void start(bool transfer);
    void runOnWorker(bool transfer);
    void dispatchTransfer();
    void dispatchEdit();
    // Closes the sync session when endSync() asked for it (worker only).
    void closeSyncIfRequested();
    using Record = std::shared_ptr<SyncItemInfo>;
    enum class ManifestUse { Upload, FileErrors };

    // Why this device takes no edit (a device that refuses writes, no
    // device); empty when it does.
    QString writeRefusal() const;
    // The builder's view of the device: the refreshed working copy in the
    // device's session folder and its library UUID file; nullopt (why set)
    // when the working copy cannot be made.
    std::optional<SyncDescriptionBuilder::Device> builderDevice(QString *why);
    // The device of an edit, or nullopt after the edit ended as failed (it
    // refuses writes, or its description cannot be built).
    std::optional<SyncDescriptionBuilder::Device> editDevice(const QString &enterLog);
    // Builds the description with `change` applied, refuses one without the
    // library, and writes it into the session folder; the path, or empty
    // with `why` set.
    QString writeDescription(SyncDescriptionBuilder &builder, const std::function<bool(QVariantMap &, QString *)> &change,
                             QString *why);
    // The synced library of the working copy `device` describes, read by
    // the conservation check's own reader; nullopt with `why` when it
    // cannot be read.
    static std::optional<SyncedLibrary> readLibrary(const SyncDescriptionBuilder::Device &device, QString *why);
    // Why the description written at `plistPath` must not be delivered: it
    // does not describe `before` changed by `intent` and nothing else (or
    // cannot be read back). Empty when it may; the file is removed when not.
    static QString conservationProblem(const QString &plistPath, const SyncedLibrary &before,
                                       const SyncConservationCheck::Intent &intent);
    // After a confirmed sync: the device's library copied and read again;
    // nullopt with `why` when that fails.
    std::optional<SyncedLibrary> readDeviceAgain(QString *why);
    // The whole sync conversation for the description at `plistPath`; true
    // only when the device confirmed it.
    bool deliver(const QString &plistPath, const QList<Record> &records, ManifestUse use);
    void runImport(const QList<DisplayPhoto> &pictures, bool newAlbumFromFolder);
    // Import records for the accepted pictures, UUIDs from the builder's
    // allocator; refused pictures are recorded as failed.
    QList<Record> getImportImageInfo(const QList<DisplayPhoto> &pictures, SyncDescriptionBuilder &builder);
    // After a confirmed import: the UUIDs of the uploaded pictures that the
    // device's library holds, read again; `why` says why some (or all) are
    // missing, `libraryProblem` what else is not as the import (with the
    // pictures that arrived) should leave it.
    QSet<QString> appliedPictures(const QList<Record> &records, const SyncedLibrary &before,
                                  SyncConservationCheck::Intent intent, QString *why, QString *libraryProblem);
    void checkImportedPhoto(const QList<Record> &records, const QSet<QString> &applied, const QString &why);
    void failAllImports(const QList<DisplayPhoto> &pictures, const QString &why, bool cancelled = false);
    void finish(bool transfer, Outcome outcome, const QString &reason);
    // An edit: refused with the reason `refusal` gives for the library as
    // it is (an edit a sync cannot do), else built with `change`, checked
    // against `intent`, delivered, and applied only when the device read
    // again shows the change.
    void runEdit(const QString &enterLog, const QString &completeLog, const SyncDescriptionBuilder::Device &device,
                 std::unique_ptr<SyncDescriptionBuilder> builder, const std::function<QString(const SyncedLibrary &)> &refusal,
                 const std::function<bool(QVariantMap &, QString *)> &change,
                 const SyncConservationCheck::Intent &intent, ManifestUse use);
    void logInfo(const QString &line) const;

    // Export steps.
    void exportOne(AFCDirectoryAccess &media, const PhotoRecordPtr &record, const QString &folder, int total,
                   bool *folderMade);
    // How the copy of one device file ended; `savedPath` is where it went.
    struct FileOutcome {
        enum Kind { Done, Cancelled, DeviceLeft, Failed } kind = Done;
        QString why;
        QString savedPath;
    };
    // Copies the device file `source` into `folder` as `name` (or its first
    // free alternative) through a temporary file, dated `captured`; a copy
    // that does not end well leaves nothing behind.
    FileOutcome exportFile(AFCDirectoryAccess &media, const QString &source, const QString &folder,
                           const QString &name, const QDateTime &captured, bool withProgress);
    bool deviceGone();
    bool makeFolder(const QString &folder, bool *folderMade);

    DeviceRecordPtr _deviceRecord;
    std::unique_ptr<SyncSession> syncSession_;
    QString _folderPath;
    bool _isExistAlbum = false;
    QList<DisplayPhoto> _filesArray;
    ExportRequest exportRequest_;
    QString _folderName;
    QString flag_;
    QList<DisplayPhoto> alArray;
    PhotoRecordPtr _importPd;
    QVariantMap _dic;
    bool _isDelete = false;
    QString refreshDelAdd_;
    int _albumZpk = 0;
    QString _rename;
    QVariant _albumUUID;
    QString _oriName;
    QString _newAlbum;
    QStringList _albumUuidArray;
    QStringList _photoUuidArray;

    qint64 _transTotalSize = 0;
    qint64 _transCopidByte = 0;
    qint64 _currentFileSize = 0;
    qint64 _currentFileCopidSize = 0;
    int _totalItemCount = 0;
    int _currItemIndex = 0;
    int _successCount = 0, _existCount = 0, _failedCount = 0, _ignoreCount = 0;
    QStringList _refreshArray;
    QStringList _succeededPhotos;
    const std::shared_ptr<TransferResult> result_ = std::make_shared<TransferResult>();
    TransferResult::Writer _transferResult;
    Limits limits_;
    TemporaryExportFile::Opener exportOutput_;

    std::atomic<bool> threadBreak_{false};
    std::atomic<bool> isProgress_{false};
    std::atomic<bool> endSyncRequested_{false};
    std::atomic<bool> running_{false};
    std::atomic<bool> started_{false};
    bool deviceGone_ = false;
    Outcome outcome_ = Outcome::Pending;
    QString outcomeReason_;
    OperationEvents events_;
};
