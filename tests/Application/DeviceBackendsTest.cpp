// The set-up of the device backends every entry point uses: what it
// installs, that it undoes it when it goes, and that real devices are taken
// only when asked for.

#include "AirTrafficHost.h"
#include "DeviceBackends.h"
#include "DeviceEvents.h"
#include "FakeUsbService.h"
#include "ImageCapture.h"
#include "MobileDevice.h"
#include "SimulatedDeviceHub.h"
#include "TempDir.h"
#include "UsbBoundedCall.h"
#include "UsbDeviceBackend.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <gtest/gtest.h>

#include <chrono>

namespace {

// Whom a subscription through the installed backend hears arrive: real
// devices by their device identifier, simulated ones by their folder.
struct Arrivals {
    // Identifiers heard so far; it is a set, so a device announced twice is counted once.
    QSet<QString> heard;
    // Filled in by the subscribe call and handed back to unsubscribe in the destructor.
    AMDeviceNotificationRef subscription = 0;

    // The subscription passes this object as the callback's context, so the object has to stay
    // where it is for its whole life; the destructor ends the subscription before the object goes.
    Arrivals()
    {
        AMDeviceNotificationSubscribe(
            [](const AMDeviceNotificationInfo &info, void *context) {
                // Messages other than 1 are dropped, so only those ever reach the set.
                if (info.message != 1)
                    return;
                auto *self = static_cast<Arrivals *>(context);
                // A simulated device is recorded by its folder and a USB device by its UDID; a
                // device of any other type is ignored.
                if (auto simulated = std::dynamic_pointer_cast<SimulatedDevice>(info.device))
                    self->heard.insert(simulated->folder());
                else if (auto usb = std::dynamic_pointer_cast<UsbDevice>(info.device))
                    self->heard.insert(usb->udid());
            },
            0, 0, this, &subscription);
    }
    ~Arrivals() { AMDeviceNotificationUnsubscribe(subscription); }
};

// Writes a minimal device folder whose UniqueDeviceID is the serial padded with '0' to 40
// characters: "BACKENDS1" has 9 characters, so it gets 31 zeros. It returns the absolute path, the
// same form Arrivals records from folder(), so tests can look the path up in heard.
QString simulatedFolder(const TempDir &dir, const QString &serial)
{
    const QString folder = dir.file(serial);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions that
    // return void.
    EXPECT_TRUE(writeDeviceFolder(folder, {{"SerialNumber", serial}, {"ProductVersion", "8.3"},
                                           {"UniqueDeviceID", serial.leftJustified(40, '0')}}));
    return QFileInfo(folder).absoluteFilePath();
}

TEST(DeviceBackendsTest, GoingDetachesItsDevicesAndRemovesTheBackendSoASecondSetUpStartsClean)
{
    TempDir dir;
    const QString first = simulatedFolder(dir, "BACKENDS1");
    const QString second = simulatedFolder(dir, "BACKENDS2");
    auto &hub = SimulatedDeviceHub::instance();
    std::shared_ptr<SimulatedDevice> a, b;
    {
        // Constructing the set-up installs the simulated hub as the backend; leaving this block
        // destroys the set-up.
        DeviceBackends backends;
        EXPECT_EQ(MobileDevice::backend(), &hub);
        a = backends.attach(first);
        b = backends.attach(second);
        ASSERT_TRUE(a && b);
        // One the caller detached itself is not detached twice.
        backends.detach(b);
        EXPECT_EQ(backends.attached(), QList<std::shared_ptr<SimulatedDevice>>{a});
        EXPECT_EQ(hub.attachedDevices(), QList<std::shared_ptr<SimulatedDevice>>{a});
    }
    // After destruction the hub holds no device and no backend is installed.
    EXPECT_TRUE(hub.attachedDevices().isEmpty());
    EXPECT_EQ(MobileDevice::backend(), nullptr);
    // A nonzero result from AMDeviceConnect means failure; compare the 0 expected for the new
    // device below.
    EXPECT_NE(AMDeviceConnect(a), 0u) << "a detached device's calls fail";

    // The same folder again, under a new set-up: it arrives as a new device
    // for whoever listens now.
    DeviceBackends again;
    // Subscribed after the new set-up installs its backend and before the attach, so the arrival
    // can be heard.
    Arrivals arrivals;
    const auto c = again.attach(first);
    ASSERT_TRUE(c);
    // The same folder yields a new device object, not the detached one.
    EXPECT_NE(c, a);
    EXPECT_TRUE(spinUntil([&] { return arrivals.heard.contains(first); }));
    EXPECT_EQ(AMDeviceConnect(c), 0u);
    // Pairs the successful connect above.
    AMDeviceDisconnect(c);
}

TEST(DeviceBackendsTest, AFolderThatIsNoDeviceIsRefusedWithTheReasonAndNothingIsAttached)
{
    TempDir dir;
    // Three refusals: "missing" is never created, "empty" is a bare folder, and "garbled" has a
    // Media folder but a broken device.plist.
    const QString empty = dir.file("empty");
    QDir().mkpath(empty);
    const QString garbled = dir.file("garbled");
    QDir().mkpath(garbled + "/Media");
    QFile plist(garbled + "/device.plist");
    ASSERT_TRUE(plist.open(QIODevice::WriteOnly));
    // The document stops inside its dict, so the property list cannot be parsed.
    plist.write("<plist><dict><key>Values</key>");
    plist.close();

    DeviceBackends backends;
    for (const QString &folder : {dir.file("missing"), empty, garbled}) {
        QString error;
        EXPECT_EQ(backends.attach(folder, &error), nullptr) << folder.toStdString();
        // The reason the device layer gives, naming the folder, unchanged.
        QString expected;
        // The reason SimulatedDevice::open gives for the same folder, which attach must pass on
        // word for word.
        ASSERT_EQ(SimulatedDevice::open(folder, &expected), nullptr);
        EXPECT_EQ(error, expected);
        EXPECT_TRUE(error.contains(folder)) << error.toStdString();
    }
    // Neither the set-up nor the hub kept anything from the refused folders.
    EXPECT_TRUE(backends.attached().isEmpty());
    EXPECT_TRUE(SimulatedDeviceHub::instance().attachedDevices().isEmpty());
}

// Real devices (here the fake USB device service's) are seen only by a set-up
// that asks for them, from the start or later; simulated ones always.
TEST(DeviceBackendsTest, RealDevicesAreTakenOnlyWhenAsked)
{
    TempDir dir;
    const QString simulated = simulatedFolder(dir, "BACKENDSSIM");
    FakeUsbService fake;
    // Routes this process's USB backend to the fake service, with a retry period of 30 ms.
    fake.useForThisProcess();
    UsbDeviceBackend::instance().setRetryPolicy(std::chrono::milliseconds(30), 100);
    const QString udid = fake.attach(simulatedFolder(dir, "BACKENDSUSB"));
    ASSERT_FALSE(udid.isEmpty());

    enum class Real { No, FromTheStart, Later };
    for (const Real real : {Real::No, Real::FromTheStart, Real::Later}) {
        // Failures are labelled 0, 1 or 2, the enum's values for No, FromTheStart and Later.
        SCOPED_TRACE(int(real));
        DeviceBackends backends(real == Real::FromTheStart ? DeviceBackends::RealDevices
                                                           : DeviceBackends::SimulatedOnly);
        if (real == Real::Later)
            backends.includeRealDevices();
        // Asking later counts as including real devices, the same as asking from the start.
        EXPECT_EQ(backends.includesRealDevices(), real != Real::No);
        EXPECT_EQ(backends.serviceProblem(), QString()) << "the fake service answers";
        {
            // One subscription per pass, ended before that pass's set-up is destroyed.
            Arrivals arrivals;
            ASSERT_TRUE(backends.attach(simulated));
            // The simulated device is heard in every mode before the real one is checked.
            ASSERT_TRUE(spinUntil([&] { return arrivals.heard.contains(simulated); }));
            if (real == Real::No) {
                // This always waits the full 300, which gives an unwanted real device time to show
                // up before its absence is checked.
                spinUntil([] { return false; }, 300);
                EXPECT_FALSE(arrivals.heard.contains(udid));
            } else {
                // Waits up to 10000 for the fake service's device.
                EXPECT_TRUE(spinUntil([&] { return arrivals.heard.contains(udid); }, 10000));
            }
        }
    }
    // Waits on UsbBoundedCall, with a limit of 30 seconds, before fake and dir are destroyed at
    // the end of the test.
    UsbBoundedCall::waitForRunning(std::chrono::seconds(30));
}

TEST(DeviceBackendsTest, AServiceThatDoesNotAnswerIsReportedOnlyWhenRealDevicesAreTaken)
{
    // qgetenv returns a null array when the variable is unset, and the restore at the end tells
    // that apart from an empty value.
    const QByteArray saved = qgetenv("USBMUXD_SOCKET_ADDRESS");
    // An address where no service listens.
    qputenv("USBMUXD_SOCKET_ADDRESS", "UNIX:/nonexistent/usbmuxd");
    {
        DeviceBackends simulatedOnly;
        // A set-up without real devices reports no problem even though the address cannot be
        // reached.
        EXPECT_EQ(simulatedOnly.serviceProblem(), QString());
    }
    {
        DeviceBackends real(DeviceBackends::RealDevices);
        const QString problem = real.serviceProblem();
        // The message names the address tried and opens with a fixed phrase.
        EXPECT_TRUE(problem.contains("UNIX:/nonexistent/usbmuxd")) << problem.toStdString();
        EXPECT_TRUE(problem.startsWith("Real devices cannot be seen")) << problem.toStdString();
    }
    if (saved.isNull())
        qunsetenv("USBMUXD_SOCKET_ADDRESS");
    else
        qputenv("USBMUXD_SOCKET_ADDRESS", saved);
}

TEST(DeviceBackendsTest, SimulatedDevicesOfferTheirCameraAndSyncServiceWhenAsked)
{
    TempDir dir;
    const QString folder = simulatedFolder(dir, "BACKENDSSERVICES");
    // The two flags combine with |, and each adds one service to simulated devices.
    DeviceBackends backends(DeviceBackends::SimulatedCamera | DeviceBackends::SimulatedSyncAgent);
    const auto device = backends.attach(folder);
    ASSERT_TRUE(device);
    EXPECT_TRUE(ImageCapture::deviceFor(device));
    QString reason;
    // reason is filled when creation fails and is printed by the expectation below.
    const ATHostConnectionRef sync = ATHostConnectionCreateWithLibrary("11.3", device, 0, &reason);
    EXPECT_TRUE(sync) << reason.toStdString();
    if (sync) {
        // Invalidated and then released, and only when creation succeeded.
        ATHostConnectionInvalidate(sync);
        ATHostConnectionRelease(sync);
    }
}

} // namespace
