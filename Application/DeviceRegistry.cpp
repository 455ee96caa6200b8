#include "DeviceRegistry.h"

#include "HandsetGate.h"
#include "DeviceStatusText.h"
#include "Localization.h"
#include "MobileDeviceStatus.h"
#include "ProductInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

DeviceRegistry &DeviceRegistry::singleton()
{
    static DeviceRegistry pool; // thread-safe first construction
    return pool;
}

void DeviceRegistry::startListen()
{
    HandsetGate::singleton().setAcceptsWifi(ProductInfo::singleton().isSupportWifi());
    HandsetGate::singleton().setListener(this);
}

void DeviceRegistry::stopListen() { HandsetGate::singleton().stopListener(); }

void DeviceRegistry::addRecordForKey(const DeviceRecordPtr &deviceRecord, const QString &deviceKey)
{
    if (!deviceRecord || deviceKey.isNull())
        return;
    std::lock_guard lock(mutex_);
    records_.insert(deviceKey, deviceRecord); // replaces an earlier record of the key
}

void DeviceRegistry::removeRecordForKey(const QString &key)
{
    if (key.isNull())
        return;
    DeviceRecordPtr removed;
    {
        std::lock_guard lock(mutex_);
        removed = records_.take(key);
    }
    deleteFolderOf(removed);
}

void DeviceRegistry::deleteFolderOf(const DeviceRecordPtr &removed)
{
    if (!removed)
        return;
    // Only a folder this process has taken is deleted: another process may
    // be working in it.
    const DeviceWorkFolder *workFolder = removed->workFolder();
    const QString folder = workFolder && workFolder->isTaken() ? workFolder->sessionFolderPath() : QString();
    if (!folder.isEmpty()) {
        const QFileInfo info(folder);
        if (info.isSymLink() || info.isFile())
            QFile::remove(folder);
        else if (info.isDir())
            QDir(folder).removeRecursively();
    }
}

DeviceRecordPtr DeviceRegistry::recordForKey(const QString &key) const
{
    std::lock_guard lock(mutex_);
    return records_.value(key);
}

bool DeviceRegistry::hasRecord(const QString &key) const
{
    std::lock_guard lock(mutex_);
    return records_.contains(key);
}

int DeviceRegistry::getConnectedDeviceCount() const
{
    std::lock_guard lock(mutex_);
    return int(records_.size());
}

QList<DeviceRecordPtr> DeviceRegistry::allConnectedRecords() const
{
    std::lock_guard lock(mutex_);
    return records_.values();
}

DeviceRecordPtr DeviceRegistry::nextConnectedRecord() const
{
    std::lock_guard lock(mutex_);
    for (const DeviceRecordPtr &deviceRecord : records_) {
        if (deviceRecord->deviceInfo()->isIOSDevice())
            return deviceRecord;
    }
    return nullptr;
}

namespace {
// What an arrival made: the record, or the text of why there is none.
struct Prepared {
    DeviceRecordPtr record;
    QString refusal;
    bool unusable = false; // the device broke its protocol (not a person's step)
};
} // namespace

std::any DeviceRegistry::prepareArrival(const std::shared_ptr<AMDevice> &device)
{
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
    auto deviceRecord = std::make_shared<DeviceRecord>(device);
    if (const QString problem = device->problem(); !problem.isEmpty()) {
        deleteFolderOf(deviceRecord);
        return Prepared{nullptr, problem, true};
    }
    deviceRecord->setUniqueKey(device->serialNumber());
    return Prepared{deviceRecord, {}, false};
}

void DeviceRegistry::discardArrival(const std::any &prepared)
{
    if (const auto *p = std::any_cast<Prepared>(&prepared))
        deleteFolderOf(p->record);
}

void DeviceRegistry::deviceConnected(const std::shared_ptr<AMDevice> &device, const std::any &prepared)
{
    const auto *p = std::any_cast<Prepared>(&prepared);
    if (!device || !p)
        return;
    if (!p->record) {
        emit deviceNeedsAction(p->refusal, p->unusable);
        return;
    }
    const QString serial = p->record->uniqueKey();
    addRecordForKey(p->record, serial);

    emit deviceArrived(serial);
}

void DeviceRegistry::arrivalsSettled()
{
    emit arrivalsHaveSettled();
}

bool DeviceRegistry::areArrivalsSettled() const { return HandsetGate::singleton().arrivalsSettled(); }

void DeviceRegistry::deviceDisconnected(const std::shared_ptr<AMDevice> &device)
{
    const QString key = device ? device->serialNumber() : QString();
    removeRecordForKey(key);
    // A null key (a locked device has none) is announced too; it matches no record.
    emit deviceLeft(key);
}

void DeviceRegistry::applicationWillTerminate()
{
    std::lock_guard lock(mutex_);
    records_.clear();
}
