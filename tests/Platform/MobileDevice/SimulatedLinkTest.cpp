// The link a simulated device can model: reading the "Link" dictionary,
// the wait of every file-service call and of every byte, the pipe shared by
// the device's connections, and departures during a wait.
//
// Times are lower bounds (what the link promises); the few upper bounds are
// loose and only tell a bounded wait from an unbounded one.

#include "MobileDeviceStatus.h"
#include "PropertyList.h"
#include "SimulatedDevice.h"
#include "SimulatedLinkConnection.h"
#include "TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>

using namespace MobileDeviceStatus;
using namespace std::chrono_literals;

namespace {

// Measures elapsed time on the steady clock, which only moves forward, so a wall-clock change
// during a test cannot shorten or stretch a measured wait.
double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Runs fn once and answers its duration in milliseconds. The tests compare this against the link's
// promised minimum wait, and sometimes against a loose maximum.
double timedMs(const std::function<void()> &fn)
{
    const auto start = std::chrono::steady_clock::now();
    fn();
    return msSince(start);
}

// A device folder whose device.plist holds `link` (nothing when invalid),
// with Media/DCIM/a.bin of `fileSize` bytes and an application container.
class SimulatedLinkTest : public ::testing::Test {
protected:
    // Builds the device folder, inserting the Link key only for a valid QVariant, so passing
    // QVariant() gives a device with no Link at all. It then connects and starts a session so
    // tests can open file services at once. EXPECT is used instead of ASSERT because gtest's
    // ASSERT macros need a function returning void.
    std::shared_ptr<SimulatedDevice> make(const QVariant &link, qint64 fileSize = 1000)
    {
        QVariantMap plist{{"Values", QVariantMap{{"SerialNumber", "LINK"}}},
                          {"Services", QStringList{"com.apple.afc", "com.apple.mobile.house_arrest"}}};
        if (link.isValid())
            plist.insert("Link", link);
        const QString folder = dir.file("device");
        // The media file service reaches this file as /DCIM/a.bin, so Media acts as that service's
        // root.
        QDir().mkpath(folder + "/Media/DCIM");
        // This is the container that the house_arrest VendContainer request for com.example.app
        // opens.
        QDir().mkpath(folder + "/Applications/com.example.app");
        EXPECT_TRUE(PropertyList::writeFile(folder + "/device.plist", plist, PropertyList::Format::Xml));
        QFile f(folder + "/Media/DCIM/a.bin");
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(fileSize, 'a'));
        f.close();
        auto d = SimulatedDevice::open(folder);
        EXPECT_TRUE(d);
        EXPECT_EQ(d->connect(), kSuccess);
        EXPECT_EQ(d->startSession(), kSuccess);
        return d;
    }
    // Each call starts a separate file-service connection; the shared-pipe test uses this to get
    // two connections to one device.
    static std::shared_ptr<AfcConnection> media(const std::shared_ptr<SimulatedDevice> &d)
    {
        std::shared_ptr<AfcConnection> afc;
        EXPECT_EQ(d->startFileService("com.apple.afc", &afc), kSuccess);
        return afc;
    }
    // Reads the whole of a.bin in 64 KiB requests; answers the bytes read.
    static qint64 readAll(const std::shared_ptr<AfcConnection> &afc)
    {
        // Answers -1 if the open or any read fails. On that path the handle is not closed.
        std::uint64_t ref = 0;
        if (afc->fileOpen("/DCIM/a.bin", AfcConnection::ReadOnly, &ref) != kSuccess)
            return -1;
        std::vector<char> buffer(64 * 1024);
        qint64 total = 0;
        // The loop ends on the first read that answers 0 bytes. For 200000 bytes: three full reads
        // give 196608, a fourth gives 3392, and a fifth gives 0, for a total of 200000.
        for (;;) {
            // n is reset on every pass because fileRead overwrites it with the count actually
            // read.
            std::uint32_t n = std::uint32_t(buffer.size());
            if (afc->fileRead(ref, buffer.data(), &n) != kSuccess)
                return -1;
            if (n == 0)
                break;
            total += n;
        }
        afc->fileClose(ref);
        return total;
    }
    TempDir dir;
};

// Clamping is not always a problem: a huge latency is capped and reported, but a huge rate is
// capped silently. A negative latency is zeroed while the valid rate beside it is kept.
TEST(SimulatedLinkSettings, LinkDictionaryIsReadWithBounds)
{
    using S = SimulatedLink::Settings;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // A default-constructed Settings is the off link, with no latency and no rate. Absent, empty
    // and all-zero dictionaries must all read as this.
    const S off;
    struct Case {
        const char *what;
        QVariant link;
        S expected;
        bool problem;
    } cases[] = {
        {"absent", QVariant(), off, false},
        {"empty", QVariantMap{}, off, false},
        {"zeros", QVariantMap{{"RequestLatency", 0.0}, {"BytesPerSecond", 0}}, off, false},
        {"usb2", QVariantMap{{"RequestLatency", 0.001}, {"BytesPerSecond", 30000000}}, SimulatedLink::usb2(), false},
        {"whole seconds", QVariantMap{{"RequestLatency", qint64(1)}}, S{1s, 0}, false},
        {"real rate", QVariantMap{{"BytesPerSecond", 2.5e6}}, S{0ns, 2500000}, false},
        {"not a dictionary", QVariant("usb2"), off, true},
        {"unknown key", QVariantMap{{"Latency", 0.001}}, off, true},
        {"negative latency", QVariantMap{{"RequestLatency", -0.5}, {"BytesPerSecond", 30000000}}, S{0ns, 30000000},
         true},
        {"NaN latency", QVariantMap{{"RequestLatency", nan}}, off, true},
        {"latency as text", QVariantMap{{"RequestLatency", "0.001"}}, off, true},
        {"huge latency", QVariantMap{{"RequestLatency", 86400.0}}, S{SimulatedLink::kMaxLatency, 0}, true},
        {"infinite latency", QVariantMap{{"RequestLatency", inf}}, S{SimulatedLink::kMaxLatency, 0}, true},
        {"negative rate", QVariantMap{{"BytesPerSecond", qint64(-30000000)}}, off, true},
        {"NaN rate", QVariantMap{{"BytesPerSecond", nan}}, off, true},
        {"crawling rate", QVariantMap{{"BytesPerSecond", 1}}, S{0ns, SimulatedLink::kMinBytesPerSecond}, true},
        {"huge rate", QVariantMap{{"BytesPerSecond", 1e300}}, S{0ns, SimulatedLink::kMaxBytesPerSecond}, false},
    };
    for (const Case &c : cases) {
        QStringList problems;
        const S got = SimulatedLink::parse(c.link, &problems);
        // Durations are compared by their count, so the expected and parsed values must use the
        // same duration unit.
        EXPECT_EQ(got.requestLatency.count(), c.expected.requestLatency.count()) << c.what;
        EXPECT_EQ(got.bytesPerSecond, c.expected.bytesPerSecond) << c.what;
        // problem only records whether any text was reported; the text is printed to explain a
        // failure.
        EXPECT_EQ(!problems.isEmpty(), c.problem) << c.what << ": " << problems.join("; ").toStdString();
    }
    // What the generator writes reads back the same through a file.
    TempDir dir;
    ASSERT_TRUE(PropertyList::writeFile(dir.file("p.plist"), SimulatedLink::toPlist(SimulatedLink::usb2()),
                                        PropertyList::Format::Xml));
    EXPECT_EQ(SimulatedLink::parse(PropertyList::readFile(dir.file("p.plist"))), SimulatedLink::usb2());
    // An off link produces an empty dictionary, so writing it adds no Link keys.
    EXPECT_TRUE(SimulatedLink::toPlist(off).isEmpty());
}

TEST_F(SimulatedLinkTest, EveryFileServiceCallWaitsTheLatency)
{
    // 0.02 s is 20 ms of latency per call. Each check allows 19.5 ms to absorb clock rounding.
    auto d = make(QVariantMap{{"RequestLatency", 0.02}});
    auto afc = media(d);
    std::uint64_t ref = 0;
    // The handle is opened read-write so fileWrite and fileSetSize in the table succeed on it.
    ASSERT_EQ(afc->fileOpen("/DCIM/a.bin", AfcConnection::ReadWrite, &ref), kSuccess);
    char buffer[16];
    QMap<QString, QString> info;
    QStringList names;
    std::uint64_t position = 0;
    // Order matters: linkPath needs /New from makeDirectory; renamePath moves the link it made;
    // removePath deletes the renamed link; fileClose comes last because the other handle calls use
    // ref.
    struct Call {
        const char *name;
        std::function<std::uint32_t()> call;
    } calls[] = {
        {"fileInfo", [&] { return afc->fileInfo("/DCIM/a.bin", &info); }},
        {"deviceInfo", [&] { return afc->deviceInfo(&info); }},
        {"readDirectory", [&] { return afc->readDirectory("/DCIM", &names); }},
        {"makeDirectory", [&] { return afc->makeDirectory("/New"); }},
        {"linkPath", [&] { return afc->linkPath(2, "/DCIM/a.bin", "/New/l"); }},
        {"renamePath", [&] { return afc->renamePath("/New/l", "/New/m"); }},
        {"removePath", [&] { return afc->removePath("/New/m"); }},
        {"setModTime", [&] { return afc->setModTime("/DCIM/a.bin", 1000000000ULL * 1400000000ULL); }},
        {"fileOpen", [&] {
             std::uint64_t other = 0;
             const auto s = afc->fileOpen("/DCIM/a.bin", AfcConnection::ReadOnly, &other);
             afc->fileClose(other); // its own wait is not counted here
             return s;
         }},
        {"fileRead", [&] {
             std::uint32_t n = sizeof buffer;
             return afc->fileRead(ref, buffer, &n);
         }},
        {"fileWrite", [&] { return afc->fileWrite(ref, "xy", 2); }},
        {"fileSeek", [&] { return afc->fileSeek(ref, 0, 0); }},
        {"fileTell", [&] { return afc->fileTell(ref, &position); }},
        {"fileSetSize", [&] { return afc->fileSetSize(ref, 1000); }},
        {"fileLock", [&] { return afc->fileLock(ref, 2); }},
        {"fileClose", [&] { return afc->fileClose(ref); }},
    };
    for (const Call &c : calls) {
        // status starts as a non-success value, so the check only passes if the call itself
        // returns kSuccess.
        std::uint32_t status = 1;
        const double ms = timedMs([&] { status = c.call(); });
        EXPECT_EQ(status, kSuccess) << c.name;
        EXPECT_GE(ms, 19.5) << c.name;
    }

    // The application-container file service goes through the same link.
    std::shared_ptr<ServiceChannel> channel;
    ASSERT_EQ(d->startChannelService("com.apple.mobile.house_arrest", &channel), kSuccess);
    const QByteArray request =
        PropertyList::toXml(QVariantMap{{"Command", "VendContainer"}, {"Identifier", "com.example.app"}});
    // This is a 4-byte big-endian length prefix with only the low 16 bits filled, which holds for
    // requests under 65536 bytes. A 300-byte request gives {0, 0, 1, 44}.
    char size[4] = {0, 0, char(request.size() >> 8), char(request.size() & 0xff)};
    channel->send(size, 4);
    channel->send(request.constData(), request.size());
    std::shared_ptr<AfcConnection> container;
    // The reply to VendContainer is not read; the file service is opened straight from the
    // channel.
    ASSERT_EQ(channel->openFileService(&container), kSuccess);
    EXPECT_GE(timedMs([&] { EXPECT_EQ(container->readDirectory("/", &names), kSuccess); }), 19.5);
}

TEST_F(SimulatedLinkTest, BytesWaitForTheRateOnOnePipePerDevice)
{
    // 200,000 bytes at 2,000,000 bytes per second: 100 ms each way.
    auto d = make(QVariantMap{{"BytesPerSecond", 2000000}}, 200000);
    auto afc = media(d);
    qint64 read = 0;
    // 99 ms leaves 1 ms of slack below the 100 ms the rate demands.
    EXPECT_GE(timedMs([&] { read = readAll(afc); }), 99.0);
    EXPECT_EQ(read, 200000);

    std::uint64_t ref = 0;
    // WriteOnly creates b.bin, which does not exist in the folder yet.
    ASSERT_EQ(afc->fileOpen("/DCIM/b.bin", AfcConnection::WriteOnly, &ref), kSuccess);
    const QByteArray data(200000, 'b');
    // The whole 200000 bytes go in one call, so that single call must carry the full 100 ms wait.
    EXPECT_GE(timedMs([&] { EXPECT_EQ(afc->fileWrite(ref, data.constData(), std::uint32_t(data.size())), kSuccess); }),
              99.0);
    afc->fileClose(ref);

    // Two connections reading at once share the pipe: both together take
    // as long as reading twice on one.
    auto other = media(d);
    qint64 a = 0, b = 0;
    // Together the two connections move 400000 bytes, which at 2,000,000 bytes per second is 200
    // ms. If each connection had its own pipe, both would finish in about 100 ms and this check
    // would fail.
    const double together = timedMs([&] {
        std::thread t([&] { b = readAll(other); });
        a = readAll(afc);
        t.join();
    });
    EXPECT_EQ(a, 200000);
    EXPECT_EQ(b, 200000);
    EXPECT_GE(together, 199.0);
}

TEST_F(SimulatedLinkTest, WithoutALinkNothingWaits)
{
    // Passing QVariant() leaves the Link key out of device.plist entirely.
    auto d = make(QVariant(), 200000);
    EXPECT_TRUE(d->link().isOff());
    auto afc = media(d);
    // No link: the files are served directly.
    EXPECT_FALSE(std::dynamic_pointer_cast<SimulatedLinkConnection>(afc));
    QMap<QString, QString> info;
    const double ms = timedMs([&] {
        for (int i = 0; i < 300; ++i)
            EXPECT_EQ(afc->fileInfo("/DCIM/a.bin", &info), kSuccess);
        EXPECT_EQ(readAll(afc), 200000);
    });
    // Loose: even a millisecond per request would pass 300 ms.
    EXPECT_LT(ms, 300.0) << "300 requests and 200 KB as if behind a link";
}

TEST_F(SimulatedLinkTest, HostileLinkValuesStayBounded)
{
    // One byte per second would take a day for this file; the rate is
    // raised to the minimum, so it takes about 100 ms.
    auto d = make(QVariantMap{{"RequestLatency", std::numeric_limits<double>::quiet_NaN()},
                              {"BytesPerSecond", 1}},
                  100000);
    EXPECT_EQ(d->link().settings().bytesPerSecond, SimulatedLink::kMinBytesPerSecond);
    // The NaN latency reads as zero, so only the rate governs the read time below.
    EXPECT_EQ(d->link().settings().requestLatency.count(), 0);
    auto afc = media(d);
    qint64 read = 0;
    const double ms = timedMs([&] { read = readAll(afc); });
    EXPECT_EQ(read, 100000);
    EXPECT_GE(ms, 99.0);
    // The upper bound only separates a bounded wait from the day that one byte per second would
    // take.
    EXPECT_LT(ms, 2000.0);
}

TEST_F(SimulatedLinkTest, DepartureEndsAWaitSoon)
{
    // A request waiting the longest latency, cut short by a detach.
    auto d = make(QVariantMap{{"RequestLatency", 1.0}});
    auto afc = media(d);
    std::thread leaver([&] {
        // The 50 ms sleep lets the request start its wait before the device leaves. The 500 ms
        // bound then shows the wait ended at the departure, not after the full latency.
        std::this_thread::sleep_for(50ms);
        d->detach();
    });
    QMap<QString, QString> info;
    std::uint32_t status = 0;
    const double ms = timedMs([&] { status = afc->fileInfo("/DCIM/a.bin", &info); });
    leaver.join();
    EXPECT_EQ(status, kAfcNotConnected);
    EXPECT_LT(ms, 500.0);
}

TEST_F(SimulatedLinkTest, DepartureEndsATransferSoon)
{
    // A read of one second's worth of bytes, cut short by a detach.
    auto d = make(QVariantMap{{"BytesPerSecond", 1000000}}, 1000000);
    auto afc = media(d);
    std::uint64_t ref = 0;
    ASSERT_EQ(afc->fileOpen("/DCIM/a.bin", AfcConnection::ReadOnly, &ref), kSuccess);
    std::thread leaver([&] {
        std::this_thread::sleep_for(50ms);
        d->detach();
    });
    // 1,000,000 bytes at 1,000,000 bytes per second is one second, far longer than the 50 ms
    // before the detach.
    std::vector<char> buffer(1000000);
    std::uint32_t n = std::uint32_t(buffer.size());
    std::uint32_t status = 0;
    const double ms = timedMs([&] { status = afc->fileRead(ref, buffer.data(), &n); });
    leaver.join();
    EXPECT_EQ(status, kAfcNotConnected);
    // A read cut short answers no bytes at all, not the part that had arrived before the
    // departure.
    EXPECT_EQ(n, 0u) << "no bytes from a device that left before they arrived";
    EXPECT_LT(ms, 500.0);
    // The handle is still released.
    EXPECT_EQ(afc->fileClose(ref), kSuccess);
    EXPECT_EQ(afc->fileClose(ref), kAfcInvalidArgument);
}

} // namespace
