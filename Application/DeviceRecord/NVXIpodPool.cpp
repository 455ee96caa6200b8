/*
 * Keeps the records of connected devices in a map keyed by serial number, guarded by one mutex so
 * lookups may come from any thread. Once startListen makes it the HandsetGate listener,
 * prepareArrival builds a record or a refusal, deviceConnected stores the record and posts a
 * notification, and deviceDisconnected drops the record, deletes its working folder and posts the
 * departure.
 */
#include "NVXIpodPool.h"

#include "HandsetGate.h"
#include "DeviceStatusText.h"
#include "Localization.h"
#include "MobileDeviceStatus.h"
#include "NVXBaseInfo.h"
#include "NotificationCenter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

NVXIpodPool &NVXIpodPool::singleton()
{
    static NVXIpodPool pool; // thread-safe first construction
    return pool;
}

void NVXIpodPool::startListen() { HandsetGate::singleton().setListener(this); }

void NVXIpodPool::stopListen() { HandsetGate::singleton().stopListener(); }

void NVXIpodPool::addIPodByKey(const NVXIPodPtr &ipod, const QString &ipodKey)
{
    // Only a null key is refused; an empty but non-null key is stored like any other.
    if (!ipod || ipodKey.isNull())
        return;
    std::lock_guard lock(mutex_);
    _ipodPool.insert(ipodKey, ipod); // replaces an earlier record of the key
}

void NVXIpodPool::removeIPodByKey(const QString &key)
{
    if (key.isNull())
        return;
    // The record is taken out under the lock and its folder is deleted after the lock is released,
    // so slow file removal never holds up lookups.
    NVXIPodPtr removed;
    {
        std::lock_guard lock(mutex_);
        removed = _ipodPool.take(key);
    }
    deleteFolderOf(removed);
}

void NVXIpodPool::deleteFolderOf(const NVXIPodPtr &removed)
{
    if (!removed)
        return;
    // Only a folder this process has taken is deleted: another process may
    // be working in it.
    const NVXSession *session = removed->session();
    const QString folder = session && session->isTaken() ? session->sessionFolderPath() : QString();
    if (!folder.isEmpty()) {
        const QFileInfo info(folder);
        // The link test comes first because QFileInfo::isDir follows links: a link to a directory
        // is removed as a link, and the directory it points to is left alone.
        if (info.isSymLink() || info.isFile())
            QFile::remove(folder);
        else if (info.isDir())
            QDir(folder).removeRecursively();
    }
}

NVXIPodPtr NVXIpodPool::getIPodByKey(const QString &key) const
{
    std::lock_guard lock(mutex_);
    return _ipodPool.value(key);
}

bool NVXIpodPool::checkIPodExsit(const QString &key) const
{
    std::lock_guard lock(mutex_);
    return _ipodPool.contains(key);
}

int NVXIpodPool::getConnectedDeviceCount() const
{
    std::lock_guard lock(mutex_);
    return int(_ipodPool.size());
}

QList<NVXIPodPtr> NVXIpodPool::getAllConnectedIPod() const
{
    std::lock_guard lock(mutex_);
    return _ipodPool.values();
}

NVXIPodPtr NVXIpodPool::getNextConnectedIpod() const
{
    std::lock_guard lock(mutex_);
    // QMap iterates in key order, so the iOS device with the lowest serial number is returned.
    for (const NVXIPodPtr &ipod : _ipodPool) {
        if (ipod->deviceInfo()->isIOSDevice())
            return ipod;
    }
    return nullptr;
}

namespace {
// What an arrival made: the record, or the text of why there is none.
struct Prepared {
    NVXIPodPtr record;
    QString refusal;
    bool unusable = false; // the device broke its protocol (not a person's step)
};
} // namespace

std::any NVXIpodPool::prepareArrival(const std::shared_ptr<AMDevice> &device)
{
    // A null device gives an empty std::any, which the any_cast in deviceConnected and
    // discardArrival rejects, so nothing is posted or deleted for it.
    if (!device)
        return {};
    if (const QString problem = device->problem(); !problem.isEmpty())
        return Prepared{nullptr, problem, true};
    if (device->isNeedInputPassCode()) {
        // A passcode keeps its translated text; the trust and pairing
        // states of a real device say what the person must do instead.
        const std::uint32_t status = device->needInputStatus();
        return Prepared{nullptr,
                        status == MobileDeviceStatus::kPasscodeLocked ? Localization::text("NoconectView_Need_Passcode")
                                                                      : DeviceStatusText::describe(status),
                        false};
    }
    // Reads the device information and makes the working folder.
    auto ipod = std::make_shared<NVXIPod>(device);
    // Asked again because building the record talks to the device and may fail; any folder the
    // construction took is removed before refusing.
    if (const QString problem = device->problem(); !problem.isEmpty()) {
        deleteFolderOf(ipod);
        return Prepared{nullptr, problem, true};
    }
    ipod->setUniqueKey(device->serialNumber());
    return Prepared{ipod, {}, false};
}

// Frees the working folder of a prepared record that was never delivered; a refusal or an empty
// value has no record and deletes nothing.
void NVXIpodPool::discardArrival(const std::any &prepared)
{
    if (const auto *p = std::any_cast<Prepared>(&prepared))
        deleteFolderOf(p->record);
}

void NVXIpodPool::deviceConnected(const std::shared_ptr<AMDevice> &device, const std::any &prepared)
{
    const auto *p = std::any_cast<Prepared>(&prepared);
    if (!device || !p)
        return;
    NotificationCenter &nc = NotificationCenter::defaultCenter();
    if (!p->record) {
        // Every refusal is posted under the passcode name, protocol breaks included; only the
        // Unusable entry tells those apart.
        nc.postValue(QStringLiteral("Device_Need_Passcode"), p->refusal,
                p->unusable ? QVariantMap{{QStringLiteral("Unusable"), true}} : QVariantMap());
        return;
    }
    const QString serial = p->record->uniqueKey();
    // The record is stored before Device_Connected is posted, so a receiver can look it up by the
    // serial in the info.
    addIPodByKey(p->record, serial);

    NVXBaseInfo info;
    info.setUniqueKey(serial);
    info.setDeviceName(device->deviceName());
    info.setConnectType(QStringLiteral(""));
    nc.post(QStringLiteral("Device_Connected"), nullptr,
            QVariantMap{{QStringLiteral("DeviceInfo"), QVariant::fromValue(info)}});
}

void NVXIpodPool::arrivalsSettled()
{
    NotificationCenter::defaultCenter().post(QStringLiteral("Device_Arrivals_Settled"), nullptr, QVariantMap());
}

bool NVXIpodPool::areArrivalsSettled() const { return HandsetGate::singleton().arrivalsSettled(); }

void NVXIpodPool::deviceDisconnected(const std::shared_ptr<AMDevice> &device)
{
    const QString key = device ? device->serialNumber() : QString();
    // removeIPodByKey ignores a null key, so a keyless departure deletes nothing.
    removeIPodByKey(key);
    // A null key (a locked device has none) is posted too; it matches no record.
    NotificationCenter::defaultCenter().postValue(QStringLiteral("Device_DisConnected"), key);
}

// Folders stay on disk here, unlike in removeIPodByKey.
void NVXIpodPool::applicationWillTerminate()
{
    std::lock_guard lock(mutex_);
    _ipodPool.clear();
}
