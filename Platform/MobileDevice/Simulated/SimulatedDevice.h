#pragma once

#include "BackendDevice.h"
#include "SimulatedAfcConnection.h"
#include "SimulatedFaults.h"
#include "SimulatedLink.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include <sys/types.h>
#include <mutex>

// A simulated device backed by a folder:
//   device.plist  "Values" (values without a domain), "Domains" (domain ->
//                 values), "PasscodeLocked", "InterfaceType" (1 USB, 2 Wi-Fi),
//                 "Services" (the services offered),
//                 "Link" (optional) models the USB connection: {"RequestLatency":
//                 seconds as a real number, "BytesPerSecond": integer}; every
//                 file-service call waits the latency, every read and write
//                 also bytes / rate, on one pipe shared by the device's
//                 connections (see SimulatedLink). Absent: no delay.
//   Media/        served by "com.apple.afc"
//   Root/         served by "com.apple.afc2" (the device folder itself when
//                 absent); offered only when "Services" lists it
//   CrashReports/ served by "com.apple.crashreportcopymobile" when listed
//   Applications/<id>/  containers vended by "com.apple.mobile.house_arrest"
//                 when listed
// Calls answer the statuses of MobileDeviceStatus; a locked device fails its
// sessions, and a detached one fails everything. A device whose folder has
// gone (deleted, or renamed while attached: its path no longer names the
// folder it was opened from) has left: the first call that notices makes it
// leave, as if unplugged (SimulatedDeviceHub also watches for it).
class SimulatedDevice : public BackendDevice {
public:
    static std::shared_ptr<SimulatedDevice> open(const QString &folder, QString *error = nullptr);
    // Whether `folder` holds a simulated device (a device.plist).
    static bool isPresent(const QString &folder);

    QString folder() const { return folder_; }
    int interfaceType() const override { return interfaceType_; }
    const std::shared_ptr<SimulatedFaults> &faults() const { return faults_; }
    // The link every file-service connection of the device goes through.
    const SimulatedLink &link() const { return *link_; }
    bool isDetached() const { return faults_->detached.load(); }
    // The person unlocks (or locks) the device: later sessions follow it.
    void setPasscodeLocked(bool locked);
    bool isPasscodeLocked() const;
    // The services the device offers.
    QStringList services() const { return services_; }
    void detach() { faults_->detached.store(true); }
    // Whether the folder the device was opened from is still at its path.
    bool folderPresent() const;
    // False, having made the device leave, when its folder has gone.
    bool checkPresent();
    // The same check as a function, for the device's connections.
    std::function<bool()> presenceCheck() const;

    std::uint32_t connect() override;
    std::uint32_t disconnect() override;
    std::uint32_t startSession() override;
    std::uint32_t stopSession() override;
    // A copy of the value, or an invalid variant; no key: the whole domain.
    QVariant copyValue(const QString &domain, const QString &key) const override;
    // Starts a file service; the connection serves that service's root.
    std::uint32_t startFileService(const QString &name, std::shared_ptr<AfcConnection> *connection) override;
    std::uint32_t startChannelService(const QString &name, std::shared_ptr<ServiceChannel> *channel) override;

private:
    SimulatedDevice() = default;

    QString folder_;
    std::pair<dev_t, ino_t> identity_{0, 0};
    QVariantMap values_;
    QVariantMap domains_;
    QStringList services_;
    bool locked_ = false;
    int interfaceType_ = 1;
    std::shared_ptr<SimulatedFaults> faults_ = std::make_shared<SimulatedFaults>();
    std::shared_ptr<SimulatedLink> link_;
    mutable std::mutex mutex_;
    bool connected_ = false;
    bool inSession_ = false;
};
