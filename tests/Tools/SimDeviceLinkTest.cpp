// `snapvale-simdevice device --link`: the link the generated device models.

#include "CliProcess.h"
#include "PropertyList.h"
#include "SimulatedDevice.h"
#include "TempDir.h"

#include <gtest/gtest.h>

namespace {

// Runs the tool once per case, each in a fresh temporary folder. It checks the exit status,
// whether device.plist holds a Link dictionary, and the link the opened device reports.
TEST(SimDeviceLink, LinkOptionWritesTheLinkDictionary)
{
    // Each case gives the arguments added after the fixed device options, the expected exit
    // status, and whether the plist must carry Link. Both no --link and --link none expect no Link
    // entry and an off link.
    struct Case {
        QStringList extra;
        int status;
        bool hasLink;
    } cases[] = {
        {{"--link", "usb2"}, 0, true},
        {{"--link", "none"}, 0, false},
        {{}, 0, false},
        {{"--link", "usb9"}, 2, false},
        {{"--link"}, 2, false},
    };
    for (const Case &c : cases) {
        TempDir dir;
        const QString folder = dir.file("device");
        const QString what = c.extra.join(' ');
        const CliResult r = runCli(SNAPVALE_SIMDEVICE_PATH,
                                   QStringList{"device", "-o", folder, "--photos", "2", "--albums", "0"} + c.extra);
        ASSERT_EQ(r.status, c.status) << what.toStdString() << "\n" << r.err.toStdString();
        // A nonzero status (2 for the usb9 and value-less cases) leaves nothing to inspect, so the
        // file checks only apply to successful runs.
        if (c.status != 0)
            continue;
        const QVariantMap plist = PropertyList::readFile(folder + "/device.plist").toMap();
        EXPECT_EQ(plist.contains("Link"), c.hasLink) << what.toStdString();
        auto device = SimulatedDevice::open(folder);
        ASSERT_TRUE(device) << what.toStdString();
        // A device written without Link must still open, and its link must report off.
        if (!c.hasLink) {
            EXPECT_TRUE(device->link().isOff()) << what.toStdString();
            continue;
        }
        // The values as a person reads them in the file, and as the device
        // takes them.
        const QVariantMap link = plist.value("Link").toMap();
        EXPECT_DOUBLE_EQ(link.value("RequestLatency").toDouble(), 0.001);
        EXPECT_EQ(link.value("BytesPerSecond").toLongLong(), 30000000);
        // The numbers in the file must read back as the same settings as SimulatedLink::usb2(), so
        // any disagreement between writer and reader fails here.
        EXPECT_EQ(device->link().settings(), SimulatedLink::usb2());
    }
}

} // namespace
