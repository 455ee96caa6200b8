/*
 * Runs one photo sync with a device over a host connection. startSync opens the connection, sends
 * a power assertion, takes a second reference, sends the host information, waits for
 * "SyncAllowed", sends the sync request and returns the "ReadyForSync" message; it starts over
 * when the device answers "ConnectionInvalid". sendPhotoDataSync then puts the description file on
 * the device, checks it by size and SHA-256 read-back, and announces it with the anchor the device
 * sent. waitAssetManifestDictionary, addPhotos and waitSyncFinished read the device's asset
 * requests, upload a thumbnail container per requested asset and wait for "SyncFinished". mutex_
 * guards the connection, its reference count, the first error and the uploaded and failed lists;
 * cancel, device-left and confirmation are atomics, and each later step fails once the connection
 * is closed.
 */
#include "SyncSession.h"

#include "AFCDirectoryAccess.h"
#include "ATHCopyFileToDeviceListener.h"
#include "ThumbnailContainer.h"
#include "LogManager.h"
#include "PropertyList.h"
#include "RegularFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <future>

// sendPhotoDataSync creates kDescriptionFolder on the device when it is missing, before writing
// this file inside it.
const QString SyncSession::kDescriptionFolder = QStringLiteral("/Photos/Sync/");
const QString SyncSession::kDescriptionPath = QStringLiteral("/Photos/Sync/PhotoLibrary.plist");
// addPhotos removes and recreates this folder before an upload; each container goes to this folder
// plus its asset ID.
const QString SyncSession::kUploadFolder = QStringLiteral("/Airlock/Photo/");

namespace {

const QString kPhoto = QStringLiteral("Photo");

// Renders a map as compact JSON for the log; a value that is not a map becomes "{}".
QString text(const QVariant &v)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(v.toMap())).toJson(QJsonDocument::Compact));
}

// The "Params" map of a device message; empty when the message has none.
QVariantMap paramsOf(const QVariantMap &message) { return message.value(QStringLiteral("Params")).toMap(); }

} // namespace

// An explicit work folder wins; otherwise the device record's session folder is used, and when
// neither exists verifyDescription falls back to the system temp folder.
SyncSession::SyncSession(DeviceRecordPtr deviceRecord, std::shared_ptr<SyncPrompt> prompt, QString workFolder)
    : deviceRecord_(std::move(deviceRecord)), prompt_(std::move(prompt)), workFolder_(std::move(workFolder))
{
    if (workFolder_.isEmpty() && deviceRecord_ && deviceRecord_->workFolder())
        workFolder_ = deviceRecord_->workFolder()->sessionFolderPath();
}

SyncSession::~SyncSession() { closeConnection(); }

void SyncSession::setListener(ATHCopyFileToDeviceListener *listener)
{
    listener_ = listener;
}

void SyncSession::logInfo(const QString &line) { LogManager::singleton().writeInfoLog(line); }

// Every reason is logged, but only the first is kept as lastError(), so the failures that follow
// from it, such as a closed connection, do not hide the cause.
void SyncSession::fail(const QString &why)
{
    LogManager::singleton().writeErrorLog(QStringLiteral("sync session: %1").arg(why));
    std::lock_guard lock(mutex_);
    if (error_.isEmpty())
        error_ = why;
}

QString SyncSession::lastError() const
{
    std::lock_guard lock(mutex_);
    return error_;
}

QStringList SyncSession::uploadedAssets() const
{
    std::lock_guard lock(mutex_);
    return uploaded_;
}

QStringList SyncSession::failedAssets() const
{
    std::lock_guard lock(mutex_);
    return failed_;
}

void SyncSession::recordUploaded(const QString &uuid)
{
    std::lock_guard lock(mutex_);
    uploaded_ << uuid;
}

// Failures are deduplicated because one asset can be marked several times, for example when the
// loop ends early and all remaining assets are marked again; uploads are not deduplicated.
void SyncSession::recordFailed(const QString &uuid)
{
    std::lock_guard lock(mutex_);
    if (!failed_.contains(uuid))
        failed_ << uuid;
}

ATHostConnectionRef SyncSession::connection() const
{
    std::lock_guard lock(mutex_);
    return connection_;
}

// The connection and its reference count are taken out under the lock and released outside it. The
// count is 1 after creation and 2 after the retain in startOnce, so every reference taken is
// released once. A second call finds no connection and returns, which lets the destructor call
// this again.
void SyncSession::closeConnection()
{
    ATHostConnectionRef c;
    int references = 0;
    {
        std::lock_guard lock(mutex_);
        c = std::move(connection_);
        connection_.reset();
        references = heldReferences_;
        heldReferences_ = 0;
    }
    if (!c)
        return;
    ATHostConnectionInvalidate(c);
    for (int i = 0; i < references; ++i)
        ATHostConnectionRelease(c);
}

namespace {

std::mutex g_libraryIdentifierMutex;
QString g_libraryIdentifier;

} // namespace

// Process-wide and guarded by its own mutex; "11.3" stands in when none was set or an empty one
// was set. hostInfo sends it as both "LibraryID" and "Version".
QString SyncSession::libraryIdentifier()
{
    std::lock_guard lock(g_libraryIdentifierMutex);
    return g_libraryIdentifier.isEmpty() ? QStringLiteral("11.3") : g_libraryIdentifier;
}

void SyncSession::setLibraryIdentifier(const QString &version)
{
    std::lock_guard lock(g_libraryIdentifierMutex);
    g_libraryIdentifier = version;
}

// "SyncedDataclasses" is ["Data"] only inside the sync request; the plain host information sends
// an empty list.
QVariantMap SyncSession::hostInfo(bool inSyncRequest)
{
    const QString lib = libraryIdentifier();
    return {{QStringLiteral("LibraryID"), lib},
            {QStringLiteral("SyncHostName"), QSysInfo::machineHostName()},
            {QStringLiteral("SyncedDataclasses"), inSyncRequest ? QVariantList{QStringLiteral("Data")} : QVariantList()},
            {QStringLiteral("Version"), lib}};
}

// readCommand calls deviceHasLeft before a NoMoreMessages end is described, so the wording tells a
// departed device from one that only closed the conversation. A message end gives a null string.
QString SyncSession::describeEnd(ATReadEnd end) const
{
    switch (end) {
    case ATReadEnd::TimedOut: return QStringLiteral("the device did not answer in time");
    case ATReadEnd::Cancelled: return QStringLiteral("the operation was cancelled");
    case ATReadEnd::NoMoreMessages:
        return deviceLeft_.load() ? QStringLiteral("the device has left")
                                  : QStringLiteral("the device ended the conversation");
    case ATReadEnd::Message: break;
    }
    return QString();
}

// The time left is recomputed on each pass, so skipped nameless messages do not extend the wait:
// with 5000 ms and a nameless message after 3000 ms, the next read gets 2000 ms. Past the deadline
// the read gets 0 ms. With wakeOnCancel the read is handed cancelled_, so a cancel can end it.
std::optional<QVariantMap> SyncSession::readCommand(int timeoutMs, bool wakeOnCancel, ATReadEnd *end)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                               std::chrono::steady_clock::now());
        const auto m = ATHostConnectionReadMessage(
            connection(), {int(std::max<qint64>(0, left.count())), wakeOnCancel ? &cancelled_ : nullptr}, end);
        if (!m) {
            if (*end == ATReadEnd::NoMoreMessages)
                deviceHasLeft();
            return std::nullopt;
        }
        if (!ATCFMessageGetName(*m).isEmpty())
            return m;
        // Messages that are no command are skipped.
    }
}

// Sticky: once the device record, its handle or its "ProductVersion" value is missing, the device
// counts as gone for the rest of the session.
bool SyncSession::deviceHasLeft()
{
    if (!deviceLeft_.load() &&
        (!deviceRecord_ || !deviceRecord_->deviceHandle() ||
         !deviceRecord_->deviceHandle()->deviceValueForKey(QStringLiteral("ProductVersion")).isValid()))
        deviceLeft_.store(true);
    return deviceLeft_.load();
}

// Only a "ConnectionInvalid" end leads to another attempt, each on a fresh connection. With
// maxRestarts 2 the attempts run at restarts 0, 1 and 2, and a third invalid answer fails with "3
// times".
std::optional<QVariantMap> SyncSession::startSync()
{
    for (int restarts = 0;; ++restarts) {
        QVariantMap ready;
        const StartEnd end = startOnce(&ready);
        if (end == StartEnd::Ready)
            return ready;
        closeConnection();
        if (end == StartEnd::Failed)
            return std::nullopt;
        logInfo(QStringLiteral("Do connectionInvalid"));
        if (restarts >= limits_.maxRestarts) {
            fail(QStringLiteral("the device answered ConnectionInvalid %1 times; giving up").arg(restarts + 1));
            return std::nullopt;
        }
    }
}

// Each step runs only if the one before succeeded, and a cancel is checked between steps. A
// failure returns Failed with the connection still open, and startSync closes it.
SyncSession::StartEnd SyncSession::startOnce(QVariantMap *ready)
{
    if (!deviceRecord_ || !deviceRecord_->deviceHandle()) {
        fail(QStringLiteral("no device"));
        return StartEnd::Failed;
    }
    const QString lib = libraryIdentifier();
    QString reason;
    const ATHostConnectionRef c = ATHostConnectionCreateWithLibrary(lib, deviceRecord_->deviceHandle()->handle(), 0, &reason);
    if (!c) {
        fail(reason);
        return StartEnd::Failed;
    }
    {
        std::lock_guard lock(mutex_);
        // The created reference is counted at once, so closeConnection releases it even if the
        // next step fails.
        connection_ = c;
        heldReferences_ = 1;
    }
    // Turns a pending cancel into the recorded error, so the caller sees why the start stopped.
    auto cancelled = [&] {
        if (!cancelled_.load())
            return false;
        fail(QStringLiteral("the operation was cancelled"));
        return true;
    };
    if (ATHostConnectionSendPowerAssertion(c, true) != 0) {
        fail(QStringLiteral("the device refused the power assertion"));
        return StartEnd::Failed;
    }
    if (cancelled())
        return StartEnd::Failed;
    // The retain adds a second reference; it is counted only when it succeeded, so closeConnection
    // never releases one that was not taken.
    if (ATHostConnectionRetain(c) != 0) {
        fail(QStringLiteral("the connection could not be retained"));
        return StartEnd::Failed;
    }
    {
        std::lock_guard lock(mutex_);
        ++heldReferences_;
    }
    if (cancelled())
        return StartEnd::Failed;
    const std::uint32_t hostStatus = ATHostConnectionSendHostInfo(c, hostInfo(false));
    logInfo(QStringLiteral("result ATHostConnectionSendHostInfo:%1").arg(hostStatus));
    if (hostStatus != 0) {
        fail(QStringLiteral("the device did not take the host information (%1)").arg(hostStatus));
        return StartEnd::Failed;
    }
    if (cancelled())
        return StartEnd::Failed;

    // Waits for `wanted`; "ConnectionInvalid" asks for a restart.
    auto waitFor = [&](const QString &wanted, QVariantMap *out) -> StartEnd {
        for (;;) {
            ATReadEnd end = ATReadEnd::Message;
            const auto m = readCommand(limits_.replyMs, true, &end);
            if (!m) {
                fail(QStringLiteral("no %1: %2").arg(wanted, describeEnd(end)));
                return StartEnd::Failed;
            }
            const QString name = ATCFMessageGetName(*m);
            if (name == wanted) {
                *out = *m;
                return StartEnd::Ready;
            }
            if (name == QLatin1String("ConnectionInvalid"))
                return StartEnd::Invalid;
            if (cancelled())
                return StartEnd::Failed;
        }
    };
    QVariantMap allowed;
    if (const StartEnd e = waitFor(QStringLiteral("SyncAllowed"), &allowed); e != StartEnd::Ready)
        return e;
    if (cancelled())
        return StartEnd::Failed;
    // The power assertion is sent a second time after "SyncAllowed", before the sync request.
    if (ATHostConnectionSendPowerAssertion(c, true) != 0) {
        fail(QStringLiteral("the device refused the power assertion"));
        return StartEnd::Failed;
    }
    if (cancelled())
        return StartEnd::Failed;
    const QStringList dataclasses = {kPhoto, QStringLiteral("Keybag")};
    // The photo dataclass is requested from anchor "0".
    const QVariantMap anchors = {{kPhoto, QStringLiteral("0")}};
    const QVariantMap info = hostInfo(true);
    logInfo(QStringLiteral("syncDict: %1")
                .arg(text(QVariantMap{{QStringLiteral("Dataclasses"), dataclasses},
                                      {QStringLiteral("DataclassAnchors"), anchors},
                                      {QStringLiteral("HostInfo"), info}})));
    // The request status goes only to the log; the "ReadyForSync" wait that follows decides
    // whether the start succeeded.
    const std::uint32_t requestStatus = ATHostConnectionSendSyncRequest(c, dataclasses, anchors, info);
    logInfo(QStringLiteral("ATHostConnectionSendRequest result: %1").arg(requestStatus));
    isSuccessSync_.store(true);
    if (cancelled())
        return StartEnd::Failed;
    const StartEnd e = waitFor(QStringLiteral("ReadyForSync"), ready);
    if (e == StartEnd::Ready)
        logInfo(QStringLiteral("msg: %1").arg(text(*ready)));
    return e;
}

// Returns 1 when the description is on the device and announced, otherwise 0; every failure closes
// the connection through abort.
int SyncSession::sendPhotoDataSync(const QVariantMap &readyForSync, const QString &plistPath)
{
    auto abort = [&](const QString &why) {
        fail(why);
        closeConnection();
        return 0;
    };
    if (!connection())
        return abort(QStringLiteral("there is no sync connection"));
    // The anchor comes from the ReadyForSync Params, under DataclassAnchors then Photo. Only a
    // string or a 64-bit integer is accepted, and it is sent back unchanged in the session map.
    const QVariant anchor =
        paramsOf(readyForSync).value(QStringLiteral("DataclassAnchors")).toMap().value(kPhoto);
    if (anchor.typeId() != QMetaType::QString && anchor.typeId() != QMetaType::LongLong)
        return abort(QStringLiteral("the device sent no photo anchor"));

    // The description must be whole before the device sees it: it takes it
    // as the complete wanted library and removes what it leaves out.
    QString why;
    // The read is capped at PropertyList::kMaxBytes; an empty file fails just like an unreadable
    // one.
    const auto local = RegularFile::read(plistPath, PropertyList::kMaxBytes, &why);
    if (!local || local->isEmpty())
        return abort(QStringLiteral("the description cannot be read: %1").arg(why));
    if (PropertyList::fromData(*local).typeId() != QMetaType::QVariantMap)
        return abort(QStringLiteral("the description is not a whole property list"));

    const auto media = AFCMediaDirectory::open(deviceRecord_->deviceHandle());
    if (!media)
        return abort(QStringLiteral("the device's media area cannot be opened"));
    if (!media->fileExistsAtPath(kDescriptionFolder))
        media->mkdir(kDescriptionFolder);
    // The earlier description is removed before the copy, so a copy that fails midway is never
    // mistaken for the earlier file.
    if (media->fileExistsAtPath(kDescriptionPath))
        media->unlink(kDescriptionPath);
    const bool copied = media->copyLocalFileToRemoteFile(plistPath, kDescriptionPath);
    // Verification runs only after a successful copy; the error text says which of the two checks
    // failed.
    if (!copied || !verifyDescription(*media, *local)) {
        // Never leave a doubtful description where the device would find it.
        media->unlink(kDescriptionPath);
        media->close();
        return abort(copied ? QStringLiteral("the description on the device differs from the one sent")
                            : QStringLiteral("uploading the description failed: %1").arg(media->lasterror()));
    }
    media->close();

    // Both dataclasses are reported as 1, and the photo anchor is echoed back exactly as received.
    const QVariantMap keybag = {{QStringLiteral("Keybag"), qint32(1)}, {kPhoto, qint32(1)}};
    const QVariantMap session = {{kPhoto, anchor}};
    logInfo(QStringLiteral("keybagDict: %1").arg(text(keybag)));
    logInfo(QStringLiteral("photoSessionDict: %1").arg(text(session)));
    const std::uint32_t status = ATHostConnectionSendMetadataSyncFinished(connection(), keybag, session);
    logInfo(QStringLiteral("ATHostConnectionSendMetadataSyncFinished result: %1").arg(status));
    if (status != 0)
        return abort(QStringLiteral("the device did not take the description's announcement (%1)").arg(status));
    return 1;
}

// The size from the device's file information is checked first. Only when it matches is the file
// copied back under a fixed name and its SHA-256 compared with the sent bytes. The read-back file
// is removed before and after, and a read-back that fails counts as different.
bool SyncSession::verifyDescription(AFCDirectoryAccess &media, const QByteArray &expected)
{
    const QVariantMap info = media.getFileInfo(kDescriptionPath).toMap();
    if (info.value(QStringLiteral("st_size")).toLongLong() != expected.size()) {
        LogManager::singleton().writeErrorLog(
            QStringLiteral("description on the device has %1 bytes, %2 were sent")
                .arg(info.value(QStringLiteral("st_size")).toLongLong())
                .arg(expected.size()));
        return false;
    }
    // Read it back and compare digests.
    const QString folder = workFolder_.isEmpty() ? QDir::tempPath() : workFolder_;
    QDir().mkpath(folder);
    const QString back = folder + QStringLiteral("/PhotoLibrary.readback.plist");
    QFile::remove(back);
    bool same = false;
    if (media.copyRemoteFile1ToLocalFile(kDescriptionPath, back)) {
        const auto bytes = RegularFile::read(back, PropertyList::kMaxBytes);
        same = bytes && QCryptographicHash::hash(*bytes, QCryptographicHash::Sha256) ==
                            QCryptographicHash::hash(expected, QCryptographicHash::Sha256);
    }
    QFile::remove(back);
    return same;
}

// Returns the manifest map; an empty map when the device ends the sync at once with a
// "SyncFinished" without "ErrorCode"; nullopt on failure. The empty-map case sets confirmed_, so
// waitSyncFinished then returns true at once. Other commands are skipped.
std::optional<QVariantMap> SyncSession::waitAssetManifestDictionary()
{
    if (!connection()) {
        fail(QStringLiteral("there is no sync connection"));
        return std::nullopt;
    }
    for (;;) {
        ATReadEnd end = ATReadEnd::Message;
        const auto m = readCommand(limits_.manifestMs, true, &end);
        if (!m) {
            fail(QStringLiteral("no manifest: %1").arg(describeEnd(end)));
            closeConnection();
            return std::nullopt;
        }
        const QString name = ATCFMessageGetName(*m);
        if (name == QLatin1String("AssetManifest")) {
            const QVariant manifest = paramsOf(*m).value(QStringLiteral("AssetManifest"));
            if (manifest.typeId() != QMetaType::QVariantMap) {
                fail(QStringLiteral("the device's manifest is unreadable"));
                closeConnection();
                return std::nullopt;
            }
            logInfo(QStringLiteral("manifestDic: %1").arg(text(manifest)));
            return manifest.toMap();
        }
        if (name == QLatin1String("SyncFinished")) {
            const QVariantMap params = paramsOf(*m);
            closeConnection();
            if (params.contains(QStringLiteral("ErrorCode"))) {
                fail(QStringLiteral("the device refused the sync (error %1: %2)")
                         .arg(params.value(QStringLiteral("ErrorCode")).toString(),
                              params.value(QStringLiteral("ErrorDescription")).toString()));
                return std::nullopt;
            }
            confirmed_.store(true);
            return QVariantMap();
        }
    }
}

// Only entries of the "Photo" list whose "AssetID" is a string are kept, each paired with the type
// "Photo"; all other entries are dropped.
QList<RequestedAsset> SyncSession::requestedAssets(const QVariantMap &manifest)
{
    QList<RequestedAsset> assets;
    for (const QVariant &item : manifest.value(kPhoto).toList()) {
        const QVariant id = item.toMap().value(QStringLiteral("AssetID"));
        if (id.typeId() == QMetaType::QString)
            assets.append({id.toString(), kPhoto});
    }
    return assets;
}

// The file error always carries the code 3 and goes through the current connection.
std::uint32_t SyncSession::sendFileErrorWithAssetID(const QString &assetId, const QString &type)
{
    return ATHostConnectionSendFileError(connection(), assetId, type, 3);
}

// True means the data does not fit: `length` is at least the free space. With no device
// information the free space counts as 0, so any length, even 0, counts as not fitting.
bool SyncSession::checkDeviceVolum(qint64 length)
{
    const qint64 available = deviceRecord_ && deviceRecord_->deviceInfo() ? deviceRecord_->deviceInfo()->totalDataAvailable() : 0;
    logInfo(QStringLiteral("Syncing import picture size:%1 ,the available capacity of the device:%2")
                .arg(length)
                .arg(available));
    return length >= available;
}

// Each requested asset is matched to a record by photoUUID. Its container is built, the free space
// is checked, and the container is written to the upload folder and reported complete. Otherwise
// the device gets a file error, or the loop stops when the device has left or space runs out.
void SyncSession::addPhotos(const QList<Record> &records, const QVariantMap &manifest)
{
    const QList<RequestedAsset> assets = requestedAssets(manifest);
    if (assets.isEmpty())
        return;
    auto media = AFCMediaDirectory::open(deviceRecord_->deviceHandle());
    // If the media area cannot be opened, the failure is recorded but the loop still runs, so
    // every requested asset gets a file error.
    if (media) {
        if (media->fileExistsAtPath(kUploadFolder))
            media->unlink(kUploadFolder);
        media->mkdir(kUploadFolder);
    } else {
        fail(QStringLiteral("the device's media area cannot be opened"));
    }
    const int family = deviceRecord_->deviceInfo() ? deviceRecord_->deviceInfo()->productFamilyCode() : 0;
    const QString version = deviceRecord_->deviceInfo() ? deviceRecord_->deviceInfo()->productVersion() : QString();
    // The record the device asks for under an asset ID; null for none.
    const auto recordOf = [&records](const QString &uuid) -> Record {
        for (const Record &r : records)
            if (r && r->photoUUID() == uuid)
                return r;
        return nullptr;
    };
    // The next picture's container is made while this one uploads: making
    // it is work for the processor, uploading waits for the device.
    std::future<QByteArray> ahead;
    qsizetype aheadIndex = -1;
    // aheadIndex is reset first, so a future is only ever taken for the index it was made for. The
    // task copies the record pointer, family and version and so does not depend on this scope.
    const auto makeAhead = [&](qsizetype index) {
        aheadIndex = -1;
        if (index >= assets.size() || cancelled_.load() || !media)
            return;
        const Record next = recordOf(assets[index].assetID);
        if (!next)
            return;
        aheadIndex = index;
        ahead = std::async(std::launch::async, [next, family, version] {
            return ThumbnailContainer(family, version).createImageData(*next);
        });
    };
    int started = 0;
    for (qsizetype i = 0; i < assets.size(); ++i) {
        const QString uuid = assets[i].assetID;
        logInfo(QStringLiteral("assetID: %1").arg(uuid));
        Record match;
        // After a cancel `match` stays null, so every remaining asset gets a file error; those
        // that have a record are also marked failed.
        if (!cancelled_.load()) {
            for (const Record &r : records)
                if (r && r->photoUUID() == uuid) {
                    match = r;
                    break;
                }
        }
        if (!match || !media) {
            // Only assets with a record are marked failed; an asset ID that no record has gets the
            // file error alone.
            if (match || cancelled_.load())
                for (const Record &r : records)
                    if (r && r->photoUUID() == uuid)
                        recordFailed(uuid);
            sendFileErrorWithAssetID(uuid, kPhoto);
            logInfo(QStringLiteral("sendFileError assetID: %1").arg(uuid));
            continue;
        }
        const QString fileName = QFileInfo(match->photoName()).fileName();
        logInfo(QStringLiteral("thumbnail UUID: %1, thumbnail Name: %2").arg(uuid, fileName));
        // The container made in advance is used when it belongs to this index; otherwise it is
        // built here.
        const QByteArray container =
            aheadIndex == i ? ahead.get() : ThumbnailContainer(family, version).createImageData(*match);
        // The next container is started before this upload, so building and uploading overlap.
        makeAhead(i + 1);
        if (container.isEmpty()) {
            recordFailed(uuid);
            sendFileErrorWithAssetID(uuid, kPhoto);
            logInfo(QStringLiteral("sendFileError assetID: %1").arg(uuid));
            continue;
        }
        // A device that has left reads as one without free space; it gets
        // no alert, only the end of the upload.
        if (deviceHasLeft()) {
            for (qsizetype j = i; j < assets.size(); ++j)
                for (const Record &r : records)
                    if (r && r->photoUUID() == assets[j].assetID)
                        recordFailed(assets[j].assetID);
            fail(QStringLiteral("the device has left during the upload"));
            break;
        }
        // The check uses this one container's size against the current free space.
        if (checkDeviceVolum(container.size())) {
            logInfo(QStringLiteral("Import pictures size exceeds the available capacity of the device"));
            if (prompt_)
                prompt_->showAlert({QStringLiteral("NVXNoconnect_Warning"), QStringLiteral("Device_Volum_Shortage"),
                                    QStringLiteral("MSG_COM_Confirm_OK")});
            // Setting the cancel first makes stopAirSync close the connection.
            setCancelled(true);
            stopAirSync();
            // Nothing from here on reaches the device.
            for (qsizetype j = i; j < assets.size(); ++j)
                for (const Record &r : records)
                    if (r && r->photoUUID() == assets[j].assetID)
                        recordFailed(assets[j].assetID);
            fail(QStringLiteral("the pictures do not fit on the device"));
            break;
        }
        const QString target = kUploadFolder + uuid;
        // `started` counts only uploads actually attempted, while the progress total is the number
        // of records, so skipped assets leave the count short of the total.
        ++started;
        if (listener_)
            listener_->beginCopyFileToDevice(started, int(records.size()), fileName);
        if (!media->copyDataToFiel(container, target)) {
            // A partial container is no asset: the device hears of a file error.
            LogManager::singleton().writeErrorLog(
                QStringLiteral("uploading %1 failed: %2").arg(uuid, media->lasterror()));
            recordFailed(uuid);
            media->unlink(target);
            sendFileErrorWithAssetID(uuid, kPhoto);
            logInfo(QStringLiteral("sendFileError assetID: %1").arg(uuid));
            continue;
        }
        const std::uint32_t status = ATHostConnectionSendAssetCompleted(
            connection(), uuid, kPhoto, QStringLiteral("Photos/Thumbs/%1.mthmb").arg(uuid));
        // A refused completion marks the asset failed; no file error follows.
        if (status != 0) {
            recordFailed(uuid);
            continue;
        }
        logInfo(QStringLiteral("sendFileCompleted assetID: %1").arg(uuid));
        recordUploaded(uuid);
        if (listener_)
            listener_->completedCopyThumbInfo(target);
    }
    // When the loop breaks early, a container still being built in advance is waited for when
    // `ahead` is destroyed, because a std::async future blocks in its destructor.
    if (media)
        media->close();
}

// True at once when an earlier "SyncFinished" was already confirmed. Otherwise it reads until
// "SyncFinished", answering any late manifest with file errors for all its assets.
bool SyncSession::waitSyncFinished()
{
    if (confirmed_.load())
        return true;
    if (!connection()) {
        fail(QStringLiteral("the sync connection is closed; the device's result is unknown"));
        return false;
    }
    // A cancel no longer stops anything the device was told; the device
    // still gets a short time to finish what it has.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limits_.finishMs);
    // Once a cancel is seen, the deadline becomes at most now plus the grace, and later reads no
    // longer wake on cancel. With finishMs 60000, a cancel after 10 s and a grace of 5000 ms, the
    // wait ends at 15 s.
    const auto grace = std::chrono::milliseconds(limits_.cancelGraceMs);
    bool graceGiven = false;
    for (;;) {
        if (cancelled_.load() && !graceGiven) {
            deadline = std::min(deadline, std::chrono::steady_clock::now() + grace);
            graceGiven = true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                               std::chrono::steady_clock::now());
        ATReadEnd end = ATReadEnd::Message;
        const auto m = readCommand(int(std::max<qint64>(0, left.count())), !graceGiven, &end);
        if (!m) {
            // A read ended by the cancel loops back so the grace deadline is set before the next
            // read.
            if (end == ATReadEnd::Cancelled)
                continue; // the grace period starts
            fail(QStringLiteral("no end of sync: %1").arg(describeEnd(end)));
            closeConnection();
            return false;
        }
        const QString name = ATCFMessageGetName(*m);
        if (name == QLatin1String("AssetManifest")) {
            for (const RequestedAsset &a :
                 requestedAssets(paramsOf(*m).value(QStringLiteral("AssetManifest")).toMap()))
                sendFileErrorWithAssetID(a.assetID, kPhoto);
        } else if (name == QLatin1String("SyncFinished")) {
            const QVariantMap params = paramsOf(*m);
            closeConnection();
            if (params.contains(QStringLiteral("ErrorCode"))) {
                fail(QStringLiteral("the device could not apply the sync (error %1: %2)")
                         .arg(params.value(QStringLiteral("ErrorCode")).toString(),
                              params.value(QStringLiteral("ErrorDescription")).toString()));
                return false;
            }
            confirmed_.store(true);
            return true;
        }
    }
}

// Does nothing unless a cancel is set; then it closes the connection, which makes later steps fail
// with "no sync connection".
void SyncSession::stopAirSync()
{
    if (cancelled_.load())
        closeConnection();
}
