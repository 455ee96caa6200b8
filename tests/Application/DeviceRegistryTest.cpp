// The device registry, its records and their device information over
// simulated devices.

#include "DeviceEvents.h"
#include "AppFolders.h"
#include "DeviceRecord.h"
#include "WorkingCopy.h"
#include "DeviceRegistry.h"
#include "TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// What the registry's signals reported, in the order they arrived.
struct Heard {
    QStringList connected;     // serial number of each arrival
    QStringList disconnected;  // serial number of each departure
    QStringList passcode;      // message of each device that needs the person
};

// The registry is a singleton that outlives each test, so SetUp and TearDown put it in a known
// state. Before the test it has the simulated hub as backend, is listening and has these
// connections. Afterwards it has no devices, no connections, no records and no backend.
class DeviceRegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Installed before startListen, so the registry listens through the hub.
        MobileDevice::setBackend(&SimulatedDeviceHub::instance());
        // receiver is the context of all three connections, so disconnect(&receiver) in TearDown
        // removes exactly these and no others.
        QObject::connect(&pool(), &DeviceRegistry::deviceArrived, &receiver,
                         [this](const QString &arrivedKey) { heard.connected << arrivedKey; });
        QObject::connect(&pool(), &DeviceRegistry::deviceLeft, &receiver,
                         [this](const QString &serial) { heard.disconnected << serial; });
        QObject::connect(&pool(), &DeviceRegistry::deviceNeedsAction, &receiver,
                         [this](const QString &message) { heard.passcode << message; });
        pool().startListen();
    }
    void TearDown() override
    {
        // Order: devices detached, this test's connections removed, records forgotten, backend
        // uninstalled; the next test's SetUp finds nothing left from this one.
        detachAllSimulatedDevices();
        pool().disconnect(&receiver);
        pool().applicationWillTerminate();
        MobileDevice::setBackend(nullptr);
    }
    static DeviceRegistry &pool() { return DeviceRegistry::singleton(); }
    QObject receiver; // the context of the connections to the registry
    // Writes a device folder with the given name, serial and product type, disk-usage and battery
    // values in two domains, and the given services. Every device gets the same UniqueDeviceID, so
    // the records in these tests differ only by serial number.
    QString device(const QString &name, const QString &serial, bool locked = false,
                   const QString &productType = "iPhone7,2", const QStringList &services = {})
    {
        const QString folder = dir.file(name);
        EXPECT_TRUE(writeDeviceFolder(
            folder,
            {{"DeviceName", name + " phone"}, {"SerialNumber", serial}, {"ProductType", productType},
             {"ProductVersion", "8.3"}, {"UniqueDeviceID", "00112233445566778899aabbccddeeff00112233"}},
            {{"com.apple.disk_usage",
              QVariantMap{{"TotalDataAvailable", 10485760LL}, {"TotalDiskCapacity", 16000000000LL},
                          {"CalculateDiskUsage", "OkilyDokily"}}},
             {"com.apple.mobile.battery", QVariantMap{{"BatteryIsCharging", true}, {"BatteryCurrentCapacity", 77}}}},
            locked, services));
        return folder;
    }
    // The session folder a plain serial gets, such as <support>/Session/SERIAL1. Serials that are
    // not plain names get a hashed folder instead, as the hostile test shows.
    static QString sessionFolder(const QString &serial) { return AppFolders::supportPath() + "/Session/" + serial; }

    TempDir dir;
    Heard heard;
};

TEST_F(DeviceRegistryTest, ArrivalRegistersOnceAndDepartureRemovesRecordAndFolder)
{
    // The empty state that SetUp leaves.
    EXPECT_EQ(pool().getConnectedDeviceCount(), 0);
    EXPECT_FALSE(pool().nextConnectedRecord());
    EXPECT_TRUE(pool().allConnectedRecords().isEmpty());

    auto &hub = SimulatedDeviceHub::instance();
    const QString folder = device("first", "SERIAL1");
    // The returned device is kept so the test can detach it later.
    auto sim = hub.attach(folder);
    // Arrivals are announced through the event loop, so the test spins until one is heard.
    ASSERT_TRUE(spinUntil([&] { return heard.connected.size() == 1; }));
    EXPECT_EQ(heard.connected, QStringList{"SERIAL1"});
    const DeviceRecordPtr first = pool().recordForKey("SERIAL1");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->uniqueKey(), "SERIAL1");
    EXPECT_EQ(first->deviceInfo()->serialNumber(), "SERIAL1");
    // The record, its information and its handle all report the same serial.
    EXPECT_EQ(first->deviceHandle()->serialNumber(), "SERIAL1");
    EXPECT_EQ(first->workFolder()->sessionFolderPath(), sessionFolder("SERIAL1"));
    EXPECT_TRUE(QFileInfo(sessionFolder("SERIAL1")).isDir());
    EXPECT_EQ(pool().nextConnectedRecord(), first);
    EXPECT_FALSE(first->deviceInfo()->isJailbreak()); // no "com.apple.afc2"
    EXPECT_FALSE(first->deviceInfo()->rootDir());

    // A second arrival of the serial number (listening restarted) replaces
    // the record and empties the folder.
    QFile stale(sessionFolder("SERIAL1") + "/stale");
    // A file placed in the folder, so the test can show that a second arrival empties it.
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    // Restarting listening makes the device that is still attached arrive a second time.
    pool().stopListen();
    pool().startListen();
    ASSERT_TRUE(spinUntil([&] { return heard.connected.size() == 2; }));
    // Still one record: the new one replaced the old one under the same key.
    EXPECT_EQ(pool().getConnectedDeviceCount(), 1);
    EXPECT_NE(pool().recordForKey("SERIAL1"), first);
    EXPECT_FALSE(QFile::exists(sessionFolder("SERIAL1") + "/stale"));
    EXPECT_TRUE(QFileInfo(sessionFolder("SERIAL1")).isDir());

    hub.detach(sim);
    ASSERT_TRUE(spinUntil([&] { return heard.disconnected.size() == 1; }));
    EXPECT_EQ(heard.disconnected, QStringList{"SERIAL1"});
    // Departure removes both the record and its folder.
    EXPECT_FALSE(pool().hasRecord("SERIAL1"));
    EXPECT_FALSE(QFileInfo::exists(sessionFolder("SERIAL1")));
    // The record a worker still holds stays usable as an object, but its
    // device calls fail.
    EXPECT_EQ(first->deviceInfo()->totalDataAvailable(), 0);
}

TEST_F(DeviceRegistryTest, DepartureOfAnUnregisteredSerialOnlyAnnouncesIt)
{
    auto sim = SimulatedDeviceHub::instance().attach(device("kept", "KEPT"));
    ASSERT_TRUE(spinUntil([&] { return heard.connected.size() == 1; }));
    // An unknown key and an empty key both leave the one record and its folder alone.
    pool().removeRecordForKey("NOT-THERE");
    pool().removeRecordForKey(QString());
    EXPECT_EQ(pool().getConnectedDeviceCount(), 1);
    EXPECT_TRUE(QFileInfo(sessionFolder("KEPT")).isDir());

    // The registry forgets the record first (say, on application exit);
    // the departure still posts the key and deletes nothing.
    pool().applicationWillTerminate();
    SimulatedDeviceHub::instance().detach(sim);
    ASSERT_TRUE(spinUntil([&] { return heard.disconnected.size() == 1; }));
    EXPECT_EQ(heard.disconnected, QStringList{"KEPT"});
    // The folder survives because the record had already been forgotten when the departure came.
    EXPECT_TRUE(QFileInfo(sessionFolder("KEPT")).isDir());
}

TEST_F(DeviceRegistryTest, LockedDeviceGivesOnePasscodeNoticeAndNoRecord)
{
    SimulatedDeviceHub::instance().attach(device("locked", "LOCKED", true));
    ASSERT_TRUE(spinUntil([&] { return heard.passcode.size() == 1; }));
    // Waits the full 100, so a second notice, if one were sent, would arrive before the count is
    // checked.
    spinUntil([] { return false; }, 100);
    EXPECT_EQ(heard.passcode.size(), 1);
    EXPECT_FALSE(heard.passcode.first().isEmpty()); // the localized text
    EXPECT_TRUE(heard.connected.isEmpty());
    // A locked device gets no record.
    EXPECT_EQ(pool().getConnectedDeviceCount(), 0);
}

TEST_F(DeviceRegistryTest, HostileSerialNumbersGetAWorkingFolderInsideSessionOnly)
{
    // Something the serial number would reach if it were used as a path.
    const QString support = AppFolders::supportPath();
    // A file beside Session that a serial such as "../victim.txt" would reach if it were joined to
    // the path.
    const QString victim = support + "/victim.txt";
    QFile f(victim);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("keep me");
    f.close();
    QDir().mkpath(support + "/Session");
    // A snapshot of Session's entries; the folder made for each hostile device has to be gone
    // again by the end.
    const QStringList before = QDir(support + "/Session").entryList(QDir::NoDotAndDotDot | QDir::AllEntries);

    int arrivals = 0;
    // Used as paths, these serials would climb out of Session, stay on Session itself or add a
    // subfolder; "x\\..\\y" is x\..\y once the C++ escapes are read.
    for (const QString &serial : QStringList{"..", "../victim.txt", "a/b", "x\\..\\y", "."}) {
        auto sim = SimulatedDeviceHub::instance().attach(device(QString("hostile%1").arg(arrivals), serial));
        ++arrivals;
        // arrivals counts the devices attached so far, so the third pass waits for three arrivals.
        ASSERT_TRUE(spinUntil([&] { return heard.connected.size() == arrivals; })) << serial.toStdString();
        const DeviceRecordPtr record = pool().recordForKey(serial);
        ASSERT_TRUE(record) << serial.toStdString();
        // A folder of its own, named by a hash of the serial number.
        const QFileInfo folder(record->workFolder()->sessionFolderPath());
        // The folder's parent is Session itself, not some place the serial points to.
        EXPECT_EQ(folder.absolutePath(), QFileInfo(support + "/Session").absoluteFilePath()) << serial.toStdString();
        EXPECT_TRUE(folder.fileName().startsWith("device-")) << serial.toStdString();
        EXPECT_TRUE(folder.isDir()) << serial.toStdString();
        SimulatedDeviceHub::instance().detach(sim);
        // Waits for each departure before the next device arrives, so the two counts stay in step.
        ASSERT_TRUE(spinUntil([&] { return heard.disconnected.size() == arrivals; }));
    }
    EXPECT_TRUE(QFile::exists(victim));
    EXPECT_TRUE(QFileInfo(support + "/Session").isDir());
    // The departures removed every folder they made, and Session is left exactly as it was.
    EXPECT_EQ(QDir(support + "/Session").entryList(QDir::NoDotAndDotDot | QDir::AllEntries), before);
}

TEST_F(DeviceRegistryTest, DeviceInformationAndHelpers)
{
    // Product type "iPad4,4" and a services list that includes com.apple.afc2, which the test
    // expects to mark the device as jailbroken and give it a root directory.
    const QString folder = device("info", "INFO", false, "iPad4,4", {"com.apple.afc", "com.apple.afc2"});
    SimulatedDeviceHub::instance().attach(folder);
    ASSERT_TRUE(spinUntil([&] { return heard.connected.size() == 1; }));
    const DeviceRecordPtr record = pool().recordForKey("INFO");
    ASSERT_TRUE(record);
    DeviceDetails *info = record->deviceInfo();
    EXPECT_EQ(info->deviceName(), "info phone");
    EXPECT_EQ(info->productVersion(), "8.3");
    EXPECT_EQ(info->productFamilyCode(), 4002);
    EXPECT_EQ(info->familyName(), "iPad_mini_2");
    EXPECT_TRUE(info->isJailbreak());
    EXPECT_TRUE(info->rootDir());
    EXPECT_TRUE(info->isIOSDevice());
    // Has to succeed before the disk figures are read.
    EXPECT_TRUE(info->refreshDiskUsage());
    EXPECT_EQ(info->totalDataAvailable(), 10485760);
    // 10485760 is 10 × 1024 × 1024 bytes.
    EXPECT_EQ(info->availableFreeSpace(), 0); // exactly the reserve
    EXPECT_EQ(info->totalDiskCapacity(), 16000000000LL);
    EXPECT_TRUE(info->isBatteryCharging());
    EXPECT_EQ(info->currentCapacity(), 77);
    EXPECT_EQ(DeviceRecord::pictureKind(record), 4);
    EXPECT_EQ(info->deviceName(), "info phone");
    EXPECT_FALSE(WorkingCopy::deviceHasDatabase(record)); // no photo database on this device
}

TEST(DeviceDetailsFamily, ProductTypeTable)
{
    // Lookup is case-sensitive: "iphone7,2" and the empty type both give code 0.
    const struct {
        const char *type;
        int code;
        const char *text;
    } cases[] = {
        {"iPhone7,2", 2009, "iPhone_6"},    {"iPhone7,1", 2010, "iPhone_6_Plus"}, {"iPod5,1", 1005, "iPod_Touch_5"},
        {"iPhone3,3", 2004, "iPhone_4"},    {"iPad2,5", 4001, "iPad_mini"},       {"iPad3,4", 3004, "iPad_4"},
        {"iPad5,4", 3006, "iPad_Air2"},     {"iPad3,5", 0, "iPod_Unknown"},       {"iPad4,6", 0, "iPod_Unknown"},
        {"iphone7,2", 0, "iPod_Unknown"},   {"", 0, "iPod_Unknown"},
    };
    // Each code is also turned back into text, so a code of 0 has to read "iPod_Unknown".
    for (const auto &c : cases) {
        const int code = DeviceDetails::familyOfProductType(c.type);
        EXPECT_EQ(code, c.code) << c.type;
        EXPECT_EQ(DeviceDetails::familyString(code), c.text) << c.type;
    }
    // A code that is not in the table reads "Unknown", unlike 0.
    EXPECT_EQ(DeviceDetails::familyString(12345), "Unknown");
}

} // namespace
