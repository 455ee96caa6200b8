#pragma once

#include "FakeUsbService.h"
#include "MobileDevice.h"
#include "SimulatedDeviceHub.h"
#include "UsbBoundedCall.h"
#include "UsbDeviceBackend.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMap>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

// The device backends the device-layer contract tests run against.
enum class BackendKind { Simulated, Usb };

inline std::string backendName(const testing::TestParamInfo<BackendKind> &info)
{
    return info.param == BackendKind::Simulated ? "Simulated" : "Usb";
}

// One backend installed for a test, with simulated device folders attached
// to it: straight to the simulated hub, or served by a fake USB device
// service that the USB backend talks to over its socket. Attaching answers
// the device handle the backend itself announces. Everything is detached
// and the backend removed when the object goes.
class BackendUnderTest {
public:
    explicit BackendUnderTest(BackendKind kind) : kind_(kind)
    {
        if (kind_ == BackendKind::Usb) {
            fake_ = std::make_unique<FakeUsbService>();
            fake_->useForThisProcess();
            UsbDeviceBackend::instance().setRetryPolicy(std::chrono::milliseconds(50), 100);
            // The contract includes uploads; the fake serves folders.
            UsbDeviceBackend::instance().allowWritesForTesting(true);
            // Hears every announcement, so an attach can answer the handle.
            watch_ = UsbDeviceBackend::instance().subscribe(
                [this](const std::shared_ptr<BackendDevice> &d, DeviceBackend::Message m) {
                    auto usb = std::static_pointer_cast<UsbDevice>(d);
                    if (m == DeviceBackend::Attached)
                        announced_.insert(usb->udid(), d);
                });
        }
        MobileDevice::setBackend(backend());
    }
    ~BackendUnderTest()
    {
        detachAll();
        if (kind_ == BackendKind::Usb) {
            UsbDeviceBackend::instance().unsubscribe(watch_);
            UsbDeviceBackend::instance().allowWritesForTesting(false);
            // A device call given up (a pairing still making keys) ends
            // before the fake service and the process go.
            UsbBoundedCall::waitForRunning(std::chrono::seconds(60));
        }
        MobileDevice::setBackend(nullptr);
    }
    BackendUnderTest(const BackendUnderTest &) = delete;
    BackendUnderTest &operator=(const BackendUnderTest &) = delete;

    BackendKind kind() const { return kind_; }
    DeviceBackend *backend() const
    {
        return kind_ == BackendKind::Usb ? static_cast<DeviceBackend *>(&UsbDeviceBackend::instance())
                                         : &SimulatedDeviceHub::instance();
    }
    FakeUsbService *fake() const { return fake_.get(); }

    // The device as the backend announces it; nullptr when the folder is no
    // device or the announcement does not come.
    AMDeviceRef attach(const QString &folder, bool wifi = false)
    {
        if (kind_ == BackendKind::Simulated) {
            // A simulated device's interface type comes from its folder.
            return SimulatedDeviceHub::instance().attach(folder);
        }
        const QString udid = fake_->attach(folder, nullptr, wifi);
        if (udid.isEmpty())
            return nullptr;
        udids_.append(udid);
        QElapsedTimer t;
        t.start();
        while (!announced_.contains(udid) && t.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return announced_.value(udid);
    }
    // Attaches without waiting for the announcement (the listener under
    // test hears it first).
    void attachLater(const QString &folder, bool wifi = false)
    {
        if (kind_ == BackendKind::Simulated)
            SimulatedDeviceHub::instance().attach(folder);
        else
            udids_.append(fake_->attach(folder, nullptr, wifi));
    }
    // The device leaves, as when unplugged.
    void detach(const AMDeviceRef &device)
    {
        if (!device)
            return;
        if (kind_ == BackendKind::Simulated)
            SimulatedDeviceHub::instance().detach(std::static_pointer_cast<SimulatedDevice>(device));
        else
            fake_->detach(std::static_pointer_cast<UsbDevice>(device)->udid());
    }
    void detachAll()
    {
        if (kind_ == BackendKind::Simulated) {
            for (const auto &d : SimulatedDeviceHub::instance().attachedDevices())
                SimulatedDeviceHub::instance().detach(d);
        } else {
            for (const QString &udid : udids_)
                fake_->detach(udid);
            udids_.clear();
        }
    }
    // The fault switches of the simulated device behind the handle.
    std::shared_ptr<SimulatedFaults> faults(const AMDeviceRef &device) const
    {
        if (kind_ == BackendKind::Simulated)
            return std::static_pointer_cast<SimulatedDevice>(device)->faults();
        return fake_->simulated(std::static_pointer_cast<UsbDevice>(device)->udid())->faults();
    }

private:
    BackendKind kind_;
    std::unique_ptr<FakeUsbService> fake_;
    DeviceBackend::Subscription watch_ = 0;
    QMap<QString, AMDeviceRef> announced_;
    QStringList udids_;
};
