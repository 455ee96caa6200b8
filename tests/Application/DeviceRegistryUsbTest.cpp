// The device registry with real devices (the USB backend over the fake USB
// device service): a device that waits for the person takes the passcode
// path with the text of its state, and is registered by itself once the
// person has acted.

#include "DeviceEvents.h"
#include "DeviceStatusText.h"
#include "FakeUsbService.h"
#include "Localization.h"
#include "DeviceRegistry.h"
#include "TempDir.h"
#include "HandsetGate.h"
#include "UsbDeviceBackend.h"
#include "UsbLimits.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

TEST(DeviceRegistryUsbTest, DeviceWaitingForThePersonIsRegisteredOnceItAnswers)
{
    using P = FakeUsbService::Pairing;
    struct Case {
        P pairing;
        QString text;
        bool pairedEvent;
    };
    const std::vector<Case> cases{
        {P::PasscodeLocked, Localization::text("NoconectView_Need_Passcode"), false},
        {P::TrustPending, DeviceStatusText::describe(MobileDeviceStatus::kTrustPending), true},
    };
    TempDir dir;
    FakeUsbService fake;
    fake.useForThisProcess();
    UsbDeviceBackend::instance().setRetryPolicy(std::chrono::milliseconds(30), 100);
    MobileDevice::setBackend(&UsbDeviceBackend::instance());
    QStringList connected, passcode;
    QObject heard; // the context of the connections below
    DeviceRegistry *registry = &DeviceRegistry::singleton();
    QObject::connect(registry, &DeviceRegistry::deviceArrived, &heard,
                     [&](const QString &arrivedKey) { connected << arrivedKey; });
    QObject::connect(registry, &DeviceRegistry::deviceNeedsAction, &heard,
                     [&](const QString &message) { passcode << message; });
    DeviceRegistry::singleton().startListen();

    int n = 0;
    for (const Case &c : cases) {
        const QString serial = QString("WAITING%1").arg(n++);
        const QString folder = dir.file(serial);
        ASSERT_TRUE(writeDeviceFolder(folder, {{"SerialNumber", serial}, {"ProductVersion", "7.1.2"},
                                               {"UniqueDeviceID", serial.leftJustified(40, '0')}}));
        connected.clear();
        passcode.clear();
        const QString udid = fake.attach(folder);
        fake.setPairing(udid, c.pairing);
        // The arrival starts when this thread hears of it, so after the
        // refusal was set. The handshake may be slow on a busy machine.
        ASSERT_TRUE(spinUntil([&] { return !passcode.isEmpty(); }, 20000));
        EXPECT_EQ(passcode.front(), c.text);
        EXPECT_TRUE(connected.isEmpty());
        if (c.pairedEvent)
            fake.announcePaired(udid);
        else
            fake.setPairing(udid, P::Paired);
        // After the library's pairing, which makes keys: slow on a busy machine.
        ASSERT_TRUE(spinUntil([&] { return connected.contains(serial); }, 20000)) << serial.toStdString();
        EXPECT_TRUE(DeviceRegistry::singleton().recordForKey(serial));
        fake.detach(udid);
        ASSERT_TRUE(spinUntil([&] { return !DeviceRegistry::singleton().recordForKey(serial); }));
    }
    DeviceRegistry::singleton().stopListen();
    registry->disconnect(&heard);
    DeviceRegistry::singleton().applicationWillTerminate();
    MobileDevice::setBackend(nullptr);
}

// A device whose lockdown never answers: its arrival (the handshake) runs on
// a worker, so this thread keeps running its events while the arrival waits
// (a timer goes on ticking); the arrival ends after the answer time-out with
// what went wrong and no record. A second such device that leaves while its
// arrival waits is never announced: no notice, and no departure either.
TEST(DeviceRegistryUsbTest, AnArrivalThatHangsLeavesTheThreadResponsiveAndEndsWithTheReason)
{
    TempDir dir;
    FakeUsbService fake;
    fake.useForThisProcess();
    UsbLimits::setAnswerTimeout(std::chrono::milliseconds(1500));
    MobileDevice::setBackend(&UsbDeviceBackend::instance());
    QStringList connected, refused, departed;
    bool unusable = false;
    QObject heard; // the context of the connections below
    DeviceRegistry *registry = &DeviceRegistry::singleton();
    QObject::connect(registry, &DeviceRegistry::deviceArrived, &heard,
                     [&](const QString &arrivedKey) { connected << arrivedKey; });
    QObject::connect(registry, &DeviceRegistry::deviceNeedsAction, &heard, [&](const QString &message, bool broken) {
        refused << message;
        unusable = broken;
    });
    QObject::connect(registry, &DeviceRegistry::deviceLeft, &heard, [&](const QString &serial) { departed << serial; });
    DeviceRegistry::singleton().startListen();

    const auto silentDevice = [&](const QString &serial) {
        const QString udid = serial.leftJustified(40, '0');
        EXPECT_TRUE(writeDeviceFolder(dir.file(serial), {{"SerialNumber", serial}, {"ProductVersion", "8.3"},
                                                         {"UniqueDeviceID", udid}}));
        fake.setMisbehaviour(udid, FakeUsbService::Channel::Lockdown, FakeUsbService::Misbehaviour::Silent);
        EXPECT_EQ(fake.attach(dir.file(serial)), udid);
        return udid;
    };

    int ticks = 0;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start();
    QElapsedTimer t;
    t.start();
    silentDevice("SILENT1");
    ASSERT_TRUE(spinUntil([&] { return !refused.isEmpty(); }, 10000));
    EXPECT_GE(t.elapsed(), 1400) << "the arrival waited for the device";
    EXPECT_GT(ticks, 25) << "the timer ticked on while the arrival waited";
    EXPECT_TRUE(refused.front().contains("did not answer within 1.5 s")) << refused.front().toStdString();
    EXPECT_TRUE(unusable);
    EXPECT_TRUE(connected.isEmpty());
    EXPECT_EQ(DeviceRegistry::singleton().getConnectedDeviceCount(), 0);

    refused.clear();
    const QString leaving = silentDevice("SILENT2");
    ASSERT_TRUE(spinUntil([] { return HandsetGate::singleton().arrivalsInProgress() == 1; }));
    spinUntil([] { return false; }, 200);
    fake.detach(leaving);
    ASSERT_TRUE(spinUntil([] { return HandsetGate::singleton().arrivalsInProgress() == 0; }, 5000));
    spinUntil([] { return false; }, 300);
    EXPECT_TRUE(refused.isEmpty()) << refused.value(0).toStdString();
    EXPECT_TRUE(connected.isEmpty());
    EXPECT_TRUE(departed.isEmpty()) << "never announced, so never reported as gone";

    DeviceRegistry::singleton().stopListen();
    registry->disconnect(&heard);
    DeviceRegistry::singleton().applicationWillTerminate();
    MobileDevice::setBackend(nullptr);
    UsbLimits::setAnswerTimeout(std::chrono::milliseconds(0));
}

} // namespace
