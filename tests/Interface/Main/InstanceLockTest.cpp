// One instance at a time: a second lock on the same file is refused and
// names the holder; a released lock, or one left by a process that has
// ended, can be taken.

#include "InstanceLock.h"
#include "TempDir.h"

#include <QCoreApplication>
#include <QFile>
#include <QSysInfo>

#include <gtest/gtest.h>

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
