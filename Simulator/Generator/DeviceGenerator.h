#pragma once

#include "LibraryDescription.h"
#include "SimulatedLink.h"

#include <QSize>
#include <QString>
#include <QStringList>

// What a generated simulated device looks like.
struct DeviceOptions {
    QString family = QStringLiteral("8.3");  // "5", "6", "7", "8.0" (8.0 to 8.2) or "8.3"
    QString productVersion;                  // empty: the family's default (defaultVersion())
    QString productType = QStringLiteral("iPhone6,1");
    QString deviceName = QStringLiteral("Simulated iPhone");
    QString serialNumber = QStringLiteral("SIMSERIAL0001");
    int cameraRoll = 8, library = 6, stream = 3, albums = 2;
    QStringList albumTitles;                 // titles of the user albums in order; the rest are "Album N"
    quint32 seed = 1;
    QSize pictureSize{160, 120};             // landscape full size; some pictures are portrait, square or wide
    qint64 freeBytes = 8LL << 30;            // TotalDataAvailable
    qint64 totalBytes = 16LL << 30;          // TotalDiskCapacity
    int missingThumbnailEvery = 4;           // see DeviceGenerator; 0: none missing, 1: none present
    bool passcodeLocked = false;
    bool jailbroken = false;                 // also offer the root file service
    SimulatedLink::Settings link;            // the USB link the device models; off: answers at once

    // The product version of the family's usual release: "5.1.1", "6.1.3",
    // "7.1.2", "8.1.2" for 8.0 (and 8.1), "8.2" for 8.2, "8.3" for 8.3.
    QString version() const;
    // A device that looks good in the application: about 75 pictures of
    // 640 x 480 in varied colours and four albums with readable titles.
    static DeviceOptions demo(const QString &family);
};

// Builds a whole simulated device folder (see SimulatedDevice): device.plist
// (with a "Link" dictionary when options.link is on) and the media area with
// the photo database, the picture files, edited versions and the device
// thumbnails each release family keeps.
//
// Media area contents, all relative to <folder>/Media:
//   PhotoData/Photos.sqlite (+ -wal, -shm)      the library
//   <directory>/<fileName>                      every asset's file: JPEGs whose
//                                               EXIF orientation is the asset's
//                                               orientation, small movies
//   PhotoData/Metadata/DCIM/100APPLE/<fileName> edited version of every 5th
//                                               camera-roll still picture
//   Photos/Sync/CurrentLibraryUUID.plist        { libraryUUID }
// Device thumbnails, counting n = 1, 2, ... in the library's asset order:
//   families 7 and 8, n over all assets:
//     PhotoData/Thumbnails/V2/<directory>/<fileName>/<F>, F being "3505.JPG"
//     for versions 8.1*, "5005.JPG" for 8.2*, "5003.JPG" otherwise; none when
//     missingThumbnailEvery > 0 and n is a multiple of it; else only
//     "3505.JPG" (the older size) when n is a multiple of 5.
//   families 5 and 6, n over still pictures only:
//     DCIM/.THMB/<NN>/100APPLE___<fileName>.<T>, T = int(modified) +
//     978307200, NN = |T| mod 100 in two digits; none when n is a multiple
//     of missingThumbnailEvery (> 0), or when "100APPLE___" + fileName takes
//     more than 39 bytes. Videos: PhotoData/Metadata/DCIM/100APPLE/<title>.THM.
//
// An asset whose directory or file name is missing, absolute, has a "." or
// ".." segment, a backslash or a NUL (or a file name with a slash) keeps its
// database row but gets no file at all, so nothing is written outside the
// folder.
class DeviceGenerator {
public:
    DeviceGenerator() = delete;

    // The library the device will hold, its sizes, orientations and file
    // sizes being those of the files write() makes.
    static LibraryDescription describe(const DeviceOptions &options);

    // Writes the device into `folder`, which must be missing, empty or an
    // earlier device (it holds a device.plist); the earlier device's
    // device.plist and Media are replaced, nothing else in it is touched.
    // The files follow `library` (each picture is made in the size and
    // orientation its asset records), and the database records the sizes of
    // the files written. False with a reason in `error` on failure.
    static bool write(const DeviceOptions &options, const LibraryDescription &library, const QString &folder,
                      QString *error = nullptr);
    static bool write(const DeviceOptions &options, const QString &folder, QString *error = nullptr);
};
