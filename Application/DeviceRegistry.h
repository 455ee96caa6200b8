#pragma once

#include "DeviceRecord.h"
#include "HandsetGateListener.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <memory>
#include <mutex>

// The registry of device records, keyed by serial number. It listens to the
// device listener, makes a record for every unlocked device that arrives,
// drops it (and its working folder) when the device leaves, and announces
// both with its signals.
// The record is made on the arrival's worker (it talks to the device); the
// signals are emitted on the thread that started listening (the main
// thread). Lookups may come from any thread and take the lock.
class DeviceRegistry : public QObject, public HandsetGateListener {
    Q_OBJECT

public:
    static DeviceRegistry &singleton();

    void startListen();
    void stopListen();

    void addRecordForKey(const DeviceRecordPtr &deviceRecord, const QString &deviceKey);
    void removeRecordForKey(const QString &key);
    DeviceRecordPtr recordForKey(const QString &key) const;
    bool hasRecord(const QString &key) const;
    int getConnectedDeviceCount() const;
    // All records in key order; empty when there are none.
    QList<DeviceRecordPtr> allConnectedRecords() const;
    // The first record (in key order) of an iOS device; nullptr when none.
    DeviceRecordPtr nextConnectedRecord() const;

    // The record of an arriving device, or why there is none (on the
    // arrival's worker).
    std::any prepareArrival(const std::shared_ptr<AMDevice> &device) override;
    void discardArrival(const std::any &prepared) override;
    void deviceConnected(const std::shared_ptr<AMDevice> &device, const std::any &prepared) override;
    void deviceDisconnected(const std::shared_ptr<AMDevice> &device) override;
    void arrivalsSettled() override;
    // Whether the devices attached when listening began have all been
    // handled and no arrival runs now.
    bool areArrivalsSettled() const;

    // Drops every record without deleting their folders (application exit).
    void applicationWillTerminate();

signals:
    // A device arrived and its record is in the registry under `serial`.
    void deviceArrived(const QString &serial);
    // A device arrived that cannot be used until the person acts: `message`
    // is the localized "NoconectView_Need_Passcode" for a locked device; for
    // a real device waiting for "trust this computer" (or refused, or not
    // paired) the text of that state (DeviceStatusText); for a device that
    // broke its protocol (it did not answer in time, or sent an answer too
    // large or unreadable) what went wrong, with `unusable` set.
    void deviceNeedsAction(const QString &message, bool unusable);
    // A device left; `serial` is empty for one that had no serial number (a
    // locked device), which matches no record.
    void deviceLeft(const QString &serial);
    // The devices attached when listening began have all been handled and
    // no arrival runs (again).
    void arrivalsHaveSettled();

private:
    DeviceRegistry() = default;
    // Deletes the record's working folder if this process has taken it.
    static void deleteFolderOf(const DeviceRecordPtr &record);
    ~DeviceRegistry() override = default;

    mutable std::mutex mutex_;
    QMap<QString, DeviceRecordPtr> records_;
};
