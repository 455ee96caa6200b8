/*
 * Runs the device side of one sync job around a SyncSession it owns. builderDevice() refreshes a
 * working copy of the device's photo library and describes it for the description builder, and
 * readLibrary() reads that copy into a SyncedLibrary. writeDescription() writes the sync
 * description, and conservationProblem() reads the written file back and checks it against that
 * library and the intended change. deliver() then carries the sync conversation for the file, and
 * readDeviceAgain() repeats the copy and read afterwards. Cancelling goes through the session's
 * cancel flag plus endRequested_, so another thread can ask for the end while the worker carries
 * it out.
 */
#include "SyncDelivery.h"

#include "AFCDirectoryAccess.h"
#include "AMDevice.h"
#include "LogManager.h"
#include "OperationEvents.h"
#include "PropertyList.h"
#include "RegularFile.h"
#include "RequestedAsset.h"
#include "WorkingCopy.h"

#include <QFile>
#include <QFileInfo>

SyncDelivery::SyncDelivery(DeviceRecordPtr record, OperationEvents &events, const std::atomic<bool> &deviceLeft,
                           ATHCopyFileToDeviceListener *listener)
    : record_(std::move(record)), events_(events), deviceLeft_(deviceLeft),
      session_(std::make_unique<SyncSession>(record_, nullptr))
{
    session_->setListener(listener);
}

SyncDelivery::~SyncDelivery() = default;

void SyncDelivery::setCancelled(bool value) { session_->setCancelled(value); }

void SyncDelivery::requestEnd()
{
    // Only the flag: the session's waits wake on its cancel flag, and the
    // worker ends the conversation at its next step.
    if (session_->isCancelled())
        endRequested_.store(true);
}

void SyncDelivery::endIfRequested()
{
    // Both checks are needed: if the cancel flag was cleared after the request, the conversation
    // is left running.
    if (endRequested_.load() && session_->isCancelled())
        session_->stopAirSync();
}

QString SyncDelivery::writeRefusal() const
{
    if (!record_ || !record_->deviceHandle())
        return QStringLiteral("there is no device");
    if (!record_->deviceHandle()->acceptsWrites())
        return QStringLiteral("this device's photo library can only be read here: changing it needs a sync "
                              "service this program cannot use on a real device");
    return QString();
}

std::optional<SyncDescriptionBuilder::Device> SyncDelivery::builderDevice(QString *why) const
{
    QString error;
    const QString copy = WorkingCopy::refresh(record_, &error);
    // A copy path that comes back together with an error text still counts as a failure.
    if (copy.isEmpty() || !error.isEmpty()) {
        *why = QStringLiteral("the device's photo library could not be copied: %1").arg(error);
        return std::nullopt;
    }
    SyncDescriptionBuilder::Device d;
    d.productVersion = record_->deviceInfo() ? record_->deviceInfo()->productVersion() : QString();
    d.sqlPath = copy;
    const QString folder = QFileInfo(copy).absolutePath();
    const std::shared_ptr<AMDevice> handle = record_->deviceHandle();
    // The handle and folder are captured by value, so the lambda can run after this call returns.
    // It answers three ways: nullopt when the device has no such file, an empty array when the
    // file may exist but cannot be opened or copied, and the file's bytes otherwise.
    d.currentLibraryUuidPlist = [handle, folder]() -> std::optional<QByteArray> {
        static const QString remote = QStringLiteral("/Photos/Sync/CurrentLibraryUUID.plist");
        auto media = AFCMediaDirectory::open(handle);
        if (!media)
            return QByteArray(); // there may be one, but it cannot be read
        if (!media->fileExistsAtPath(remote))
            return std::nullopt;
        const QString local = folder + QStringLiteral("/CurrentLibraryUUID.plist");
        // Removes a local copy left by an earlier call before copying over it.
        QFile::remove(local);
        const bool copied = media->copyRemoteFile1ToLocalFile(remote, local, PropertyList::kMaxBytes);
        media->close();
        if (!copied)
            return QByteArray();
        return RegularFile::read(local, PropertyList::kMaxBytes).value_or(QByteArray());
    };
    return d;
}

std::optional<SyncedLibrary> SyncDelivery::readLibrary(const SyncDescriptionBuilder::Device &device, QString *why)
{
    QString error;
    std::optional<SyncedLibrary> library = SyncedLibrary::read(device.sqlPath, device.productVersion, &error);
    if (!library)
        *why = QStringLiteral("the photo library could not be read: %1").arg(error);
    return library;
}

QString SyncDelivery::writeDescription(SyncDescriptionBuilder &builder,
                                       const std::function<bool(QVariantMap &, QString *)> &change, QString *why)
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
    // The change may refuse, and then it sets why itself. The earlier description is removed in
    // that case too, so none is left to deliver.
    if (change && !change(*d, why)) {
        builder.savePlistToPath(std::nullopt);
        return QString();
    }
    const QString path = builder.savePlistToPath(d);
    if (path.isEmpty())
        *why = QStringLiteral("the sync description could not be written");
    return path;
}

QString SyncDelivery::conservationProblem(const QString &plistPath, const SyncedLibrary &before,
                                          const SyncConservationCheck::Intent &intent)
{
    // The file as it will be sent, read back: what is checked is what the
    // device would get.
    const std::optional<QByteArray> bytes = RegularFile::read(plistPath, PropertyList::kMaxBytes);
    // A missing or unreadable file becomes an invalid QVariant, which fails the map check below.
    const QVariant root = bytes ? PropertyList::fromData(*bytes) : QVariant();
    QString why;
    if (root.typeId() != QMetaType::QVariantMap)
        why = QStringLiteral("the sync description cannot be read back");
    else
        why = SyncConservationCheck::check(before, intent, root.toMap());
    if (!why.isEmpty()) {
        LogManager::singleton().writeErrorLog(QStringLiteral("Sync description refused: %1").arg(why));
        // The refused file is deleted, so it cannot be delivered later.
        QFile::remove(plistPath);
    }
    return why;
}

bool SyncDelivery::deliver(const QString &plistPath, const QList<Record> &records, ManifestUse use)
{
    bool confirmed = false;
    try {
        emit events_.statusChanged(QStringLiteral("MSG_COM_Sync_Message"));
        // Each step that yields nothing ends the conversation as unconfirmed. Each status key is
        // emitted before the step it announces.
        const std::optional<QVariantMap> ready = session_->startSync();
        if (!ready)
            return false;
        emit events_.statusChanged(QStringLiteral("MSG_COM_Sync_SendMessage"));
        if (!session_->sendPhotoDataSync(*ready, plistPath))
            return false;
        const std::optional<QVariantMap> manifest = session_->waitAssetManifestDictionary();
        if (!manifest)
            return false;
        if (use == ManifestUse::Upload) {
            session_->addPhotos(records, *manifest);
        } else {
            // An edit uploads nothing: every asset the device asks for gets a file error.
            for (const RequestedAsset &a : SyncSession::requestedAssets(*manifest))
                session_->sendFileErrorWithAssetID(a.assetID,
                                                   a.assetType.isEmpty() ? QStringLiteral("Photo") : a.assetType);
        }
        // If the device left during the uploads, the finish is not waited for.
        if (deviceLeft_.load())
            return false;
        // waitSyncFinished also answers a "SyncFinished" that came in place of the manifest.
        confirmed = session_->waitSyncFinished();
    } catch (...) {
        // Marking the session cancelled lets requestEnd() and endIfRequested() end the
        // conversation after the throw.
        session_->setCancelled(true);
        confirmed = false;
    }
    return confirmed;
}

std::optional<SyncedLibrary> SyncDelivery::readDeviceAgain(QString *why) const
{
    QString error;
    // builderDevice() refreshes the working copy again, so this reads the device's library as it
    // stands after the sync. The error from either the copy or the reader ends up in why.
    const std::optional<SyncDescriptionBuilder::Device> device = builderDevice(&error);
    std::optional<SyncedLibrary> after;
    if (device)
        after = SyncedLibrary::read(device->sqlPath, device->productVersion, &error);
    if (!after)
        *why = QStringLiteral("the device's library could not be read again to see the change: %1").arg(error);
    return after;
}
