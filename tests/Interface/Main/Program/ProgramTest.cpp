// The snapvale program as a person starts it: a second start hands over to
// the one that runs and ends, and a termination request ends the program
// while a device's arrival waits for an answer that does not come.

#include "DeviceGenerator.h"
#include "FakeUsbService.h"
#include "TempDir.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace {

template <typename Pred>
bool waitUntil(Pred done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QThread::msleep(20);
    return done();
}

// The program with a home of its own (data, settings, cache), offscreen,
// and the USB device service given (none: a socket that does not exist).
class Program {
public:
    Program(const QString &home, const QString &usbAddress, const QStringList &args,
            const QMap<QString, QString> &extraEnv = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_DATA_HOME", home + "/data");
        env.insert("XDG_CONFIG_HOME", home + "/config");
        env.insert("XDG_CACHE_HOME", home + "/cache");
        // As in a desktop session (Qt warns on standard error without it).
        QDir().mkpath(home + "/runtime");
        QFile::setPermissions(home + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert("XDG_RUNTIME_DIR", home + "/runtime");
        env.insert("USBMUXD_SOCKET_ADDRESS", usbAddress.isEmpty() ? "UNIX:" + home + "/no-usb-service" : usbAddress);
        for (auto it = extraEnv.begin(); it != extraEnv.end(); ++it)
            env.insert(it.key(), it.value());
        process.setProcessEnvironment(env);
        process.start(SNAPVALE_APP_PATH, args);
    }
    ~Program()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    // Sends the signal and waits at most `ms` for the end: the exit code,
    // or -1 when it did not end normally in time.
    int endWith(int signal, int ms)
    {
        ::kill(pid_t(process.processId()), signal);
        if (!process.waitForFinished(ms) || process.exitStatus() != QProcess::NormalExit)
            return -1;
        return process.exitCode();
    }
    QProcess process;
};

QString supportFolder(const QString &home) { return home + "/data/com.norvix.Snapvale/Snapvale"; }

// The first start's socket for second starts, as a file: there once it
// listens.
QString handOverSocket(const QString &home)
{
    const QString lockPath = supportFolder(home) + "/snapvale.lock";
    const QByteArray hash = QCryptographicHash::hash(lockPath.toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    return QDir::tempPath() + QStringLiteral("/snapvale-%1-%2").arg(::getuid()).arg(QString::fromLatin1(hash));
}

QString makeDevice(const TempDir &dir, const QString &serial)
{
    DeviceOptions o;
    o.serialNumber = serial;
    o.cameraRoll = 2;
    o.library = o.stream = o.albums = 0;
    const QString folder = dir.file(serial);
    QString error;
    EXPECT_TRUE(DeviceGenerator::write(o, folder, &error)) << error.toStdString();
    return folder;
}

} // namespace

// A second start hands over to the first: it ends with 0 and a one-line
// note, and the first takes the simulated device it was given (its record
// appears). The first then ends on a termination request.
TEST(Program, ASecondStartHandsOverToTheFirstAndEnds)
{
    TempDir dir;
    const QString home = dir.file("home");
    const QString folder = makeDevice(dir, "HANDEDOVER");
    Program first(home, {}, {});
    ASSERT_TRUE(first.process.waitForStarted(10000));
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(handOverSocket(home)); }, 20000))
        << first.process.readAllStandardError().toStdString();

    Program second(home, {}, {"--simulate", folder});
    ASSERT_TRUE(second.process.waitForFinished(20000));
    EXPECT_EQ(second.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process.exitCode(), 0);
    const QByteArray note = second.process.readAllStandardError().trimmed();
    EXPECT_TRUE(note.startsWith("Snapvale is already running")) << note.toStdString();
    EXPECT_TRUE(note.contains("brought to the front")) << note.toStdString();
    EXPECT_FALSE(note.contains('\n')) << note.toStdString();

    // The first start made the record of the device handed over to it.
    EXPECT_TRUE(waitUntil([&] { return QFileInfo(supportFolder(home) + "/Session/HANDEDOVER").isDir(); }, 20000));
    EXPECT_EQ(first.endWith(SIGTERM, 10000), 0);
}

// A device whose lockdown never answers (within the minute the test gives
// it): its arrival waits off the event loop, so Ctrl+C or a termination
// request still ends the program at once, and normally.
TEST(Program, ATerminationRequestEndsTheProgramWhileAnArrivalHangs)
{
    TempDir dir;
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        const QString serial = signal == SIGTERM ? "HANGTERM" : "HANGINT";
        const QString folder = makeDevice(dir, serial);
        FakeUsbService fake;
        const QString udid = fake.attach(folder);
        ASSERT_FALSE(udid.isEmpty());
        fake.setMisbehaviour(udid, FakeUsbService::Channel::Lockdown, FakeUsbService::Misbehaviour::Silent);
        Program app(dir.file("home-" + serial), fake.socketAddress(), {},
                    {{"SNAPVALE_USB_ANSWER_TIMEOUT_MS", "60000"}});
        ASSERT_TRUE(app.process.waitForStarted(10000));
        // The arrival has asked the device and waits for its answer.
        ASSERT_TRUE(waitUntil([&] { return fake.lockdownRequests() > 0; }, 20000))
            << app.process.readAllStandardError().toStdString();
        QThread::msleep(300);
        QElapsedTimer t;
        t.start();
        EXPECT_EQ(app.endWith(signal, 10000), 0) << app.process.readAllStandardError().toStdString();
        EXPECT_LT(t.elapsed(), 5000);
    }
}
