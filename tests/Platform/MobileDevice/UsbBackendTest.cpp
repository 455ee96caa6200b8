// The USB backend against the fake USB device service: pairing states,
// retries, services, and the service being absent.

#include "FakeUsbService.h"
#include "MobileDevice.h"
#include "PropertyList.h"
#include "TempDir.h"
#include "DeviceStatusText.h"
#include "UsbDeviceBackend.h"
#include "UsbLimits.h"
#include "UsbBoundedCall.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QtEndian>

#include <gtest/gtest.h>

#include <thread>

namespace {

template <typename Pred>
bool spinUntil(Pred done, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

bool writeDeviceFolder(const QString &folder, const QVariantMap &values, const QVariantMap &domains = {},
                       bool locked = false, const QStringList &services = {})
{
    QDir().mkpath(folder + "/Media");
    QVariantMap plist{{"Values", values}, {"Domains", domains}, {"PasscodeLocked", locked}, {"InterfaceType", 1}};
    if (!services.isEmpty())
        plist.insert("Services", services);
    return PropertyList::writeFile(folder + "/device.plist", plist, PropertyList::Format::Xml);
}

QString deviceFolder(const TempDir &dir, const QString &name, const QString &version = "8.3",
                     const QStringList &services = {})
{
    const QString folder = dir.file(name);
    writeDeviceFolder(folder,
                      {{"DeviceName", name + " phone"}, {"SerialNumber", name}, {"ProductVersion", version},
                       {"UniqueDeviceID", QString::fromLatin1(name.toLatin1().toHex()).leftJustified(40, '0')},
                       {"ProductType", "iPhone7,2"}},
                      {}, false, services);
    return folder;
}

using namespace MobileDeviceStatus;

// The USB backend over a fake USB device service, with one subscription
// that records what it hears.
class UsbBackendTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fake.useForThisProcess();
        backend.setRetryPolicy(std::chrono::milliseconds(30), 50);
        subscription = backend.subscribe([this](const std::shared_ptr<BackendDevice> &d, DeviceBackend::Message m) {
            events.push_back({std::static_pointer_cast<UsbDevice>(d), m});
        });
        ASSERT_NE(subscription, 0u);
    }
    void TearDown() override
    {
        backend.unsubscribe(subscription);
        // A device call given up (a pairing still making keys) ends before
        // the fake service and the process go.
        UsbBoundedCall::waitForRunning(std::chrono::seconds(60));
    }
    // The newest device announced as attached with this identifier. A
    // device announced again after the person trusted this computer comes
    // after the library's pairing, which makes keys: slow on a busy machine.
    std::shared_ptr<UsbDevice> attached(const QString &udid, size_t after = 0)
    {
        std::shared_ptr<UsbDevice> found;
        spinUntil(
            [&] {
                for (size_t i = after; i < events.size(); ++i)
                    if (events[i].second == DeviceBackend::Attached && events[i].first->udid() == udid)
                        found = events[i].first;
                return found != nullptr;
            },
            20000);
        return found;
    }
    std::shared_ptr<UsbDevice> attach(const QString &folder, FakeUsbService::Pairing pairing)
    {
        const QString udid = fake.attach(folder);
        fake.setPairing(udid, pairing);
        return attached(udid);
    }
    TempDir dir;
    FakeUsbService fake;
    UsbDeviceBackend &backend = UsbDeviceBackend::instance();
    DeviceBackend::Subscription subscription = 0;
    std::vector<std::pair<std::shared_ptr<UsbDevice>, DeviceBackend::Message>> events;
};

// Each way a device refuses this computer reaches its own status (the one
// the person must act on) on releases that validate the pairing (before 7)
// and on those that do not; its text says what to do.
TEST_F(UsbBackendTest, PairingRefusalsAnswerTheirStatusAndText)
{
    using P = FakeUsbService::Pairing;
    struct Case {
        P pairing;
        std::uint32_t before7, from7;
    };
    // A forgotten host: releases that validate first pair again, and the
    // device asks the person; the others refuse the session.
    const std::vector<Case> cases{{P::PasscodeLocked, kPasscodeLocked, kPasscodeLocked},
                                  {P::TrustPending, kTrustPending, kTrustPending},
                                  {P::TrustRefused, kTrustRefused, kTrustRefused},
                                  {P::HostUnknown, kTrustPending, kNotPaired}};
    QStringList texts;
    int n = 0;
    for (const QString version : {"6.1.3", "8.3"}) {
        for (const auto &[pairing, before7, from7] : cases) {
            const std::uint32_t status = version.startsWith('6') ? before7 : from7;
            auto d = attach(deviceFolder(dir, QString("P%1").arg(n++), version), pairing);
            ASSERT_TRUE(d);
            ASSERT_EQ(d->connect(), kSuccess);
            EXPECT_EQ(d->startSession(), status) << version.toStdString() << " case " << int(pairing);
            EXPECT_TRUE(needsPersonOnDevice(status));
            std::shared_ptr<AfcConnection> afc;
            EXPECT_EQ(d->startFileService("com.apple.afc", &afc), kNotConnected);
            texts << DeviceStatusText::describe(status);
        }
    }
    texts.removeDuplicates();
    EXPECT_EQ(texts.size(), 4) << "one text per state";
}

// A device waiting for the person is tried again by itself and announced
// afresh once it answers: at once on the device's "paired" event, or on the
// retry interval when the person only unlocked it.
TEST_F(UsbBackendTest, RetriesByItselfOnceUnlockedOrTrusted)
{
    using P = FakeUsbService::Pairing;
    for (const bool pairedEvent : {true, false}) {
        const auto d = attach(deviceFolder(dir, pairedEvent ? "TRUSTED" : "UNLOCKED"),
                              pairedEvent ? P::TrustPending : P::PasscodeLocked);
        ASSERT_TRUE(d);
        ASSERT_EQ(d->connect(), kSuccess);
        ASSERT_NE(d->startSession(), kSuccess);
        const size_t before = events.size();
        if (pairedEvent)
            fake.announcePaired(d->udid());
        else
            fake.setPairing(d->udid(), P::Paired);
        const auto again = attached(d->udid(), before);
        ASSERT_TRUE(again) << "announced again after " << (pairedEvent ? "trust" : "unlock");
        EXPECT_NE(again, d);
        EXPECT_TRUE(d->isGone()) << "the refused object is retired";
        bool detachedFirst = false;
        for (size_t i = before; i < events.size(); ++i)
            detachedFirst = detachedFirst || (events[i].first == d && events[i].second == DeviceBackend::Detached);
        EXPECT_TRUE(detachedFirst);
        ASSERT_EQ(again->connect(), kSuccess);
        EXPECT_EQ(again->startSession(), kSuccess);
        EXPECT_EQ(again->copyValue("", "ProductVersion").toString(), "8.3");
    }
}

// A device that keeps refusing is tried a bounded number of times and then
// left alone (no announcement), while its departure is still reported.
TEST_F(UsbBackendTest, RefusingDeviceIsTriedABoundedNumberOfTimes)
{
    backend.setRetryPolicy(std::chrono::milliseconds(10), 3);
    const auto d = attach(deviceFolder(dir, "REFUSED"), FakeUsbService::Pairing::TrustRefused);
    ASSERT_TRUE(d);
    ASSERT_EQ(d->connect(), kSuccess);
    ASSERT_EQ(d->startSession(), kTrustRefused);
    const size_t before = events.size();
    spinUntil([] { return false; }, 300);
    EXPECT_EQ(events.size(), before);
    fake.detach(d->udid());
    ASSERT_TRUE(spinUntil([&] { return events.size() == before + 1; }));
    EXPECT_EQ(events.back().second, DeviceBackend::Detached);
    EXPECT_TRUE(d->isGone());
}

TEST_F(UsbBackendTest, ServicesTheDeviceDoesNotOfferAreNotFound)
{
    const auto d = attach(deviceFolder(dir, "PLAIN"), FakeUsbService::Pairing::Paired);
    ASSERT_TRUE(d);
    ASSERT_EQ(d->connect(), kSuccess);
    std::shared_ptr<AfcConnection> afc;
    std::shared_ptr<ServiceChannel> channel;
    EXPECT_EQ(d->startFileService("com.apple.afc", &afc), kNotConnected) << "no session yet";
    ASSERT_EQ(d->startSession(), kSuccess);
    EXPECT_EQ(d->startFileService("com.apple.afc2", &afc), kServiceNotFound) << "offered only when jailbroken";
    EXPECT_FALSE(afc);
    EXPECT_EQ(d->startFileService("com.example.nothing", &afc), kServiceNotFound);
    EXPECT_EQ(d->startChannelService("com.example.nothing", &channel), kServiceNotFound);
    EXPECT_EQ(d->startChannelService("com.apple.mobile.house_arrest", &channel), kServiceNotFound);
    EXPECT_EQ(d->startFileService("com.apple.afc", &afc), kSuccess);
    ASSERT_TRUE(afc);
    // The device leaves: its services fail as closed, the device as gone.
    fake.detach(d->udid());
    ASSERT_TRUE(spinUntil([&] { return d->isGone(); }));
    QStringList names;
    EXPECT_EQ(afc->readDirectory("/", &names), kAfcNotConnected);
    EXPECT_EQ(d->startSession(), kDeviceGone);
    EXPECT_FALSE(d->copyValue("", "SerialNumber").isValid());
}

// A message service's receive waits for a device that takes its time (the
// library's receive gives up after a short slice; the channel loops), and
// ends when the device leaves instead of waiting on.
TEST_F(UsbBackendTest, ChannelReceiveWaitsForASlowDeviceAndEndsWhenItLeaves)
{
    const auto d = attach(deviceFolder(dir, "SLOW", "8.3", {"com.apple.afc", "com.example.echo"}),
                          FakeUsbService::Pairing::Paired);
    ASSERT_TRUE(d);
    ASSERT_EQ(d->connect(), kSuccess);
    ASSERT_EQ(d->startSession(), kSuccess);
    std::shared_ptr<ServiceChannel> channel;
    ASSERT_EQ(d->startChannelService("com.example.echo", &channel), kSuccess);
    std::shared_ptr<AfcConnection> none;
    EXPECT_EQ(channel->openFileService(&none), kAfcOpNotSupported);
    fake.setEchoDelay(1200);
    ASSERT_EQ(channel->send("ping", 4), 4);
    char buffer[16] = {};
    ASSERT_EQ(channel->receive(buffer, sizeof buffer), 4);
    EXPECT_EQ(QByteArray(buffer, 4), "ping");

    // Nothing will come: the device leaves while the receive waits.
    std::thread leave([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        fake.detach(d->udid());
    });
    EXPECT_EQ(channel->receive(buffer, sizeof buffer), -1);
    leave.join();
}

// Nothing is written to a real device: every changing call is refused
// before it reaches the device, reads work.
TEST_F(UsbBackendTest, RealDevicesAreReadOnly)
{
    const QString folder = deviceFolder(dir, "READONLY");
    QDir().mkpath(folder + "/Media/DCIM");
    QFile f(folder + "/Media/DCIM/IMG_0001.JPG");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("picture");
    f.close();
    const auto d = attach(folder, FakeUsbService::Pairing::Paired);
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->acceptsWrites());
    EXPECT_TRUE(d->isRealDevice());
    ASSERT_EQ(d->connect(), kSuccess);
    ASSERT_EQ(d->startSession(), kSuccess);
    std::shared_ptr<AfcConnection> afc;
    ASSERT_EQ(d->startFileService("com.apple.afc", &afc), kSuccess);
    std::uint64_t ref = 0;
    for (std::uint64_t mode : {AfcConnection::WriteOnly, AfcConnection::ReadWrite})
        EXPECT_EQ(afc->fileOpen("/DCIM/new.jpg", mode, &ref), kAfcPermissionDenied) << mode;
    EXPECT_EQ(afc->makeDirectory("/DCIM/new"), kAfcPermissionDenied);
    EXPECT_EQ(afc->removePath("/DCIM/IMG_0001.JPG"), kAfcPermissionDenied);
    EXPECT_EQ(afc->renamePath("/DCIM/IMG_0001.JPG", "/DCIM/moved.jpg"), kAfcPermissionDenied);
    EXPECT_EQ(afc->linkPath(2, "/DCIM/IMG_0001.JPG", "/DCIM/link.jpg"), kAfcPermissionDenied);
    EXPECT_EQ(afc->setModTime("/DCIM/IMG_0001.JPG", 0), kAfcPermissionDenied);
    ASSERT_EQ(afc->fileOpen("/DCIM/IMG_0001.JPG", AfcConnection::ReadOnly, &ref), kSuccess);
    EXPECT_EQ(afc->fileWrite(ref, "x", 1), kAfcPermissionDenied);
    EXPECT_EQ(afc->fileSetSize(ref, 0), kAfcPermissionDenied);
    char buffer[16];
    std::uint32_t length = sizeof buffer;
    ASSERT_EQ(afc->fileRead(ref, buffer, &length), kSuccess);
    EXPECT_EQ(QByteArray(buffer, int(length)), "picture");
    EXPECT_EQ(afc->fileClose(ref), kSuccess);
    EXPECT_EQ(QDir(folder + "/Media/DCIM").entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{"IMG_0001.JPG"});
}

// The application-container service: the whole container before 8.3, only
// the Documents folder from 8.3 on (the request is rewritten, so a sharing
// application is still reached).
TEST_F(UsbBackendTest, ContainerServiceHonoursThe83Limit)
{
    for (const QString version : {"7.1.2", "8.3", "8.4"}) {
        const QString folder = deviceFolder(dir, "APP" + QString(version).remove('.'), version,
                                            {"com.apple.afc", "com.apple.mobile.house_arrest"});
        QDir().mkpath(folder + "/Applications/com.example.app/Documents");
        QFile(folder + "/Applications/com.example.app/Documents/notes.txt").open(QIODevice::WriteOnly);
        const auto d = attach(folder, FakeUsbService::Pairing::Paired);
        ASSERT_TRUE(d);
        ASSERT_EQ(d->connect(), kSuccess);
        ASSERT_EQ(d->startSession(), kSuccess);
        std::shared_ptr<ServiceChannel> channel;
        ASSERT_EQ(d->startChannelService("com.apple.mobile.house_arrest", &channel), kSuccess);
        const QByteArray request =
            PropertyList::toXml(QVariantMap{{"Command", "VendContainer"}, {"Identifier", "com.example.app"}});
        char size[4];
        qToBigEndian<quint32>(quint32(request.size()), size);
        ASSERT_EQ(channel->send(size, 4), 4);
        ASSERT_EQ(channel->send(request.constData(), request.size()), request.size());
        QByteArray reply(4096, '\0');
        const qint64 n = channel->receive(reply.data(), reply.size());
        ASSERT_GT(n, 4);
        EXPECT_EQ(PropertyList::fromData(reply.mid(4, n - 4)).toMap().value("Status").toString(), "Complete");
        std::shared_ptr<AfcConnection> afc;
        ASSERT_EQ(channel->openFileService(&afc), kSuccess);
        channel.reset(); // the file service keeps the link
        QStringList names;
        ASSERT_EQ(afc->readDirectory("/", &names), kSuccess);
        names.removeAll(".");
        names.removeAll("..");
        EXPECT_EQ(names, QStringList(version == "7.1.2" ? "Documents" : "notes.txt")) << version.toStdString();
    }
}

// A device whose answers go wrong on the wire (no answer, a 2 GB length, an
// answer cut in the middle; in lockdown or in a file read) fails the call
// within the answer time-out with the status and text of what went wrong,
// and every later call of the device fails at once.
TEST_F(UsbBackendTest, MisbehavingAnswersEndWithinTheTimeoutAndSayWhy)
{
    using M = FakeUsbService::Misbehaviour;
    using C = FakeUsbService::Channel;
    struct Case {
        C channel;
        M how;
        std::uint32_t status;
        const char *text;
    };
    const Case cases[] = {
        {C::Lockdown, M::Silent, kDeviceNotAnswering, "did not answer within 0.3 s"},
        {C::Lockdown, M::HugeLength, kDeviceBadAnswer, "sent a 2 GB answer; at most 4 MB is accepted"},
        {C::Lockdown, M::CutShort, kDeviceNotAnswering, "stopped in the middle of an answer"},
        {C::FileReads, M::Silent, kDeviceNotAnswering, "did not answer within 0.3 s"},
        {C::FileReads, M::HugeLength, kDeviceBadAnswer, "sent a 2 GB answer"},
        {C::FileReads, M::CutShort, kDeviceNotAnswering, "stopped in the middle of an answer"},
    };
    UsbLimits::setAnswerTimeout(std::chrono::milliseconds(300));
    const qint64 boundMs = 300 + 700; // the time-out and some slack for a loaded machine
    int n = 0;
    for (const Case &c : cases) {
        const QString name = QString("FAULTY%1").arg(n++);
        SCOPED_TRACE(name.toStdString() + " " + c.text);
        const QString folder = deviceFolder(dir, name);
        QDir().mkpath(folder + "/Media/DCIM");
        QFile picture(folder + "/Media/DCIM/IMG_0001.JPG");
        ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
        picture.write(QByteArray(4096, 'p'));
        picture.close();
        const auto d = attach(folder, FakeUsbService::Pairing::Paired);
        ASSERT_TRUE(d);
        fake.setMisbehaviour(d->udid(), c.channel, c.how);
        ASSERT_EQ(d->connect(), kSuccess);
        QElapsedTimer t;
        t.start();
        std::uint32_t status = d->startSession();
        if (c.channel == C::FileReads) {
            ASSERT_EQ(status, kSuccess);
            std::shared_ptr<AfcConnection> afc;
            ASSERT_EQ(d->startFileService("com.apple.afc", &afc), kSuccess);
            std::uint64_t ref = 0;
            ASSERT_EQ(afc->fileOpen("/DCIM/IMG_0001.JPG", AfcConnection::ReadOnly, &ref), kSuccess);
            char buffer[4096];
            std::uint32_t length = sizeof buffer;
            t.restart();
            EXPECT_EQ(afc->fileRead(ref, buffer, &length), kAfcNotConnected);
            EXPECT_EQ(length, 0u);
            status = d->startFileService("com.apple.afc", &afc);
        }
        EXPECT_LT(t.elapsed(), boundMs);
        EXPECT_EQ(status, c.status);
        EXPECT_TRUE(d->problem().contains(c.text)) << d->problem().toStdString();
        // Not waited for again: later calls fail at once.
        t.restart();
        EXPECT_FALSE(d->copyValue("", "SerialNumber").isValid());
        EXPECT_EQ(d->startSession(), c.status);
        EXPECT_LT(t.elapsed(), 200);
    }
    UsbLimits::setAnswerTimeout(std::chrono::milliseconds(0));
}

// Events reach each subscriber on its own thread's event loop.
TEST_F(UsbBackendTest, EventsArriveOnTheSubscribingThread)
{
    QThread worker;
    worker.start();
    QObject context;
    context.moveToThread(&worker);
    std::atomic<QThread *> heardOn{nullptr};
    std::atomic<DeviceBackend::Subscription> id{0};
    QMetaObject::invokeMethod(
        &context,
        [&] {
            id = backend.subscribe([&](const std::shared_ptr<BackendDevice> &, DeviceBackend::Message) {
                heardOn = QThread::currentThread();
            });
        },
        Qt::BlockingQueuedConnection);
    fake.attach(deviceFolder(dir, "THREADED"));
    EXPECT_TRUE(spinUntil([&] { return heardOn.load() != nullptr; }));
    EXPECT_EQ(heardOn.load(), &worker);
    QMetaObject::invokeMethod(&context, [&] { backend.unsubscribe(id); }, Qt::BlockingQueuedConnection);
    worker.quit();
    worker.wait();
}

// Without the USB device service: a text a person can act on, a
// subscription that hears nothing and ends at once.
TEST(UsbBackendWithoutService, SaysSoAndKeepsWorking)
{
    TempDir dir;
    const QByteArray saved = qgetenv("USBMUXD_SOCKET_ADDRESS");
    const QString address = "UNIX:" + dir.file("no-such-socket");
    qputenv("USBMUXD_SOCKET_ADDRESS", address.toLocal8Bit());
    const QString problem = UsbDeviceBackend::serviceProblem();
    EXPECT_TRUE(problem.contains(address)) << problem.toStdString();
    EXPECT_TRUE(problem.contains("does not answer")) << problem.toStdString();
    auto &backend = UsbDeviceBackend::instance();
    int heard = 0;
    const auto id = backend.subscribe([&](const std::shared_ptr<BackendDevice> &, DeviceBackend::Message) { ++heard; });
    EXPECT_NE(id, 0u);
    spinUntil([] { return false; }, 100);
    EXPECT_EQ(heard, 0);
    EXPECT_TRUE(backend.attachedDevices().isEmpty());
    backend.unsubscribe(id);
    // With the service there, no problem is reported.
    {
        FakeUsbService fake;
        fake.useForThisProcess();
        EXPECT_TRUE(UsbDeviceBackend::serviceProblem().isEmpty());
    }
    qputenv("USBMUXD_SOCKET_ADDRESS", saved);
}

} // namespace
