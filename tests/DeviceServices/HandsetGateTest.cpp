// The device listener and device object, on every device backend.

#include "AMDevice.h"
#include "BackendUnderTest.h"
#include "HandsetGate.h"
#include "MobileDevice.h"
#include "ProductInfo.h"
#include "PropertyList.h"
#include "SimulatedDeviceHub.h"
#include "TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Keeps every device object it is told of, so tests can compare identities between arrival and
// departure.
struct Recorder : HandsetGateListener {
    std::vector<std::shared_ptr<AMDevice>> connected, disconnected;
    void deviceConnected(const std::shared_ptr<AMDevice> &d, const std::any &) override { connected.push_back(d); }
    void deviceDisconnected(const std::shared_ptr<AMDevice> &d) override { disconnected.push_back(d); }
};

// Processes Qt events in 10 ms slices until done() holds or ms milliseconds pass, then checks
// done() once more. Announcements reach the listener only while events are processed.
template <typename Pred>
bool spinUntil(Pred done, int ms = 2000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

class HandsetGateTest : public ::testing::TestWithParam<BackendKind> {
protected:
    void SetUp() override { devices = std::make_unique<BackendUnderTest>(GetParam()); }
    // The order matters: devices are detached while the listener is still set, so the gate drops
    // them. Only then does listening stop and the backend go.
    void TearDown() override
    {
        // Detach while still listening, so the listener forgets every device.
        devices->detachAll();
        // The wait's result is ignored; TearDown goes on even if devices remain.
        spinUntil([] { return HandsetGate::singleton().devices().isEmpty(); }, 2000);
        HandsetGate::singleton().stopListener();
        devices.reset();
    }
    // Each device gets an identifier of its own unless one is given: the
    // USB device service tells devices apart by it.
    QString device(const QString &serial, bool locked = false, int interfaceType = 1, QString udid = {})
    {
        // Without a given identifier, the serial is hex-encoded and padded with '0' to 40
        // characters, e.g. "USB" becomes "555342" followed by 34 zeros.
        if (udid.isEmpty())
            udid = QString::fromLatin1(serial.toLatin1().toHex()).leftJustified(40, '0');
        const QString folder = dir.file(serial);
        QDir().mkpath(folder + "/Media");
        // The values the device object reads back: identity, product, a disk capacity domain, an
        // AirTraffic flag, the lock state and the interface type.
        const QVariantMap plist{
            {"Values", QVariantMap{{"DeviceName", serial + " phone"}, {"SerialNumber", serial},
                                   {"UniqueDeviceID", udid}, {"ProductType", "iPhone7,2"},
                                   {"ProductVersion", "8.3"}, {"DeviceClass", "iPhone"},
                                   {"FirmwareVersion", "iBoot-2261"}, {"TimeZoneOffsetFromUTC", 3600.0}}},
            {"Domains", QVariantMap{{"com.apple.disk_usage", QVariantMap{{"TotalDiskCapacity", 16000000000LL}}},
                                    {"com.apple.mobile.iTunes", QVariantMap{{"SupportsAirTraffic", true}}}}},
            {"PasscodeLocked", locked},
            {"InterfaceType", interfaceType}};
        EXPECT_TRUE(PropertyList::writeFile(folder + "/device.plist", plist, PropertyList::Format::Xml));
        return folder;
    }
    TempDir dir;
    std::unique_ptr<BackendUnderTest> devices;
    // Listeners outlive the test body: the tear-down still reports to them.
    Recorder r, again;
};

TEST_P(HandsetGateTest, AttachDetachReplayAndTheWifiRule)
{
    auto &gate = HandsetGate::singleton();
    // Attached before any listener is set, so it can only be heard of through the replay on
    // subscribing.
    auto early = devices->attach(device("EARLY"));
    gate.setListener(&r);
    ASSERT_TRUE(gate.isSubscribed());
    devices->attachLater(device("WIFI", false, 2), true); // ignored while Wi-Fi support is off
    auto usb = devices->attach(device("USB"));
    ASSERT_TRUE(spinUntil([&] { return r.connected.size() == 2; }));
    // A 50 ms spin with a predicate that never holds gives a late third announcement time to
    // arrive before the count is checked again.
    spinUntil([] { return false; }, 50);
    ASSERT_EQ(r.connected.size(), 2u);
    // Each arrival runs on its own worker: they are announced as they end.
    std::shared_ptr<AMDevice> earlyDevice, usbDevice;
    // Arrival order is not fixed, so the two objects are told apart by serial number.
    for (const auto &d : r.connected)
        (d->serialNumber() == "EARLY" ? earlyDevice : usbDevice) = d;
    ASSERT_TRUE(earlyDevice) << "replayed on subscribing";
    ASSERT_TRUE(usbDevice);
    EXPECT_EQ(usbDevice->serialNumber(), "USB");
    EXPECT_EQ(usbDevice->deviceName(), "USB phone");
    EXPECT_EQ(usbDevice->productVersion(), "8.3");
    EXPECT_EQ(usbDevice->totalDiskCapacity().toLongLong(), 16000000000LL);
    EXPECT_FALSE(usbDevice->isWifiConnection());
    EXPECT_EQ(gate.devices().size(), 2);

    // Detaching one handle announces only that device's departure, with the same object that was
    // announced on arrival.
    devices->detach(usb);
    ASSERT_TRUE(spinUntil([&] { return r.disconnected.size() == 1; }));
    EXPECT_EQ(r.disconnected[0], usbDevice);
    EXPECT_EQ(gate.devices().size(), 1);
    // The forgotten object keeps its values and fails every call.
    const auto gone = r.disconnected[0];
    EXPECT_EQ(gone->serialNumber(), "USB");
    EXPECT_FALSE(gone->deviceConnect());
    EXPECT_FALSE(gone->deviceValueForKey("DeviceName").isValid());
    EXPECT_TRUE(gone->getDeviceInfo().isEmpty());
    EXPECT_FALSE(gone->newFileService("com.apple.afc"));

    // A second subscription hears of the attached device again.
    gate.stopListener();
    // After stopListener, the new listener hears again of the one device still attached.
    gate.setListener(&again);
    ASSERT_TRUE(spinUntil([&] { return again.connected.size() == 1; }));
    EXPECT_EQ(again.connected[0]->serialNumber(), "EARLY");
    (void)early;
}

TEST_P(HandsetGateTest, LockedDeviceIsMarkedAndGivesNoValues)
{
    auto d = AMDevice::deviceFrom(devices->attach(device("LOCKED", true)));
    ASSERT_TRUE(d);
    // The connect succeeds, yet the device is marked as needing a passcode and its serial number
    // stays null.
    EXPECT_TRUE(d->deviceConnect());
    EXPECT_TRUE(d->isNeedInputPassCode());
    EXPECT_TRUE(d->serialNumber().isNull());
    // The disconnect after the failed session succeeded and cleared the
    // text; the mark stays. A session asked for directly reports itself.
    EXPECT_FALSE(d->startSession());
    EXPECT_EQ(d->lasterror(), "AMDeviceStartSession failed: e8000025");
    // Another failing status leaves the mark and reports itself.
    auto other = AMDevice::deviceFrom(devices->attach(device("OTHER")));
    // A non-zero status returns false and sets lasterror to the call name, "failed:" and the
    // status in hex. Status 0 returns true and leaves lasterror null or empty.
    EXPECT_FALSE(other->checkStatus(0xe8000084, "AMDeviceConnect"));
    EXPECT_FALSE(other->isNeedInputPassCode());
    EXPECT_EQ(other->lasterror(), "AMDeviceConnect failed: e8000084");
    EXPECT_TRUE(other->checkStatus(0, "AMDeviceConnect"));
    EXPECT_TRUE(other->lasterror().isNull() || other->lasterror().isEmpty());
}

TEST_P(HandsetGateTest, DeviceInfoAndTheFirewireRule)
{
    // With a 40-character identifier, FirewireID is its first 16 characters in upper case, and
    // SerialNumberForHashing is the whole identifier.
    auto d = AMDevice::deviceFrom(devices->attach(device("INFO", false, 1, "0123456789abcdef0123456789abcdef01234567")));
    ASSERT_TRUE(d);
    const QVariantMap info = d->getDeviceInfo();
    EXPECT_EQ(info.value("FirewireID").toString(), "0123456789ABCDEF");
    EXPECT_EQ(info.value("SerialNumberForHashing").toString(), "0123456789abcdef0123456789abcdef01234567");
    EXPECT_EQ(info.value("DeviceName").toString(), "INFO phone");
    EXPECT_EQ(info.value("AirSync").toBool(), true);
    EXPECT_EQ(info.value("TimeZoneOffsetFromUTC").toDouble(), 3600.0);
    EXPECT_FALSE(info.contains("PhoneNumber")) << "a missing value leaves its key out";
    // An identifier shorter than 16 characters is used whole, upper-cased.
    auto shortId = AMDevice::deviceFrom(devices->attach(device("SHORT", false, 1, "abc123")));
    EXPECT_EQ(shortId->getDeviceInfo().value("FirewireID").toString(), "ABC123");
}

TEST_P(HandsetGateTest, ConcurrentValueReadsOnOneDevice)
{
    // Four threads each read two values 200 times from the same object; any mismatch counts as
    // wrong.
    auto d = AMDevice::deviceFrom(devices->attach(device("SHARED")));
    ASSERT_TRUE(d);
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                if (d->deviceValueForKey("SerialNumber").toString() != "SHARED")
                    ++wrong;
                if (d->getDeviceInfo().value("ProductType").toString() != "iPhone7,2")
                    ++wrong;
            }
        });
    }
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_P(HandsetGateTest, AttachOfADeviceThatCannotConnectMakesNoObject)
{
    if (GetParam() == BackendKind::Usb)
        GTEST_SKIP() << "leaving between the announcement and its handling is a switch of simulated devices";
    HandsetGate::singleton().setListener(&r);
    const qsizetype before = HandsetGate::singleton().devices().size();
    // Attached straight through the simulated hub and detached before the gate handles the
    // arrival, so no object is made.
    auto d = SimulatedDeviceHub::instance().attach(device("FLEETING"));
    d->detach(); // gone before the event is handled
    spinUntil([] { return false; }, 100);
    EXPECT_TRUE(r.connected.empty());
    EXPECT_EQ(HandsetGate::singleton().devices().size(), before);
    // A detach of a handle no object holds changes nothing.
    AMDeviceNotificationInfo info{d, 2};
    // Notify is called directly with a handle no device object holds, and no departure is
    // reported.
    HandsetGate::singleton().Notify(info);
    EXPECT_TRUE(r.disconnected.empty());
}

} // namespace

namespace {
// Every HandsetGateTest runs on both backends, and the USB run skips the case that only simulated
// devices can stage.
INSTANTIATE_TEST_SUITE_P(Backends, HandsetGateTest, ::testing::Values(BackendKind::Simulated, BackendKind::Usb),
                         backendName);
} // namespace
