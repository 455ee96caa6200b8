// The sync-connection call set: references, reads and the choice of transport.

#include "AirTrafficHost.h"

#include <QThread>

#include <gtest/gtest.h>

#include <condition_variable>
#include <thread>

namespace {

// A transport that never says anything until it is closed.
class QuietTransport : public AirTrafficTransport {
public:
    // send keeps every message in sent and always reports success, so the first test can count
    // what reached the transport: exactly one message, the SendHostInfo made while the connection
    // was still open.
    std::uint32_t send(const QVariantMap &m) override
    {
        sent << m;
        return AirTrafficHostStatus::kSuccess;
    }
    // receive waits in 5 ms slices, not in one long wait, and checks closed first, then the cancel
    // flag, then the deadline. A close therefore wins over a cancel or a timeout that holds at the
    // same time, and a flag set by another thread without a notify is still seen within about one
    // slice.
    ATReadEnd receive(QVariantMap *, Clock::time_point deadline, const std::atomic<bool> *cancel) override
    {
        std::unique_lock lock(mutex);
        for (;;) {
            if (closed)
                return ATReadEnd::NoMoreMessages;
            if (cancel && cancel->load())
                return ATReadEnd::Cancelled;
            if (Clock::now() >= deadline)
                return ATReadEnd::TimedOut;
            wake.wait_for(lock, std::chrono::milliseconds(5));
        }
    }
    // close takes the same mutex as receive, so a blocked reader sees closed at its next check.
    // closes counts every call, which lets the tests prove the transport was closed once even
    // after extra Release and Invalidate calls.
    void close() override
    {
        std::lock_guard lock(mutex);
        closed = true;
        ++closes;
        wake.notify_all();
    }
    QList<QVariantMap> sent;
    std::mutex mutex;
    std::condition_variable wake;
    bool closed = false;
    int closes = 0;
};

// Every lifecycle call succeeds and both service starts return 1, so this device never hands out a
// service; only its pointer identity matters, to the factory below.
class FakeDevice : public BackendDevice {
public:
    int interfaceType() const override { return 1; }
    std::uint32_t connect() override { return 0; }
    std::uint32_t disconnect() override { return 0; }
    std::uint32_t startSession() override { return 0; }
    std::uint32_t stopSession() override { return 0; }
    QVariant copyValue(const QString &, const QString &) const override { return {}; }
    std::uint32_t startFileService(const QString &, std::shared_ptr<AfcConnection> *) override { return 1; }
    std::uint32_t startChannelService(const QString &, std::shared_ptr<ServiceChannel> *) override { return 1; }
};

class AirTrafficHostTest : public ::testing::Test {
protected:
    // The factory answers with the QuietTransport only for the served device and with nullptr for
    // any other; ADeviceNoTransportServesGetsAReason relies on that. The id is kept so that
    // TearDown removes this factory and factories from earlier tests do not pile up.
    void SetUp() override
    {
        id = AirTrafficHost::addTransportFactory(
            [this](const AMDeviceRef &d, const QString &, QString *) -> std::shared_ptr<AirTrafficTransport> {
                return d == served ? transport : nullptr;
            });
    }
    void TearDown() override { AirTrafficHost::removeTransportFactory(id); }
    int id = 0;
    std::shared_ptr<FakeDevice> served = std::make_shared<FakeDevice>();
    std::shared_ptr<QuietTransport> transport = std::make_shared<QuietTransport>();
};

TEST_F(AirTrafficHostTest, TheLastReferenceGivenBackClosesTheConnection)
{
    // Count trace: create gives 1 and Retain makes 2. The first Release goes back to 1 and does
    // not close, and the second reaches 0 and closes the transport once.
    const auto c = ATHostConnectionCreateWithLibrary("11.3", served, 0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(ATHostConnectionReferenceCount(c), 1);
    EXPECT_EQ(ATHostConnectionRetain(c), 0u);
    EXPECT_EQ(ATHostConnectionReferenceCount(c), 2);
    ATHostConnectionRelease(c);
    EXPECT_EQ(transport->closes, 0);
    EXPECT_EQ(ATHostConnectionSendHostInfo(c, {}), 0u);
    ATHostConnectionRelease(c);
    EXPECT_EQ(transport->closes, 1);
    // Every call on a closed connection fails; giving back more is harmless.
    EXPECT_EQ(ATHostConnectionSendHostInfo(c, {}), AirTrafficHostStatus::kInvalidConnection);
    EXPECT_EQ(ATHostConnectionRetain(c), AirTrafficHostStatus::kInvalidConnection);
    ATReadEnd end = ATReadEnd::Message;
    EXPECT_FALSE(ATHostConnectionReadMessage(c, {}, &end).has_value());
    EXPECT_EQ(end, ATReadEnd::NoMoreMessages);
    ATHostConnectionRelease(c);
    ATHostConnectionInvalidate(c);
    EXPECT_EQ(transport->closes, 1);
    // A null connection fails the same way.
    EXPECT_EQ(ATHostConnectionSendFileError(nullptr, "X", "Photo", 3), AirTrafficHostStatus::kInvalidConnection);
    EXPECT_EQ(transport->sent.size(), 1);
}

TEST_F(AirTrafficHostTest, ReadsEndAtTheirBoundOnCancelAndWhenInvalidatedElsewhere)
{
    const auto c = ATHostConnectionCreateWithLibrary("11.3", served, 0);
    ATReadEnd end = ATReadEnd::Message;
    // QuietTransport never delivers, so a read with a bound of 20 and no cancel flag can only end
    // with TimedOut.
    EXPECT_FALSE(ATHostConnectionReadMessage(c, {20, nullptr}, &end).has_value());
    EXPECT_EQ(end, ATReadEnd::TimedOut);

    std::atomic<bool> cancel{false};
    std::thread canceller([&] {
        QThread::msleep(30);
        cancel = true;
    });
    // Another thread sets the flag after about 30 ms, and the read reports Cancelled rather than
    // TimedOut.
    EXPECT_FALSE(ATHostConnectionReadMessage(c, {-1, &cancel}, &end).has_value());
    canceller.join();
    EXPECT_EQ(end, ATReadEnd::Cancelled);

    // An unbounded read wakes when another thread closes the connection.
    std::thread closer([&] {
        QThread::msleep(30);
        ATHostConnectionInvalidate(c);
    });
    EXPECT_FALSE(ATHostConnectionReadMessage(c, {}, &end).has_value());
    closer.join();
    EXPECT_EQ(end, ATReadEnd::NoMoreMessages);
}

TEST_F(AirTrafficHostTest, MessageNamesAreCommandTextsOnly)
{
    // A name is returned only when Command holds text. A numeric Command, or no Command at all,
    // gives an empty name.
    EXPECT_EQ(ATCFMessageGetName({{"Command", "SyncAllowed"}}), "SyncAllowed");
    EXPECT_EQ(ATCFMessageGetName({{"Command", 7}}), "");
    EXPECT_EQ(ATCFMessageGetName({{"Params", QVariantMap()}}), "");
}

TEST_F(AirTrafficHostTest, ADeviceNoTransportServesGetsAReason)
{
    QString reason;
    // A device for which no factory yields a transport gets no connection, and reason is filled
    // with the host's fixed unsupported-device text.
    EXPECT_EQ(ATHostConnectionCreateWithLibrary("11.3", std::make_shared<FakeDevice>(), 0, &reason), nullptr);
    EXPECT_EQ(reason, AirTrafficHost::unsupportedDeviceReason());
    // A null device is refused the same way, with nullptr.
    EXPECT_EQ(ATHostConnectionCreateWithLibrary("11.3", nullptr, 0, &reason), nullptr);
}

} // namespace
