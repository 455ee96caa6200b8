// `snapvale-cli export` and `snapvale-cli delete-camera-roll` on generated simulated devices.

#include "CliProcess.h"
#include "DeviceGenerator.h"
#include "TempDir.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

namespace {

// Each call starts a fresh tool process with the given arguments.
CliResult cli(const QStringList &args) { return runCli(SNAPVALE_CLI_PATH, args); }

class CliTransfers : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Three albums, two of them titled "Trip", let the export test check how folder names
        // collide. Every case shares this small device.
        DeviceOptions o;
        o.cameraRoll = 4;
        o.library = 4;
        o.stream = 0;
        o.albums = 3;
        o.albumTitles = {"Trip", "Trip", "Flag"};
        o.pictureSize = {32, 24};
        QString error;
        ASSERT_TRUE(DeviceGenerator::write(o, device(), &error)) << error.toStdString();
        // The export target folder is created before any test runs the export.
        QDir().mkpath(target());
    }
    QString device() const { return dir.file("device"); }
    QString target() const { return dir.file("out"); }
    // Lists every exported file relative to "Snapvale export", sorted. The first path section of
    // each entry is therefore the folder a picture went to.
    QStringList exported() const
    {
        QStringList out;
        const QString root = target() + "/Snapvale export";
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << QDir(root).relativeFilePath(it.next());
        out.sort();
        return out;
    }
    QJsonArray cameraRoll() const
    {
        const CliResult r = cli({"load", "--simulate", device(), "--json"});
        // If the output is not JSON, the document's object is empty, so this returns an empty
        // array and the size assertions fail.
        return QJsonDocument::fromJson(r.out).object().value("cameraRoll").toArray();
    }
    TempDir dir;
};

} // namespace

TEST_F(CliTransfers, ExportsAlbumsOfOneTitleSideBySideWithProgressAndResults)
{
    const CliResult r = cli({"export", "--simulate", device(), "--to", target(), "--album", "Trip", "--album", "Flag",
                             "--json"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QJsonObject result = QJsonDocument::fromJson(r.out).object();
    const int transferred = result.value("transferred").toInt();
    EXPECT_GT(transferred, 0);
    EXPECT_EQ(result.value("failed").toInt(), 0);
    // The result's "items" array has one entry per transferred picture.
    EXPECT_EQ(result.value("items").toArray().size(), transferred);
    QStringList folders;
    for (const QString &f : exported())
        folders << f.section('/', 0, 0);
    folders.removeDuplicates();
    folders.sort();
    // The two albums titled "Trip" are written to separate folders, the second with a " (2)"
    // suffix, beside "Flag".
    EXPECT_EQ(folders, (QStringList{"Flag", "Trip", "Trip (2)"}));
    EXPECT_EQ(exported().size(), transferred);
    // Not a terminal: one plain progress line per picture.
    EXPECT_TRUE(r.err.contains(QStringLiteral("copying 1 of %1: ").arg(transferred).toUtf8())) << r.err.toStdString();
}

TEST_F(CliTransfers, APictureThatFailsMakesTheExitStatusNonZero)
{
    const QJsonArray roll = cameraRoll();
    ASSERT_GE(roll.size(), 2);
    const QJsonObject broken = roll.at(0).toObject(), fine = roll.at(1).toObject();
    // The device holds something unreadable where the picture should be.
    const QString path = device() + "/Media/" + broken.value("path").toString() + '/' + broken.value("name").toString();
    // The picture file is replaced by a directory at the same path. The entry stays in the
    // listing, but reading it as a picture fails.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkpath(path));
    const CliResult r = cli({"export", "--simulate", device(), "--to", target(), "--photo",
                             QString::number(broken.value("key").toInt()), "--photo",
                             QString::number(fine.value("key").toInt())});
    EXPECT_EQ(r.status, 1) << r.err.toStdString();
    // The broken picture is chosen first, so its "failed" line has to open the output. The fine
    // one is still copied afterwards.
    EXPECT_TRUE(r.out.startsWith("failed\t" + broken.value("name").toString().toUtf8())) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("transferred\t" + fine.value("name").toString().toUtf8()));
    EXPECT_TRUE(r.out.contains("1 transferred, 1 failed, 0 cancelled"));
}

TEST_F(CliTransfers, UsageErrors)
{
    // Each case must end with status 2, the usage-error status, before anything is exported or
    // deleted.
    const QList<QStringList> cases = {
        {"export", "--simulate", device(), "--to", target()},                                  // nothing chosen
        {"export", "--simulate", device(), "--to", target(), "--category", "x"},               // unknown category
        {"export", "--simulate", device(), "--to", target(), "--category", "library", "--album", "Trip"}, // two kinds
        {"export", "--simulate", device(), "--category", "library"},                           // no target
        {"delete-camera-roll", "--simulate", device(), "--yes"},                               // nothing chosen
    };
    for (const QStringList &args : cases)
        EXPECT_EQ(cli(args).status, 2) << args.join(' ').toStdString();
}

TEST_F(CliTransfers, DeleteCameraRollNeedsYesAndDeletesOnlyTheChosenPicture)
{
    const QJsonArray before = cameraRoll();
    ASSERT_GE(before.size(), 2);
    const QJsonObject chosen = before.at(0).toObject();
    const QString key = QString::number(chosen.value("key").toInt());
    const QString file = device() + "/Media/" + chosen.value("path").toString() + '/' + chosen.value("name").toString();

    // Without --yes the deletion is refused with status 2, names the missing flag, and leaves the
    // file in place.
    const CliResult refused = cli({"delete-camera-roll", "--simulate", device(), "--photo", key});
    EXPECT_EQ(refused.status, 2);
    EXPECT_TRUE(refused.err.contains("--yes"));
    EXPECT_TRUE(QFileInfo::exists(file));

    const CliResult r = cli({"delete-camera-roll", "--simulate", device(), "--photo", key, "--yes"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // Standard output is exactly one line: "deleted", a tab, and the picture's path/name.
    EXPECT_EQ(r.out, "deleted\t" + chosen.value("path").toString().toUtf8() + '/' +
                         chosen.value("name").toString().toUtf8() + '\n');
    EXPECT_FALSE(QFileInfo::exists(file));
    const QJsonArray after = cameraRoll();
    // The camera roll shrinks by exactly one, and no remaining entry has the deleted key.
    EXPECT_EQ(after.size(), before.size() - 1);
    for (const QJsonValue &p : after)
        EXPECT_NE(p.toObject().value("key").toInt(), chosen.value("key").toInt());
}

namespace {

// A device whose one camera-roll picture is `bytes` long, behind `link`; the
// picture's key.
int bigPicture(const QString &folder, qint64 bytes, const SimulatedLink::Settings &link = {})
{
    // A device with only one camera-roll picture and nothing else, so entry 0 of the load's camera
    // roll is that picture.
    DeviceOptions o;
    o.cameraRoll = 1;
    o.library = 0;
    o.stream = 0;
    o.albums = 0;
    o.pictureSize = {32, 24};
    o.link = link;
    QString error;
    EXPECT_TRUE(DeviceGenerator::write(o, folder, &error)) << error.toStdString();
    const QJsonObject p = QJsonDocument::fromJson(cli({"load", "--simulate", folder, "--json"}).out)
                              .object()
                              .value("cameraRoll")
                              .toArray()
                              .at(0)
                              .toObject();
    QFile f(folder + "/Media/" + p.value("path").toString() + '/' + p.value("name").toString());
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    const QByteArray block(1 << 20, 'p');
    // Writes 1 MiB blocks, with the last one trimmed by qMin. For example, 60 << 20 bytes is
    // exactly 60 full blocks, and 1.5 MiB would be one full block plus 0.5 MiB.
    for (qint64 done = 0; done < bytes; done += block.size())
        f.write(block.constData(), qMin<qint64>(block.size(), bytes - done));
    return p.value("key").toInt();
}

} // namespace

// On a terminal the bar is redrawn a few times a second, not once per
// 10 KB: a long export must not write megabytes of redraws.
TEST_F(CliTransfers, ProgressOnATerminalIsRedrawnAFewTimesASecond)
{
    const QString folder = dir.file("big");
    // A 60 MiB picture makes the copy long enough for many redraws if the bar were drawn per
    // chunk.
    const int key = bigPicture(folder, 60 << 20);
    int master = -1, slave = -1;
    // A pseudo-terminal: the child's stderr goes to the slave end, so the tool sees a terminal
    // there.
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    QByteArray terminal;
    // The master end is drained while the child runs, so a full terminal buffer never blocks the
    // child. The loop ends when read returns 0 or an error, which happens once every copy of the
    // slave is closed.
    std::thread reader([&] {
        char buf[4096];
        for (;;) {
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0)
                break; // the terminal's last writer is gone
            terminal.append(buf, n);
        }
    });
    QProcess p;
    // Runs in the child before exec. Only stderr is redirected, so stdout still goes to QProcess.
    p.setChildProcessModifier([slave] { ::dup2(slave, STDERR_FILENO); });
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The USB device service address points at a socket that does not exist, so only the simulated
    // device is used.
    env.insert("USBMUXD_SOCKET_ADDRESS", "UNIX:/nonexistent/snapvale-tests-usbmuxd");
    p.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    p.start(SNAPVALE_CLI_PATH, {"export", "--simulate", folder, "--to", target(), "--photo", QString::number(key)});
    ::close(slave);
    const bool finished = p.waitForFinished(120000);
    const qint64 ms = clock.elapsed();
    // The reader is joined before the master is closed, so it never reads from a closed
    // descriptor.
    reader.join();
    ::close(master);
    ASSERT_TRUE(finished);
    EXPECT_EQ(p.exitCode(), 0) << terminal.right(300).toStdString();
    EXPECT_EQ(exported().size(), 1);
    // Each "\r[" sequence counts as one redraw of the bar.
    const int redraws = int(terminal.count("\r["));
    EXPECT_GE(redraws, 1) << "a bar on a terminal";
    // Allows one redraw per 250 ms plus 3. For example, a 2000 ms run allows 2000 / 250 + 3 = 11
    // redraws.
    EXPECT_LE(redraws, ms / 250 + 3) << redraws << " redraws in " << ms << " ms, " << terminal.size() << " bytes";
}

// A termination request or an interrupt during a picture's copy: the copy
// stops, no file of it is left (neither under its name nor a temporary one),
// and the command ends with 128 + the signal.
TEST_F(CliTransfers, ASignalDuringACopyLeavesNoPartialFile)
{
    SimulatedLink::Settings slow;
    slow.bytesPerSecond = 1000000; // the slowest link the model allows: 4 s for the picture
    const QString folder = dir.file("slow");
    // 4 MiB at 1,000,000 bytes per second takes about 4 s, which leaves time to send the signal
    // mid-copy.
    const int key = bigPicture(folder, 4 << 20, slow);
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        // Each signal starts from an empty target, so leftovers from the previous run cannot
        // satisfy or break the checks.
        QDir(target()).removeRecursively();
        QDir().mkpath(target());
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("USBMUXD_SOCKET_ADDRESS", "UNIX:/nonexistent/snapvale-tests-usbmuxd");
        p.setProcessEnvironment(env);
        p.start(SNAPVALE_CLI_PATH, {"export", "--simulate", folder, "--to", target(), "--photo", QString::number(key)});
        ASSERT_TRUE(p.waitForStarted());
        // Until the picture is on its way.
        const QString root = target() + "/Snapvale export";
        QElapsedTimer clock;
        clock.start();
        QStringList partial;
        // Polls every 20 ms for a hidden ".*.partial-*" file in the export root. It gives up after
        // 30 s or when the process stops running.
        while (partial.isEmpty() && clock.elapsed() < 30000 && p.state() == QProcess::Running) {
            QThread::msleep(20);
            partial = QDir(root).entryList({".*.partial-*"}, QDir::Files | QDir::Hidden);
        }
        ASSERT_FALSE(partial.isEmpty()) << "the copy never started";
        ASSERT_EQ(::kill(pid_t(p.processId()), signal), 0);
        ASSERT_TRUE(p.waitForFinished(20000));
        // A normal exit with code 128 + signal shows the tool caught the signal and exited on its
        // own. Being killed by the signal would give a crash exit status.
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 128 + signal) << p.readAllStandardError().toStdString();
        // Hidden entries are included, so neither the partial file nor the picture's final name
        // may remain.
        EXPECT_TRUE(QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
            << QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(' ').toStdString();
        // The cancelled picture is reported on stdout as "cancelled".
        EXPECT_TRUE(p.readAllStandardOutput().startsWith("cancelled\t"));
    }
}
