// `snapvale-cli devices` and `snapvale-cli load` on generated simulated devices.

#include "CliProcess.h"
#include "DeviceGenerator.h"
#include "TempDir.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

CliResult cli(const QStringList &args) { return runCli(SNAPVALE_CLI_PATH, args); }

class CliLoad : public ::testing::Test {
protected:
    QString device(const QString &name, DeviceOptions o)
    {
        const QString folder = dir.file(name);
        QString error;
        EXPECT_TRUE(DeviceGenerator::write(o, folder, &error)) << error.toStdString();
        return folder;
    }
    static DeviceOptions options(const QString &family, const QString &serial)
    {
        DeviceOptions o;
        o.family = family;
        o.serialNumber = serial;
        return o;
    }
    TempDir dir;
};

TEST_F(CliLoad, LoadsEveryCategoryWithThumbnailsAndTheCountLines)
{
    // Release 6 has pictures without a device thumbnail: the load makes
    // them. The release-8.3 device keeps a thumbnail for every asset.
    for (const char *family : {"6", "8.3"}) {
        SCOPED_TRACE(family);
        DeviceOptions o = options(family, QStringLiteral("LOAD%1").arg(family).remove('.'));
        if (o.family == "8.3")
            o.missingThumbnailEvery = 0;
        const QString folder = device(QStringLiteral("dev%1").arg(family), o);
        const CliResult r = cli({"load", "--simulate", folder, "--json"});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        const QJsonObject root = QJsonDocument::fromJson(r.out).object();
        EXPECT_EQ(root["device"].toObject()["serialNumber"].toString(), o.serialNumber);
        EXPECT_EQ(root["cameraRoll"].toArray().size(), o.cameraRoll);
        EXPECT_EQ(root["photoLibrary"].toArray().size(), o.library);
        EXPECT_EQ(root["photoStream"].toArray().size(), o.stream);
        EXPECT_EQ(root["allPhotos"].toInt(), o.cameraRoll + o.library + o.stream);
        for (const char *list : {"cameraRoll", "photoLibrary", "photoStream"}) {
            for (const QJsonValue &p : root[list].toArray())
                EXPECT_TRUE(p.toObject()["thumbExists"].toBool()) << list << " " << p.toObject()["name"].toString().toStdString();
        }
        const QJsonArray lines = root["countLines"].toArray();
        ASSERT_EQ(lines.size(), 7);
        EXPECT_EQ(lines[1].toString(), QStringLiteral("In device, all photo counts: %1").arg(o.cameraRoll + o.library + o.stream));
        EXPECT_EQ(lines[5].toString(), QStringLiteral("In device, album counts: %1").arg(root["albums"].toArray().size()));
    }
}

TEST_F(CliLoad, DevicesListsEachDeviceAndLockedOnesFailTheLoad)
{
    const QString a = device("a", options("5", "SERIAL-A"));
    DeviceOptions lockedOptions = options("8.3", "SERIAL-L");
    lockedOptions.passcodeLocked = true;
    const QString locked = device("locked", lockedOptions);
    const CliResult r = cli({"devices", "--simulate", a, "--simulate", locked});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QStringList rows = QString::fromUtf8(r.out).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 2) << r.out.toStdString();
    EXPECT_TRUE(rows[0].contains("SERIAL-A") && rows[0].contains("iOS 5.1.1") && rows[0].contains("iPhone_5S") &&
                rows[0].contains("free "))
        << rows[0].toStdString();
    EXPECT_TRUE(rows[1].startsWith("(locked device)")) << rows[1].toStdString();

    const CliResult l = cli({"load", "--simulate", locked});
    EXPECT_EQ(l.status, 1);
    EXPECT_TRUE(l.out.isEmpty());
    const CliResult none = cli({"load", "--simulate", dir.file("no-such-device")});
    EXPECT_EQ(none.status, 1);
    EXPECT_TRUE(none.out.isEmpty());
    // Without --simulate the load takes a real device (CliUsbDeviceTest);
    // an option without its value is still a usage error.
    EXPECT_EQ(cli({"load", "--simulate"}).status, 2);
    EXPECT_EQ(cli({"load", "--device"}).status, 2);
}

} // namespace
