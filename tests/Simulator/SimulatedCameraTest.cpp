// The camera of simulated devices: deleting a Camera Roll picture removes
// what belongs to it inside the device folder and nothing anywhere else.

#include "DeviceGenerator.h"
#include "ICCameraDeviceDelegate.h"
#include "SimulatedCamera.h"
#include "SimulatedDevice.h"
#include "SimulatedImageCapture.h"
#include "TempDir.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

struct Outcome : ICCameraDeviceDelegate {
    void didRemoveItems(ICDevice &, const QList<ICCameraItem> &items) override { removed += items; }
    void didFailToDeleteItem(ICDevice &, const ICCameraItem &item, const QString &) override { failed << item; }
    QList<ICCameraItem> removed, failed;
};

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Every entry below `folder`, a file with a digest of its bytes: equal
// means untouched.
std::string tree(const QString &folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        out << QDir(folder).relativeFilePath(path) + ' ' +
                   (f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex()
                                                : QByteArray("folder"));
    }
    out.sort();
    return out.join('\n').toStdString();
}

// One place of the device folder made a link to a folder outside that holds
// what the deletion would touch there, under the same names. The deletion
// must leave the outside folder as it was, and either remove the picture
// inside or fail it cleanly.
TEST(SimulatedCamera, DeletionNeverReachesThroughALinkOutOfTheDeviceFolder)
{
    const ICCameraItem item{"DCIM/100APPLE", "IMG_0001.JPG"};
    const struct Case {
        const char *link;          // below Media, made a link to the outside folder
        QStringList bait;          // files in the outside folder
        bool removed;              // whether the picture inside still goes
    } cases[] = {
        {"PhotoData/Metadata/DCIM/100APPLE", {"IMG_0001.JPG", "IMG_0001.THM"}, true},
        {"PhotoData/Thumbnails/V2/DCIM/100APPLE", {"IMG_0001.JPG/5003.JPG", "IMG_0001.JPG/3505.JPG"}, true},
        {"DCIM/.THMB", {"42/100APPLE___IMG_0001.JPG.420000000"}, true},
        {"DCIM", {"100APPLE/IMG_0001.JPG", "100APPLE/IMG_0002.JPG"}, false},
        {"PhotoData", {"Photos.sqlite"}, true},
    };
    SimulatedImageCapture::install();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.link);
        TempDir dir;
        DeviceOptions o;
        o.family = "8.3";
        o.cameraRoll = 3;
        o.library = 1;
        o.stream = 0;
        o.albums = 0;
        o.pictureSize = {32, 24};
        const QString device = dir.file("device");
        QString error;
        ASSERT_TRUE(DeviceGenerator::write(o, DeviceGenerator::describe(o), device, &error)) << error.toStdString();
        const QString media = device + "/Media";
        ASSERT_TRUE(QFileInfo(media + "/" + item.path()).isFile());

        const QString outside = dir.file("outside");
        for (const QString &name : c.bait) {
            // The library moved outside is a real one, so that a change shows.
            if (name == "Photos.sqlite") {
                QDir().mkpath(outside);
                for (const char *suffix : {"", "-wal", "-shm"})
                    ASSERT_TRUE(QFile::copy(media + "/PhotoData/Photos.sqlite" + suffix,
                                            outside + "/Photos.sqlite" + suffix));
            } else {
                writeFile(outside + "/" + name, "bait");
            }
        }
        const QString link = media + "/" + c.link;
        QDir().mkpath(QFileInfo(link).path());
        if (QFileInfo::exists(link)) {
            ASSERT_TRUE(QDir().rename(link, dir.file("moved-aside")));
        }
        ASSERT_TRUE(QFile::link(outside, link));
        const auto before = tree(outside);

        auto simulated = SimulatedDevice::open(device);
        ASSERT_TRUE(simulated);
        SimulatedCamera camera(simulated, SimulatedImageCapture::faults(simulated));
        auto outcome = std::make_shared<Outcome>();
        camera.setDelegate(outcome);
        camera.requestOpenSession();
        ASSERT_TRUE(camera.hasOpenSession());
        camera.requestDeleteFiles({item});
        EXPECT_EQ(tree(outside), before) << "something outside the device folder changed";
        EXPECT_EQ(outcome->removed.size() + outcome->failed.size(), 1);
        EXPECT_EQ(outcome->removed.size(), c.removed ? 1 : 0);
        if (c.removed) {
            EXPECT_FALSE(QFileInfo::exists(media + "/" + item.path()));
        }
    }
}

} // namespace
