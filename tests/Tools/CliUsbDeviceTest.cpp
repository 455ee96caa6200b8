// `snapvale-cli devices` and `snapvale-cli load` on real devices: devices
// served by the fake USB device service from generated folders, compared
// with the same folders loaded as simulated devices.

#include "CliProcess.h"
#include "DeviceGenerator.h"
#include "FakeUsbService.h"
#include "TempDir.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

// One run of the tool with its own data folder and USB device service
// address (none: a socket that does not exist).
CliResult cliWith(const QStringList &args, const QString &home, const QString &usbAddress, int answerTimeoutMs = 0)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (answerTimeoutMs > 0)
        env.insert("SNAPVALE_USB_ANSWER_TIMEOUT_MS", QString::number(answerTimeoutMs));
    env.insert("XDG_DATA_HOME", home + "/data");
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("XDG_CACHE_HOME", home + "/cache");
    env.insert("USBMUXD_SOCKET_ADDRESS", usbAddress.isEmpty() ? "UNIX:" + home + "/no-usb-service" : usbAddress);
    p.setProcessEnvironment(env);
    p.start(SNAPVALE_CLI_PATH, args);
    CliResult r;
    if (!p.waitForFinished(120000))
        return r;
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// Every file of the folder with its size, to see what a run wrote there.
QStringList filesOf(const QString &folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (!it.filePath().endsWith("-shm") && !it.filePath().endsWith("-wal"))
            out << it.filePath().mid(folder.size()) + " " + QString::number(it.fileInfo().size());
    }
    out.sort();
    return out;
}

class CliUsbDevice : public ::testing::Test {
protected:
    QString device(const QString &name, const QString &family, const QString &serial, bool locked = false)
    {
        DeviceOptions o;
        o.family = family;
        o.serialNumber = serial;
        o.passcodeLocked = locked;
        const QString folder = dir.file(name);
        QString error;
        EXPECT_TRUE(DeviceGenerator::write(o, folder, &error)) << error.toStdString();
        return folder;
    }
    TempDir dir;
};

// The same generated device, loaded as a simulated folder and as a real
// device behind the USB device service, lists the same library in every
// release family. On 5 and 6 the load makes the missing display thumbnails:
// the simulated device receives them, the real one is left untouched.
TEST_F(CliUsbDevice, LoadOfARealDeviceListsWhatTheSimulatedOneDoes)
{
    for (const QString family : {"5", "6", "7", "8.0", "8.3"}) {
        SCOPED_TRACE(family.toStdString());
        const QString tag = QString(family).remove('.');
        const QString serial = "USBLOAD" + tag;
        const QString simulatedFolder = device("sim" + tag, family, serial);
        const QString realFolder = device("real" + tag, family, serial);
        const QStringList before = filesOf(realFolder);

        const CliResult sim = cliWith({"load", "--simulate", simulatedFolder, "--json"}, dir.file("home-sim" + tag), {});
        ASSERT_EQ(sim.status, 0) << sim.err.toStdString();

        FakeUsbService fake;
        const QString udid = fake.attach(realFolder);
        ASSERT_FALSE(udid.isEmpty());
        const CliResult real = cliWith({"load", "--json"}, dir.file("home-real" + tag), fake.socketAddress());
        ASSERT_EQ(real.status, 0) << real.err.toStdString();

        // Paths differ only by the data folder each run had.
        const QByteArray simOut = QByteArray(sim.out).replace(dir.file("home-sim" + tag).toUtf8(), "HOME");
        const QByteArray realOut = QByteArray(real.out).replace(dir.file("home-real" + tag).toUtf8(), "HOME");
        EXPECT_EQ(QJsonDocument::fromJson(realOut), QJsonDocument::fromJson(simOut));
        EXPECT_GT(QJsonDocument::fromJson(realOut).object()["cameraRoll"].toArray().size(), 0);
        EXPECT_EQ(filesOf(realFolder), before) << "nothing is written to a real device";
        if (family == "5" || family == "6") {
            EXPECT_NE(filesOf(simulatedFolder), before) << "the simulated device receives the made thumbnails";
        }

        // The same device chosen by its identifier, and an unknown one.
        const CliResult chosen = cliWith({"load", "--device", udid}, dir.file("home-chosen" + tag), fake.socketAddress());
        EXPECT_EQ(chosen.status, 0) << chosen.err.toStdString();
        const CliResult unknown =
            cliWith({"load", "--device", "0000"}, dir.file("home-unknown" + tag), fake.socketAddress());
        EXPECT_EQ(unknown.status, 1);
        EXPECT_TRUE(unknown.err.contains("no attached device has the identifier 0000")) << unknown.err.toStdString();
    }
}

// The verbs that work on a device's pictures take a real device too: export
// reads it, and every verb that would change it (an edit, a Camera Roll
// deletion) is refused with a reason, leaving the device as it was.
TEST_F(CliUsbDevice, ExportReadsARealDeviceAndChangesAreRefused)
{
    const QString folder = device("real", "8.3", "USBEXPORT");
    const QStringList before = filesOf(folder);
    FakeUsbService fake;
    const QString udid = fake.attach(folder);
    ASSERT_FALSE(udid.isEmpty());

    const QString target = dir.file("exported");
    QDir().mkpath(target);
    const CliResult exported =
        cliWith({"export", "--device", udid, "--to", target, "--category", "camera-roll"}, dir.file("home-export"),
                fake.socketAddress());
    ASSERT_EQ(exported.status, 0) << exported.err.toStdString();
    EXPECT_FALSE(filesOf(target).isEmpty());

    const QList<QStringList> changes{
        {"rename-album", "--album", "10", "--to", "Renamed"},
        {"delete-photos", "--photo", "1", "--yes"},
        {"delete-camera-roll", "--photo", "1", "--yes"},
    };
    for (const QStringList &change : changes) {
        SCOPED_TRACE(change.first().toStdString());
        const CliResult r = cliWith(change, dir.file("home-" + change.first()), fake.socketAddress());
        EXPECT_NE(r.status, 0) << r.out.toStdString();
        EXPECT_FALSE(r.err.isEmpty());
    }
    EXPECT_EQ(filesOf(folder), before) << "nothing is written to a real device";
}

TEST_F(CliUsbDevice, DevicesListsRealAndSimulatedDevices)
{
    const QString real = device("real", "8.3", "REAL-ONE");
    const QString locked = device("locked", "7", "REAL-LOCKED", true);
    const QString untrusted = device("untrusted", "8.3", "REAL-UNTRUSTED");
    const QString simulated = device("sim", "6", "SIM-ONE");
    FakeUsbService fake;
    ASSERT_FALSE(fake.attach(real).isEmpty());
    ASSERT_FALSE(fake.attach(locked).isEmpty());
    fake.setPairing(fake.attach(untrusted), FakeUsbService::Pairing::TrustPending);
    const CliResult r = cliWith({"devices", "--simulate", simulated}, dir.file("home"), fake.socketAddress());
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QString out = QString::fromUtf8(r.out);
    EXPECT_TRUE(out.contains("REAL-ONE") && out.contains("iOS 8.3")) << r.out.toStdString();
    EXPECT_TRUE(out.contains("SIM-ONE")) << r.out.toStdString();
    // Each refused device says what it waits for.
    EXPECT_TRUE(out.contains("(locked device)\tThe device is locked with a passcode")) << r.out.toStdString();
    EXPECT_TRUE(out.contains("(locked device)\tThe device asks whether to trust this computer")) << r.out.toStdString();
    EXPECT_EQ(out.split('\n', Qt::SkipEmptyParts).size(), 4) << r.out.toStdString();
    EXPECT_FALSE(r.err.contains("USB device service")) << r.err.toStdString();

    // A locked real device fails its load with the passcode text.
    FakeUsbService lockedOnly;
    lockedOnly.attach(locked);
    const CliResult l = cliWith({"load"}, dir.file("home-locked"), lockedOnly.socketAddress());
    EXPECT_EQ(l.status, 1);
    EXPECT_FALSE(l.err.isEmpty());
}

// A device whose answers go wrong on the wire (lockdown answers, or the
// answers to file reads) ends `devices` and `load` within a few answer
// time-outs, with what went wrong, never as "no real device is attached".
// Lockdown faults stop the device at its arrival; file-read faults let it
// be listed and fail its load.
TEST_F(CliUsbDevice, AMisbehavingDeviceEndsTheCommandsWithTheReason)
{
    using M = FakeUsbService::Misbehaviour;
    using C = FakeUsbService::Channel;
    struct Case {
        C channel;
        M how;
        const char *reason;
    };
    const Case cases[] = {
        {C::Lockdown, M::Silent, "did not answer within 0.4 s"},
        {C::Lockdown, M::HugeLength, "sent a 2 GB answer"},
        {C::Lockdown, M::CutShort, "stopped in the middle of an answer"},
        {C::FileReads, M::Silent, "did not answer within 0.4 s"},
        {C::FileReads, M::HugeLength, "sent a 2 GB answer"},
        {C::FileReads, M::CutShort, "stopped in the middle of an answer"},
    };
    const int timeoutMs = 400;
    const qint64 boundMs = 15 * timeoutMs + 4000; // a few time-outs and the start of the process
    int n = 0;
    for (const Case &c : cases) {
        const QString name = QString("BAD%1").arg(n++);
        SCOPED_TRACE(name.toStdString() + " " + c.reason);
        DeviceOptions o;
        o.serialNumber = name;
        o.cameraRoll = 2;
        o.library = o.stream = o.albums = 0;
        const QString folder = dir.file(name);
        QString error;
        ASSERT_TRUE(DeviceGenerator::write(o, folder, &error)) << error.toStdString();
        FakeUsbService fake;
        const QString udid = fake.attach(folder);
        ASSERT_FALSE(udid.isEmpty());
        fake.setMisbehaviour(udid, c.channel, c.how);

        QElapsedTimer t;
        t.start();
        const CliResult listed = cliWith({"devices"}, dir.file("home-devices-" + name), fake.socketAddress(), timeoutMs);
        EXPECT_LT(t.elapsed(), boundMs);
        EXPECT_EQ(listed.status, 0) << listed.err.toStdString();
        if (c.channel == C::Lockdown) {
            EXPECT_TRUE(listed.out.contains("(unusable device)")) << listed.out.toStdString();
            EXPECT_TRUE(listed.out.contains(c.reason)) << listed.out.toStdString();
        } else {
            EXPECT_TRUE(listed.out.contains(name.toUtf8())) << listed.out.toStdString();
        }

        t.restart();
        const CliResult loaded = cliWith({"load"}, dir.file("home-load-" + name), fake.socketAddress(), timeoutMs);
        EXPECT_LT(t.elapsed(), boundMs);
        EXPECT_EQ(loaded.status, 1) << loaded.out.toStdString();
        EXPECT_TRUE(loaded.err.contains(c.reason)) << loaded.err.toStdString();
        EXPECT_FALSE(loaded.err.contains("no real device")) << loaded.err.toStdString();
    }
}

// Without the USB device service: a message a person can act on; simulated
// devices keep working, and a load of a real device fails with it.
TEST_F(CliUsbDevice, WithoutTheServiceSaysSoAndKeepsSimulatedDevices)
{
    const QString simulated = device("sim", "8.3", "SIM-ALONE");
    const CliResult r = cliWith({"devices", "--simulate", simulated}, dir.file("home"), {});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("SIM-ALONE")) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains("Real devices cannot be seen")) << r.err.toStdString();
    const CliResult l = cliWith({"load"}, dir.file("home2"), {});
    EXPECT_EQ(l.status, 1);
    EXPECT_TRUE(l.err.contains("Real devices cannot be seen") && l.err.contains("--simulate DIR"))
        << l.err.toStdString();
    const CliResult both = cliWith({"load", "--simulate", simulated, "--device", "X"}, dir.file("home3"), {});
    EXPECT_EQ(both.status, 2);
}

} // namespace
