// One instance at a time: a second lock on the same file is refused and
// names the holder; a released lock, or one left by a process that has
// ended, can be taken; a second start hands its request to the first.

#include "InstanceLock.h"
#include "RunningInstance.h"
#include "TempDir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QSysInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(InstanceLock, ASecondInstanceIsRefusedUntilTheFirstReleases)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("snapvale.lock"));
    InstanceLock first(path);
    ASSERT_TRUE(first.acquire());
    InstanceLock second(path);
    EXPECT_FALSE(second.acquire());
    EXPECT_EQ(second.holder(), QStringLiteral("process %1").arg(QCoreApplication::applicationPid()));
    first.release();
    EXPECT_TRUE(second.acquire());
}

TEST(InstanceLock, ALockLeftByAnEndedProcessIsTakenOver)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("snapvale.lock"));
    {
        // The lock file format: pid, application name, host name; a
        // process number no process has.
        QFile stale(path);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("2147483646\n" + QCoreApplication::applicationName().toUtf8() + "\n" +
                    QSysInfo::machineHostName().toUtf8() + "\n");
    }
    InstanceLock lock(path);
    EXPECT_TRUE(lock.acquire());
}

// A second start hands its request to the first over the local socket: the
// first hears it with the folders, the second learns it was taken. With
// nobody listening the hand-over fails at once with a reason, and a request
// that is none is dropped without an answer.
TEST(RunningInstance, ASecondStartHandsItsRequestToTheFirst)
{
    TempDir dir;
    const QString name = RunningInstance::serverName(dir.file(QStringLiteral("snapvale.lock")));
    EXPECT_NE(name, RunningInstance::serverName(dir.file(QStringLiteral("other/snapvale.lock"))));
    QString why;
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(RunningInstance::handOver(name, {}, 5000, &why));
    EXPECT_LT(t.elapsed(), 2000);
    EXPECT_FALSE(why.isEmpty());

    RunningInstance first(name);
    ASSERT_TRUE(first.listen());
    QList<QStringList> heard;
    QObject::connect(&first, &RunningInstance::activationRequested,
                     [&](const QStringList &folders) { heard << folders; });
    // The second start waits for the answer: on a thread of its own, while
    // this one runs the first's events.
    std::atomic<int> handedOver{-1};
    std::thread second([&] {
        QString error;
        handedOver = RunningInstance::handOver(name, {"/devices/one", "/devices/two"}, 5000, &error) ? 1 : 0;
    });
    t.restart();
    while (handedOver.load() < 0 && t.elapsed() < 6000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    second.join();
    EXPECT_EQ(handedOver.load(), 1);
    ASSERT_EQ(heard.size(), 1);
    EXPECT_EQ(heard.front(), QStringList({"/devices/one", "/devices/two"}));

    QLocalSocket stranger;
    stranger.connectToServer(name);
    ASSERT_TRUE(stranger.waitForConnected(2000));
    stranger.write("{\"activate\": false}\n");
    stranger.flush();
    t.restart();
    while (stranger.state() != QLocalSocket::UnconnectedState && t.elapsed() < 3000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        stranger.waitForReadyRead(10);
    }
    EXPECT_EQ(stranger.state(), QLocalSocket::UnconnectedState);
    EXPECT_TRUE(stranger.readAll().isEmpty());
    EXPECT_EQ(heard.size(), 1);
}
