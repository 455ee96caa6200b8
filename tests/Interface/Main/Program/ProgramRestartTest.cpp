// The real program, ended the hard way while it holds the demo device (as a
// crash ends it), leaves its demo folder, its locks and its temporary files
// behind; the next start must take the locks over and clear the leftovers.

#include "TempDir.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>
#include <csignal>

namespace {

struct ProgramHome {
    TempDir home;
    QString support() const { return home.file("data/com.norvix.Snapvale/Snapvale"); }
    QString temp() const { return home.file("tmp"); }

    QProcessEnvironment environment() const
    {
        QDir().mkpath(temp());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_DATA_HOME", home.file("data"));
        env.insert("XDG_CONFIG_HOME", home.file("config"));
        env.insert("XDG_CACHE_HOME", home.file("cache"));
        env.insert("TMPDIR", temp());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("USBMUXD_SOCKET_ADDRESS", "UNIX:/nonexistent/snapvale-tests-usbmuxd");
        return env;
    }
    QStringList demoFolders() const
    {
        return QDir(temp()).entryList({"snapvale-demo-*"}, QDir::Dirs | QDir::NoDotAndDotDot);
    }
    QStringList sessionLocks() const { return QDir(support() + "/Session").entryList({"*.lock"}, QDir::Files); }
};

bool waitUntil(const std::function<bool()> &done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}

} // namespace

TEST(ProgramRestart, AStartAfterAHardEndClearsWhatTheEndedProgramLeft)
{
    ProgramHome h;
    {
        QProcess first;
        first.setProcessEnvironment(h.environment());
        first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        first.setStandardOutputFile(QProcess::nullDevice());
        first.start(SNAPVALE_APP_PATH, {"--demo"});
        ASSERT_TRUE(first.waitForStarted());
        // The device is taken once its session lock is there.
        ASSERT_TRUE(waitUntil([&] { return !h.sessionLocks().isEmpty(); }, 120000));
        ::kill(pid_t(first.processId()), SIGKILL);
        ASSERT_TRUE(first.waitForFinished(10000));
    }
    // What the ended program left.
    ASSERT_EQ(h.demoFolders().size(), 1);
    ASSERT_FALSE(h.sessionLocks().isEmpty());
    ASSERT_TRUE(QFileInfo::exists(h.support() + "/snapvale.lock"));
    QDir().mkpath(h.support() + "/tmp/left");

    QProcess second;
    second.setProcessEnvironment(h.environment());
    const QString shot = h.home.file("shot.png");
    second.start(SNAPVALE_APP_PATH, {"--demo", "--screenshot", shot});
    ASSERT_TRUE(second.waitForFinished(180000));
    const QByteArray err = second.readAllStandardError();
    ASSERT_EQ(second.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(second.exitCode(), 0) << err.toStdString();
    EXPECT_FALSE(err.contains("already running")) << err.toStdString();
    EXPECT_FALSE(err.contains("is working on this device")) << err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(shot));
    // Its own folder and locks went at its quit; the leftovers at its start.
    EXPECT_TRUE(h.demoFolders().isEmpty()) << h.demoFolders().join(' ').toStdString();
    EXPECT_TRUE(h.sessionLocks().isEmpty()) << h.sessionLocks().join(' ').toStdString();
    EXPECT_FALSE(QFileInfo::exists(h.support() + "/snapvale.lock"));
    EXPECT_FALSE(QFileInfo::exists(h.support() + "/tmp/left"));
}
