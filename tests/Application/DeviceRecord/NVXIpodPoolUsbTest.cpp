// The device registry with real devices (the USB backend over the fake USB
// device service): a device that waits for the person takes the passcode
// path with the text of its state, and is registered by itself once the
// person has acted.

#include "DeviceEvents.h"
#include "DeviceStatusText.h"
#include "FakeUsbService.h"
#include "Localization.h"
#include "NVXBaseInfo.h"
#include "NVXIpodPool.h"
#include "NotificationCenter.h"
#include "TempDir.h"
#include "UsbDeviceBackend.h"

#include <gtest/gtest.h>

namespace {

TEST(NVXIpodPoolUsbTest, DeviceWaitingForThePersonIsRegisteredOnceItAnswers)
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
    auto &nc = NotificationCenter::defaultCenter();
    nc.addObserver(&connected, "Device_Connected", nullptr, [&](const Notification &n) {
        connected << n.userInfo.value("DeviceInfo").value<NVXBaseInfo>().uniqueKey();
    });
    nc.addObserver(&passcode, "Device_Need_Passcode", nullptr,
                   [&](const Notification &n) { passcode << n.value.toString(); });
    NVXIpodPool::singleton().startListen();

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
        // The arrival is handled on this thread, so after the refusal was set.
        ASSERT_TRUE(spinUntil([&] { return !passcode.isEmpty(); }));
        EXPECT_EQ(passcode.front(), c.text);
        EXPECT_TRUE(connected.isEmpty());
        if (c.pairedEvent)
            fake.announcePaired(udid);
        else
            fake.setPairing(udid, P::Paired);
        ASSERT_TRUE(spinUntil([&] { return connected.contains(serial); })) << serial.toStdString();
        EXPECT_TRUE(NVXIpodPool::singleton().getIPodByKey(serial));
        fake.detach(udid);
        ASSERT_TRUE(spinUntil([&] { return !NVXIpodPool::singleton().getIPodByKey(serial); }));
    }
    NVXIpodPool::singleton().stopListen();
    nc.removeObserver(&connected);
    nc.removeObserver(&passcode);
    NVXIpodPool::singleton().applicationWillTerminate();
    MobileDevice::setBackend(nullptr);
}

} // namespace
