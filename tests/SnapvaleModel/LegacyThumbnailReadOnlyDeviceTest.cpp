// A display thumbnail made on the computer (releases 5 and 6) stays on the
// computer for a device that takes no writes, such as a real one.

#include "DeviceEvents.h"
#include "DeviceGenerator.h"
#include "PhotoLibrary.h"
#include "DeviceRegistry.h"
#include "ReadOnlyDeviceBackend.h"
#include "TempDir.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QImageReader>

#include <gtest/gtest.h>

namespace {

// Lists files below the folder, hidden ones included, sorted, and leaves out database -shm and
// -wal files so only the other files are compared.
QStringList filesOf(const QString &folder)
{
    QStringList out;
    // Device thumbnails live in hidden folders (DCIM/.THMB).
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (!it.filePath().endsWith("-shm") && !it.filePath().endsWith("-wal"))
            out << it.filePath();
    }
    out.sort();
    return out;
}

TEST(LegacyThumbnailReadOnlyDevice, MadeThumbnailsStayOnTheComputer)
{
    // Releases 5 and 6, each on a freshly generated device with its own serial number.
    for (const QString family : {"5", "6"}) {
        SCOPED_TRACE(family.toStdString());
        TempDir dir;
        DeviceOptions o;
        o.family = family;
        o.serialNumber = "READONLY" + family;
        const QString folder = dir.file("device");
        QString error;
        ASSERT_TRUE(DeviceGenerator::write(o, folder, &error)) << error.toStdString();
        const QStringList before = filesOf(folder);

        // The read-only backend over the simulated hub is installed for the whole case and removed
        // at its end.
        ReadOnlyDeviceBackend backend(&SimulatedDeviceHub::instance());
        MobileDevice::setBackend(&backend);
        QString key;
        // The connection is bound to this object so that it can be disconnected before the next
        // case.
        QObject arrivals; // the context of the connection below
        QObject::connect(&DeviceRegistry::singleton(), &DeviceRegistry::deviceArrived, &arrivals,
                         [&](const QString &arrivedKey) { key = arrivedKey; });
        DeviceRegistry::singleton().startListen();
        ASSERT_TRUE(SimulatedDeviceHub::instance().attach(folder));
        // Waits until the registry reports the attached device, whose key is needed to find its
        // record.
        ASSERT_TRUE(spinUntil([&] { return !key.isEmpty(); }));
        const DeviceRecordPtr record = DeviceRegistry::singleton().recordForKey(key);
        ASSERT_TRUE(record);
        {
            // The library lives in its own scope, so it is gone before the device folder is
            // compared.
            PhotoLibrary service(record);
            ASSERT_TRUE(service.getAllPhotos());
            // Every still picture has its thumbnail here, the made ones too.
            int pictures = 0;
            for (const PhotoRecordPtr &p : *service.cameraRollPhotos()) {
                // Only records of kind 0 are checked as still pictures.
                if (p->photoKind != 0)
                    continue;
                ++pictures;
                // Each thumbnail read from its path must be 98 by 98.
                EXPECT_EQ(QImageReader(p->thumbPath).size(), QSize(98, 98)) << p->photoName.toStdString();
            }
            EXPECT_GT(pictures, 0);
        }
        EXPECT_EQ(filesOf(folder), before) << "and none is uploaded";

        // Teardown detaches, disconnects, terminates and then clears the backend, so the next case
        // starts with no device and no listener.
        detachAllSimulatedDevices();
        DeviceRegistry::singleton().disconnect(&arrivals);
        DeviceRegistry::singleton().applicationWillTerminate();
        MobileDevice::setBackend(nullptr);
    }
}

} // namespace
