/*
 * Builds a simulated device folder from DeviceOptions. describeWith() takes a generated
 * LibraryDescription and sets picture sizes, orientations and file sizes from a SamplePictures
 * pool. writeWith() validates the options, empties the folder with prepareFolder() and writes
 * device.plist from devicePlist(). It then writes each asset's file, edited version and
 * release-specific thumbnail through MediaWriter, and last the photo database and
 * CurrentLibraryUUID.plist. Each public entry point seeds its pool from options.seed, and assets
 * whose paths fail staysInside() keep their rows but get no files.
 */
#include "DeviceGenerator.h"

#include "PhotoLibraryGenerator.h"
#include "PropertyList.h"
#include "ReleaseFamily.h"
#include "SamplePictures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Asset directories of the generated library; describeWith() matches them to pick size patterns,
// and writeWith() uses the camera roll to choose which stills get an edited version.
const QString kCameraRoll = QStringLiteral("DCIM/100APPLE");
const QString kLibrary = QStringLiteral("PhotoData/Sync/100SYNCD");
const QString kStream = QStringLiteral("PhotoStreamsData/1/100APPLE");
const QString kOlderThumbnail = ReleaseFamily::thumbnailFallback();
const QString kPicturePrefix = QStringLiteral("100APPLE___");
constexpr int kDeviceNameLimit = 39;   // bytes of "100APPLE___" + name a release-5/6 device keeps
constexpr qint64 kUnixOffset = 978307200; // seconds from 1970-01-01 to 2001-01-01
constexpr int kEditedEvery = 5;        // camera-roll still pictures with an edited version
// Counted over all assets in families that use Thumbnails/V2: every fifth gets the older thumbnail
// name unless that name is already the first choice.
constexpr int kOlderThumbnailEvery = 5;

// Stores `why` only when the caller asked for a reason, and returns false so callers can write
// `return fail(...)`.
bool fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

// A family is known exactly when the photo library generator has a numbering for it; the numbering
// itself is discarded.
bool knownFamily(const QString &family)
{
    PhotoLibraryGenerator::Numbering n;
    return PhotoLibraryGenerator::numberingFor(family, &n);
}


// A single path component: empty, ".", "..", either separator and NUL are rejected, so joining it
// to a folder cannot climb out or be cut short.
bool plainName(const QString &name)
{
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') && !name.contains('\\') &&
           !name.contains(QChar(0));
}

// A relative path with no "." or ".." segment: "DCIM/100APPLE" passes, while "/tmp", "DCIM/../x"
// and "a\b" fail.
bool relativeFolder(const QString &path)
{
    if (path.isEmpty() || path.startsWith('/') || path.contains('\\') || path.contains(QChar(0)))
        return false;
    for (const QStringView part : QStringView(path).split('/')) {
        if (part == u"." || part == u"..")
            return false;
    }
    return true;
}

// Whether the asset's files can be written inside the media area.
bool staysInside(const FixtureAsset &a)
{
    // Both optional fields must be present; a missing directory or file name means the asset gets
    // no file.
    return a.directory && a.fileName && relativeFolder(*a.directory) && plainName(*a.fileName);
}

// Lowercase two-digit hex joined by colons, e.g. bytes 0x0a, 0xff give "0a:ff".
QString hexPairs(const QByteArray &bytes)
{
    QStringList pairs;
    for (char c : bytes)
        pairs << QStringLiteral("%1").arg(uchar(c), 2, 16, QChar('0'));
    return pairs.join(':');
}

// Families not listed, "8.0" and "8.3" included, fall through to the last string.
QString firmwareOf(const QString &family)
{
    if (family == "5") return QStringLiteral("iBoot-1219.62.15");
    if (family == "6") return QStringLiteral("iBoot-1537.9.55");
    if (family == "7") return QStringLiteral("iBoot-1940.10.58");
    return QStringLiteral("iBoot-2261.20.20");
}

// Any type not starting with iPad or iPod, an unknown one included, counts as an iPhone.
QString deviceClassOf(const QString &productType)
{
    if (productType.startsWith("iPad")) return QStringLiteral("iPad");
    if (productType.startsWith("iPod")) return QStringLiteral("iPod");
    return QStringLiteral("iPhone");
}

QVariantMap devicePlist(const DeviceOptions &o)
{
    // The UDID is the SHA-1 of the serial as 40 hex characters, so a serial always gives the same
    // identity; the first 12 hash bytes also become the Bluetooth and Wi-Fi addresses.
    const QByteArray hash = QCryptographicHash::hash(o.serialNumber.toUtf8(), QCryptographicHash::Sha1);
    const QString udid = QString::fromLatin1(hash.toHex());
    const QVariantMap values{
        {"DeviceName", o.deviceName},
        {"ProductType", o.productType},
        {"ProductVersion", o.version()},
        {"SerialNumber", o.serialNumber},
        {"UniqueDeviceID", udid},
        {"SerialNumberForHashing", udid},
        {"DeviceClass", deviceClassOf(o.productType)},
        {"FirmwareVersion", firmwareOf(o.family)},
        {"TimeZone", "Europe/Berlin"},
        {"TimeZoneOffsetFromUTC", 3600},
        {"PhoneNumber", "+49 151 23456789"},
        {"DeviceColor", "black"},
        {"ActivationState", "Activated"},
        {"BluetoothAddress", hexPairs(hash.left(6))},
        {"WiFiAddress", hexPairs(hash.mid(6, 6))},
        {"RegionInfo", "ZD/A"},
        {"SIMStatus", "kCTSIMSupportSIMStatusReady"},
        {"FirewireID", udid.left(16).toUpper()},
        {"AirSync", true},
    };
    // The system partition takes an eighth of the disk; applications a third
    // of what the data partition uses.
    const qint64 systemCapacity = o.totalBytes / 8;
    // With the defaults (16 GiB total, 8 GiB free): system 2 GiB, data 14 GiB, applications (14 −
    // 8) / 3 = 2 GiB.
    const qint64 dataCapacity = o.totalBytes - systemCapacity;
    // When free space exceeds the data capacity, the usage is clamped to 0 instead of going
    // negative.
    const qint64 applications = std::max<qint64>(0, dataCapacity - o.freeBytes) / 3;
    const QVariantMap diskUsage{
        {"TotalDataAvailable", o.freeBytes},
        {"TotalDiskCapacity", o.totalBytes},
        {"TotalDataCapacity", dataCapacity},
        {"TotalSystemAvailable", systemCapacity / 4},
        {"TotalSystemCapacity", systemCapacity},
        {"MobileApplicationUsage", applications},
        {"CalculateDiskUsage", "OkilyDokily"},
    };
    const QVariantMap domains{
        {"com.apple.disk_usage", diskUsage},
        {"com.apple.mobile.battery", QVariantMap{{"BatteryIsCharging", false}, {"BatteryCurrentCapacity", 80}}},
        {"com.apple.mobile.iTunes", QVariantMap{{"SupportsAirTraffic", true}}},
    };
    // The root file service is offered only for a jailbroken device, next to the regular one.
    QStringList services{"com.apple.afc"};
    if (o.jailbroken)
        services << "com.apple.afc2";
    QVariantMap plist{{"Values", values}, {"Domains", domains}, {"PasscodeLocked", o.passcodeLocked},
                      {"InterfaceType", 1}, {"Services", services}};
    // An off link leaves device.plist without a Link dictionary.
    if (!o.link.isOff())
        plist.insert("Link", SimulatedLink::toPlist(o.link));
    return plist;
}

// Empties `folder` of an earlier device, or creates it. Only a folder that
// is missing, empty or holds a device.plist is used; a symbolic link is
// never followed.
bool prepareFolder(const QString &folder, QString *error)
{
    if (folder.isEmpty())
        return fail(error, QStringLiteral("no device folder given"));
    const QFileInfo info(folder);
    // Checked before exists(), which follows links, so a link to a folder elsewhere is refused
    // rather than emptied.
    if (info.isSymLink())
        return fail(error, QStringLiteral("%1 is a symbolic link").arg(folder));
    if (!info.exists()) {
        if (!QDir().mkpath(folder))
            return fail(error, QStringLiteral("cannot create %1").arg(folder));
        return true;
    }
    if (!info.isDir())
        return fail(error, QStringLiteral("%1 is not a folder").arg(folder));
    const QDir dir(folder);
    const QFileInfo plist(dir.filePath("device.plist"));
    // A device.plist that is itself a link still marks an earlier device; QFile::remove deletes
    // the link, not its target.
    const bool earlierDevice = plist.isSymLink() || plist.isFile();
    // Hidden and system entries count too, so a folder holding only dotfiles is refused.
    if (!earlierDevice && !dir.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        return fail(error, QStringLiteral("%1 is not empty and holds no device.plist").arg(folder));
    if (earlierDevice && !QFile::remove(plist.filePath()))
        return fail(error, QStringLiteral("cannot remove %1").arg(plist.filePath()));
    const QFileInfo media(dir.filePath("Media"));
    // A Media link or plain file is removed by itself; a real Media folder is removed with
    // everything in it. Other entries of the folder stay.
    if (media.isSymLink() || (media.exists() && !media.isDir()))
        QFile::remove(media.filePath());
    else if (media.isDir())
        QDir(media.filePath()).removeRecursively(); // removes links inside, never their targets
    // exists() alone misses a dangling link, hence the second test.
    if (QFileInfo(media.filePath()).exists() || QFileInfo(media.filePath()).isSymLink())
        return fail(error, QStringLiteral("cannot remove %1").arg(media.filePath()));
    return true;
}

// Writes files below the media area, creating folders as needed.
class MediaWriter {
public:
    // The root is cleaned once so the prefix test in put() compares cleaned paths with each other.
    explicit MediaWriter(const QString &media) : media_(QDir::cleanPath(media)) {}

    bool put(const QString &relative, const QByteArray &bytes, QString *error)
    {
        const QString path = QDir::cleanPath(media_ + '/' + relative);
        // cleanPath folds "." and ".." segments, so "../x" resolves outside media_ and fails; the
        // trailing '/' also rejects a sibling such as Media2/x and an empty relative path.
        if (!path.startsWith(media_ + '/') || relative.contains('\\') || relative.contains(QChar(0)))
            return fail(error, QStringLiteral("refusing to write %1 outside the media area").arg(relative));
        const QString parent = QFileInfo(path).path();
        // made_ remembers folders already created, so mkpath runs once per folder across all files
        // written into it.
        if (!made_.contains(parent)) {
            if (!QDir().mkpath(parent))
                return fail(error, QStringLiteral("cannot create %1").arg(parent));
            made_.insert(parent);
        }
        QFile f(path);
        // Truncate replaces any earlier content; a short write counts as failure.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            return fail(error, QStringLiteral("cannot write %1: %2").arg(path, f.errorString()));
        return true;
    }

private:
    QString media_;
    QSet<QString> made_;
};

// The sizes and orientations of the generated library's pictures: mostly
// landscape, some portrait, square or (panoramas) wide, and a mix of
// orientations in the camera roll. File sizes come from `pool`.
LibraryDescription describeWith(const DeviceOptions &o, SamplePictures &pool)
{
    // User albums have keys 10 and up; albumTitles[0] names key 10, and a missing entry keeps the
    // generated "Album N".
    LibraryDescription d =
        LibraryDescription::generated(o.family, o.cameraRoll, o.library, o.stream, o.albums, o.seed);
    for (FixtureAlbum &album : d.albums) {
        if (album.key >= 10)
            album.title = o.albumTitles.value(album.key - 10, album.title);
    }
    const QSize landscape = o.pictureSize;
    const QSize portrait = landscape.transposed();
    const int shortSide = std::min(landscape.width(), landscape.height());
    const QSize square(shortSide, shortSide);
    const int wideWidth = 2 * std::max(landscape.width(), landscape.height());
    // With the default 160 x 120: portrait 120 x 160, square 120 x 120, wide 320 x 71 (320 / 4.5 =
    // 71.1, rounded); the height is at least 1.
    const QSize wide(wideWidth, std::max(1, int(std::lround(wideWidth / 4.5))));

    // One counter per directory, so each directory's pattern starts at index 0 whatever the asset
    // order.
    int cameraRoll = 0, library = 0, stream = 0;
    for (FixtureAsset &a : d.assets) {
        const QString dir = a.directory.value_or(QString());
        QSize size = landscape;
        int orientation = 1;
        if (dir == kCameraRoll) {
            const int i = cameraRoll++;
            // Camera-roll panoramas (stills with subtype 1) get the wide size; videos keep
            // landscape and orientation 1.
            if (a.kind == 0 && a.subtype == 1) {
                size = wide;
            } else if (a.kind == 0) {
                // By camera-roll index: i = 2 gives portrait, i = 5 square, i = 9 portrait again
                // (9 % 7 = 2); the orientation cycles through the six-entry table, e.g. i = 7
                // takes the second entry.
                size = i % 7 == 2 ? portrait : i % 7 == 5 ? square : landscape;
                static constexpr int kOrientations[] = {1, 6, 1, 3, 1, 8};
                orientation = kOrientations[i % 6];
            }
        } else if (dir == kLibrary) {
            const int i = library++;
            // The portrait test wins, so i = 4 is square but i = 13 (13 % 4 = 1, 13 % 9 = 4) is
            // portrait.
            size = i % 4 == 1 ? portrait : i % 9 == 4 ? square : landscape;
        } else if (dir == kStream) {
            const int i = stream++;
            // Every third stream picture from i = 1 is portrait; i = 3, 8, 13 ... get orientation
            // 6.
            size = i % 3 == 1 ? portrait : landscape;
            orientation = i % 5 == 3 ? 6 : 1;
        }
        // Recorded and original sizes are both replaced by the chosen size, discarding the
        // generator's camera sizes.
        a.width = a.originalWidth = size.width();
        a.height = a.originalHeight = size.height();
        a.orientation = orientation;
        // Videos take the pool's single video sample; stills ask for one at this size and
        // orientation, keyed by asset key. When none comes back, fileSize keeps its generated
        // estimate.
        const SamplePictures::Sample *s = a.kind == 1 ? &pool.video() : pool.still(size, orientation, a.key);
        if (s)
            a.fileSize = int(s->file.size());
    }
    return d;
}

// Counts may be zero; pictureSize.isEmpty() rejects any side of zero or less, and free space must
// satisfy 0 ≤ free ≤ total.
bool validOptions(const DeviceOptions &o, QString *error)
{
    if (!knownFamily(o.family))
        return fail(error, QStringLiteral("unknown release family \"%1\"").arg(o.family));
    if (o.cameraRoll < 0 || o.library < 0 || o.stream < 0 || o.albums < 0)
        return fail(error, QStringLiteral("negative picture or album count"));
    if (o.pictureSize.isEmpty())
        return fail(error, QStringLiteral("empty picture size"));
    if (o.freeBytes < 0 || o.totalBytes < o.freeBytes)
        return fail(error, QStringLiteral("free space must be between 0 and the disk capacity"));
    if (o.missingThumbnailEvery < 0)
        return fail(error, QStringLiteral("negative missing-thumbnail interval"));
    return true;
}

bool writeWith(const DeviceOptions &o, const LibraryDescription &library, const QString &folder,
               SamplePictures &pool, QString *error)
{
    if (!validOptions(o, error))
        return false;
    // The description is checked on its own because a caller may pass a library whose family
    // differs from options.family.
    if (!knownFamily(library.family))
        return fail(error, QStringLiteral("unknown release family \"%1\"").arg(library.family));
    // The folder is emptied only after validation, so bad options leave an earlier device intact.
    if (!prepareFolder(folder, error))
        return false;
    const QString root = QFileInfo(folder).absoluteFilePath();
    if (!PropertyList::writeFile(root + "/device.plist", devicePlist(o), PropertyList::Format::Xml))
        return fail(error, QStringLiteral("cannot write %1/device.plist").arg(root));
    const QString media = root + "/Media";
    if (!QDir().mkpath(media))
        return fail(error, QStringLiteral("cannot create %1").arg(media));
    MediaWriter out(media);

    // A working copy: fileSize, and the UUID when empty, are filled in here, and only this copy
    // reaches the database.
    LibraryDescription db = library;
    if (db.libraryUuid.isEmpty())
        db.libraryUuid = QStringLiteral("6D1F2A40-0B7C-4E11-9C3A-%1").arg(o.seed, 12, 16, QChar('0')).toUpper();

    const QString version = o.version();
    const ReleaseFamily release(version);
    const QString thumbnailName = release.thumbnailFirstChoice();
    const bool thmbFolder = release.makesDisplayThumbnails();
    const int every = o.missingThumbnailEvery;
    // n counts all assets and still counts stills, both before the path check, so skipped assets
    // still advance the missing-thumbnail rhythm. cameraRollStill counts only camera-roll stills
    // that got a file.
    int n = 0, still = 0, cameraRollStill = 0;
    for (FixtureAsset &a : db.assets) {
        ++n;
        if (a.kind == 0)
            ++still;
        if (!staysInside(a))
            continue;
        const QString &name = *a.fileName;
        const QString relative = *a.directory + '/' + name;
        // The picture follows the size and orientation the description records, so a
        // caller-supplied library decides the files.
        const SamplePictures::Sample *file =
            a.kind == 1 ? &pool.video() : pool.still(QSize(a.width, a.height), a.orientation, a.key);
        if (!file)
            return fail(error, QStringLiteral("cannot make a %1 x %2 picture for %3")
                                   .arg(a.width).arg(a.height).arg(relative));
        if (!out.put(relative, file->file, error))
            return false;
        a.fileSize = int(file->file.size());

        // Thumbnails show what the user sees: the edited version when there is one.
        const SamplePictures::Sample *shown = file;
        // The 5th, 10th ... camera-roll still gets an edited file under PhotoData/Metadata at the
        // same relative path, and its thumbnails come from the edited sample.
        if (a.kind == 0 && *a.directory == kCameraRoll && ++cameraRollStill % kEditedEvery == 0) {
            shown = pool.still(QSize(a.width, a.height), a.orientation, a.key, true);
            // A missing edited sample is reported here; a failed put has already set error, so
            // only false is returned.
            if (!shown || !out.put("PhotoData/Metadata/" + relative, shown->file, error))
                return shown ? false : fail(error, QStringLiteral("cannot make the edited %1").arg(relative));
        }

        // When the release makes display thumbnails, stills go under DCIM/.THMB and videos get a
        // .THM file; otherwise every asset gets one Thumbnails/V2 file.
        if (thmbFolder) {
            if (a.kind == 0) {
                // Counted over stills only: with every = 4 the 4th, 8th ... still gets no
                // thumbnail; every = 1 leaves all out.
                const bool missing = every > 0 && still % every == 0;
                // The prefix takes 11 bytes, so file names of up to 28 UTF-8 bytes fit.
                const bool fits = (kPicturePrefix + name).toUtf8().size() <= kDeviceNameLimit;
                if (!missing && fits) {
                    const qint64 t = qint64(a.modified) + kUnixOffset;
                    // The cast truncates toward zero: modified 400000000.5 gives T = 1378307200,
                    // NN "00", and a name ending ".1378307200"; llabs keeps NN two digits for
                    // negative T.
                    const QString nn = QStringLiteral("%1").arg(std::llabs(t) % 100, 2, 10, QChar('0'));
                    const QString thumb = "DCIM/.THMB/" + nn + '/' + kPicturePrefix + name + '.' + QString::number(t);
                    if (!out.put(thumb, shown->square, error))
                        return false;
                }
            } else if (a.title && plainName(*a.title + ".THM")) {
                if (!out.put("PhotoData/Metadata/DCIM/100APPLE/" + *a.title + ".THM", shown->thumbnail, error))
                    return false;
            }
        } else if (!(every > 0 && n % every == 0)) {
            // e.g. with every = 4, n = 5 gets the older name, while n = 20 gets none.
            const bool olderOnly = n % kOlderThumbnailEvery == 0 && thumbnailName != kOlderThumbnail;
            const QString thumb = "PhotoData/Thumbnails/V2/" + relative + '/' +
                                  (olderOnly ? kOlderThumbnail : thumbnailName);
            if (!out.put(thumb, shown->thumbnail, error))
                return false;
        }
    }

    // PhotoData may not exist yet, e.g. with an empty library or skipped assets.
    QDir().mkpath(media + "/PhotoData");
    QString why;
    // Written after the loop so the database carries the file sizes recorded there.
    if (!PhotoLibraryGenerator::write(db, media + "/PhotoData/Photos.sqlite", &why))
        return fail(error, QStringLiteral("cannot write the photo database: %1").arg(why));
    if (!QDir().mkpath(media + "/Photos/Sync") ||
        !PropertyList::writeFile(media + "/Photos/Sync/CurrentLibraryUUID.plist",
                                 QVariantMap{{"libraryUUID", db.libraryUuid}}, PropertyList::Format::Xml))
        return fail(error, QStringLiteral("cannot write %1/Photos/Sync/CurrentLibraryUUID.plist").arg(media));
    return true;
}

} // namespace

// An explicit productVersion wins; unknown families, "8.0" included, fall through to "8.1.2".
QString DeviceOptions::version() const
{
    if (!productVersion.isEmpty())
        return productVersion;
    if (family == "5") return QStringLiteral("5.1.1");
    if (family == "6") return QStringLiteral("6.1.3");
    if (family == "7") return QStringLiteral("7.1.2");
    if (family == "8.3") return QStringLiteral("8.3");
    if (family == "8.2") return QStringLiteral("8.2");
    return QStringLiteral("8.1.2");
}

DeviceOptions DeviceOptions::demo(const QString &family)
{
    DeviceOptions o;
    o.family = family;
    o.deviceName = QStringLiteral("Demo iPhone");
    o.cameraRoll = 40;
    o.library = 25;
    o.stream = 10;
    o.albums = 4;
    o.albumTitles = {"Beach", "Mountains", "Birthday", "Garden"};
    o.seed = 2015;
    o.pictureSize = QSize(640, 480);
    // Releases 7 and 8 show every device thumbnail; releases 5 and 6 keep
    // some pictures without one, so the demo shows them being made.
    if (!ReleaseFamily(o.version()).makesDisplayThumbnails())
        o.missingThumbnailEvery = 0;
    return o;
}

// The pool is seeded from options.seed, the same way write() seeds it.
LibraryDescription DeviceGenerator::describe(const DeviceOptions &options)
{
    SamplePictures pool(options.seed);
    return describeWith(options, pool);
}

// The library is used as given; its sizes and orientations decide the pictures.
bool DeviceGenerator::write(const DeviceOptions &options, const LibraryDescription &library, const QString &folder,
                            QString *error)
{
    SamplePictures pool(options.seed);
    return writeWith(options, library, folder, pool, error);
}

bool DeviceGenerator::write(const DeviceOptions &options, const QString &folder, QString *error)
{
    // Validated before describing, so bad counts or sizes never reach the generator; writeWith()
    // checks again.
    if (!validOptions(options, error))
        return false;
    SamplePictures pool(options.seed);
    return writeWith(options, describeWith(options, pool), folder, pool, error);
}
