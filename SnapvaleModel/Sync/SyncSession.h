#pragma once

#include "AirTrafficHost.h"
#include "SyncItemInfo.h"
#include "RequestedAsset.h"
#include "DeviceRecord.h"
#include "SyncPrompt.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

class ATHCopyFileToDeviceListener;
class AFCDirectoryAccess;

// The sync session with a device for one transfer operation, on the
// operation's worker thread: the host announces itself, asks for a photo
// sync, hands over the sync description, uploads the thumbnail container of
// every picture the device asks for and waits until the device has applied
// the change.
//
//   startSync                   connect, host information, "SyncAllowed",
//                               sync request, "ReadyForSync"
//   sendPhotoDataSync           description to /Photos/Sync/PhotoLibrary.plist,
//                               verified, then metadata-sync-finished
//   waitAssetManifestDictionary the device's manifest ("SyncFinished": empty)
//   addPhotos                   one container per asked asset into
//                               /Airlock/Photo/<UUID>, file errors for the rest
//   waitSyncFinished            "SyncFinished"
//
// Unlike the platform's own blocking calls, every wait here is bounded
// (Limits) and wakes when the operation is cancelled and when the device
// leaves; the connection is closed on every way out, the session's
// destruction included. A "ConnectionInvalid" answer restarts the whole
// start, at most Limits::maxRestarts times. Only a real "SyncFinished"
// without an error counts as the device having applied the change
// (deviceConfirmed()); callers must not update their model otherwise.
class SyncSession {
public:
    using Record = std::shared_ptr<SyncItemInfo>;

    struct Limits {
        int replyMs = 30000;        // each answer during the start
        int manifestMs = 300000;    // the manifest: the device reads the description first
        int finishMs = 600000;      // the end: the device applies the whole change
        int cancelGraceMs = 5000;   // how long the end wait still runs after a cancel
        int maxRestarts = 3;        // restarts on "ConnectionInvalid"
    };

    // A session for the device of `deviceRecord`. The volume-shortage alert goes
    // through `prompt` (nullptr: logged only). `workFolder` is where the
    // session keeps its scratch files (the read-back copy of the
    // description); empty: the record's session folder.
    SyncSession(DeviceRecordPtr deviceRecord, std::shared_ptr<SyncPrompt> prompt, QString workFolder = QString());
    ~SyncSession();
    SyncSession(const SyncSession &) = delete;
    SyncSession &operator=(const SyncSession &) = delete;

    // The listener (not owned; must outlive the session's calls).
    void setListener(ATHCopyFileToDeviceListener *listener);
    void setLimits(const Limits &limits) { limits_ = limits; }

    // The "ReadyForSync" message, or nullopt when the start failed.
    std::optional<QVariantMap> startSync();
    // Uploads and verifies the description at `plistPath`, then announces
    // it; 1 when announced, 0 when the session is over (nothing announced).
    int sendPhotoDataSync(const QVariantMap &readyForSync, const QString &plistPath);
    // The manifest, an empty map when the device finished without asking,
    // nullopt on failure.
    std::optional<QVariantMap> waitAssetManifestDictionary();
    // Uploads the containers of the asked pictures found among `records`.
    void addPhotos(const QList<Record> &records, const QVariantMap &manifest);
    // One entity per element of the manifest's "Photo" array holding an
    // "AssetID" text, in order.
    static QList<RequestedAsset> requestedAssets(const QVariantMap &manifest);
    // True when the device said "SyncFinished" without an error (now or
    // already in the manifest wait).
    bool waitSyncFinished();
    // A file error (code 3) for the asset; the status of the call.
    std::uint32_t sendFileErrorWithAssetID(const QString &assetId, const QString &type);
    // True when a container of `length` bytes does not fit on the device.
    bool checkDeviceVolum(qint64 length);
    // When the cancel flag is set: closes the connection (any thread).
    void stopAirSync();

    bool isCancelled() const { return cancelled_.load(); }
    void setCancelled(bool value) { cancelled_.store(value); }
    bool isSuccessSync() const { return isSuccessSync_.load(); }
    void setIsSuccessSync(bool value) { isSuccessSync_.store(value); }

    // ---- Outcome -------------------------------------------------------

    bool deviceConfirmed() const { return confirmed_.load(); }
    // UUIDs of the pictures whose container reached the device (announced
    // complete), and of those that did not (file error, failed upload,
    // cancel, shortage, departure).
    QStringList uploadedAssets() const;
    QStringList failedAssets() const;
    // Why the session failed; empty while it did not.
    QString lastError() const;

    // ---- The conversation's values -------------------------------------

    // The library identifier the host names: the installed version the
    // program's settings give (set once at start with setLibraryIdentifier),
    // or "11.3" when none is known.
    static QString libraryIdentifier();
    static void setLibraryIdentifier(const QString &version);
    // The host information of the first (false) or second (true) sending.
    static QVariantMap hostInfo(bool inSyncRequest);

    static const QString kDescriptionFolder; // "/Photos/Sync/"
    static const QString kDescriptionPath;   // "/Photos/Sync/PhotoLibrary.plist"
    static const QString kUploadFolder;      // "/Airlock/Photo/"

private:
    enum class StartEnd { Ready, Failed, Invalid };
    StartEnd startOnce(QVariantMap *ready);
    // The next command message; nullopt when none comes (why in `end`).
    std::optional<QVariantMap> readCommand(int timeoutMs, bool wakeOnCancel, ATReadEnd *end);
    QString describeEnd(ATReadEnd end) const;
    // Whether the device is gone (it no longer answers a value).
    bool deviceHasLeft();
    void fail(const QString &why);
    // Gives back every reference this session holds and forgets the connection.
    void closeConnection();
    ATHostConnectionRef connection() const;
    bool verifyDescription(AFCDirectoryAccess &media, const QByteArray &expected);
    void recordUploaded(const QString &uuid);
    void recordFailed(const QString &uuid);
    void logInfo(const QString &line);

    DeviceRecordPtr deviceRecord_;
    std::shared_ptr<SyncPrompt> prompt_;
    QString workFolder_;
    ATHCopyFileToDeviceListener *listener_ = nullptr;
    Limits limits_;

    mutable std::mutex mutex_;
    ATHostConnectionRef connection_;
    int heldReferences_ = 0;
    QString error_;
    QStringList uploaded_, failed_;

    std::atomic<bool> cancelled_{false};
    std::atomic<bool> isSuccessSync_{false};
    std::atomic<bool> confirmed_{false};
    std::atomic<bool> deviceLeft_{false};
};
