/*
 * Checks the model helpers one group at a time: support folders and seeded resources, file
 * lengths, version ordering and release families, device dates, hex and UUID text, photo-list
 * totals and sorting, finding picture files and free names, and image cropping, scaling and 16-bit
 * pixel packing. Each test builds its inputs in memory or in a TempDir with the small helpers in
 * the anonymous namespace. It then compares the results with values worked out by hand. Date tests
 * switch the local zone with ScopedTimeZone for the span of one block. The AppFolders tests work
 * on the real support folder, so they delete and rewrite files there.
 */
#include "ScopedTimeZone.h"
#include "AppFolders.h"
#include "DeviceTime.h"
#include "ImageOperations.h"
#include "PhotoLists.h"
#include "PictureFiles.h"
#include "UuidText.h"
#include "VersionCompare.h"
#include "ReleaseFamily.h"
#include "TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUuid>

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <ctime>
#include <vector>

namespace {

// Creates any missing parent folders, then writes the bytes; the ASSERT only returns from this
// helper, so the calling test goes on after a failed open.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// Saves as PNG whatever extension the name has, and returns the path even when saving failed,
// after reporting that failure.
QString savePicture(const TempDir &dir, const QString &name, const QImage &image)
{
    const QString path = dir.file(name);
    EXPECT_TRUE(image.save(path, "PNG")) << name.toStdString();
    return path;
}

// A w by h image filled with one colour, in 32-bit RGB unless another format is given.
QImage solid(int w, int h, QRgb colour, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(w, h, format);
    image.fill(colour);
    return image;
}

// Colour classes for pictures made of pure bands: which primary dominates.
bool isRed(QRgb c) { return qRed(c) > 200 && qGreen(c) < 50 && qBlue(c) < 50; }
bool isGreen(QRgb c) { return qGreen(c) > 200 && qRed(c) < 50 && qBlue(c) < 50; }
bool isBlue(QRgb c) { return qBlue(c) > 200 && qRed(c) < 50 && qGreen(c) < 50; }

// Reads the 16-bit word at `index` from little-endian bytes, low byte first; for example, the
// bytes 00 fc give 0xFC00.
quint16 wordAt(const QByteArray &bytes, int index)
{
    return quint16(quint8(bytes[2 * index]) | quint8(bytes[2 * index + 1]) << 8);
}

}  // namespace

// ---- Folders and file sizes ------------------------------------------------

TEST(AppFolders, SupportAndTempFoldersLiveUnderDataHomeAndAreRecreated)
{
    // The support folder is the generic data location plus the vendor and application folders, and
    // it must exist after the first call.
    const QString expected = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                             + "/com.norvix.Snapvale/Snapvale";
    EXPECT_EQ(AppFolders::supportPath(), expected);
    EXPECT_TRUE(QFileInfo(expected).isDir());

    const QString temp = AppFolders::tempPath();
    EXPECT_EQ(temp, expected + "/tmp");
    // The application deletes the temporary folder when it quits; the next
    // use must bring it back.
    ASSERT_TRUE(QDir(temp).removeRecursively());
    // After the folder is removed, the same call gives the same path and creates the folder again.
    EXPECT_EQ(AppFolders::tempPath(), temp);
    EXPECT_TRUE(QFileInfo(temp).isDir());
}

TEST(AppFolders, ResourceIsSeededOnceAsAWritableCopy)
{
    const QString expected = AppFolders::supportPath() + "/NVXSoftware-Info.plist";
    // Removed first, so the call below must seed the file afresh from the resources.
    QFile::remove(expected);

    const QString path = AppFolders::resourcePath("NVXSoftware-Info", "plist");
    EXPECT_EQ(path, expected);
    QFile seed(":/seed/NVXSoftware-Info.plist");
    ASSERT_TRUE(seed.open(QIODevice::ReadOnly));
    QFile copy(path);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    // The seeded copy holds exactly the bytes of the resource.
    EXPECT_EQ(copy.readAll(), seed.readAll());
    copy.close();

    // The settings store rewrites the file in place; a second call must keep
    // what it wrote.
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly | QIODevice::Truncate)) << "seeded copy is not writable";
    copy.write("changed");
    copy.close();
    // A second call returns the same path and leaves the changed content in place instead of
    // seeding again.
    EXPECT_EQ(AppFolders::resourcePath("NVXSoftware-Info", "plist"), expected);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("changed"));
}

TEST(AppFolders, ResourceWithoutSeedOrWithHostileNames)
{
    const QString support = AppFolders::supportPath();
    // Without a seed the path is still returned, but no file is created there.
    const QString path = AppFolders::resourcePath("NoSuchSeed", "plist");
    EXPECT_EQ(path, support + "/NoSuchSeed.plist");
    EXPECT_FALSE(QFileInfo::exists(path));

    const struct {
        const char *name;
        const char *type;
    } hostile[] = {{"../escape", "plist"}, {"a/b", "plist"}, {"x", "y/../../z"}, {"", "plist"}};
    // A name or type that climbs out of the folder, holds a separator or is empty gives a null
    // string, not a path.
    for (const auto &c : hostile)
        EXPECT_TRUE(AppFolders::resourcePath(c.name, c.type).isNull()) << c.name << "." << c.type;
}

TEST(PictureFiles, LengthFollowsLinks)
{
    TempDir dir;
    writeFile(dir.file("file.bin"), QByteArray(10, 'x'));
    const QString target = dir.file("file.bin");
    // A link to the file, so the length must come from its target.
    ASSERT_TRUE(QFile::link(target, dir.file("link")));

    EXPECT_EQ(PictureFiles::fileLength(target), 10);
    EXPECT_EQ(PictureFiles::fileLength(dir.file("link")), 10);

    // A missing file, an empty path and a path with an embedded NUL all give 0.
    for (const QString &bad : {dir.file("missing"), QString(), QString::fromLatin1("a\0b", 3)})
        EXPECT_EQ(PictureFiles::fileLength(bad), 0);
}

TEST(PictureFiles, LengthOfAFileBeyond32BitsSaturates)
{
    TempDir dir;
    QFile big(dir.file("big.bin"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // 3 << 30 is 3221225472 bytes, past INT32_MAX (2147483647).
    const qint64 size = qint64(3) << 30;
    if (!big.resize(size))  // sparse: takes no disk space where supported
        GTEST_SKIP() << "cannot make a sparse file here";
    big.close();
    // The length saturates at INT32_MAX instead of wrapping to a negative or small value.
    EXPECT_EQ(PictureFiles::fileLength(big.fileName()), INT32_MAX);
}

// ---- Versions --------------------------------------------------------------

TEST(ReleaseVersions, CompareVersionsIsNumericAware)
{
    // Each pair is checked both ways, so the comparison must be antisymmetric. Digit runs compare
    // by value with leading zeros dropped, so runs wider than 64 bits still order (twenty nines
    // before a 1 followed by twenty zeros). Other characters compare by code, so 'a' (0x61) sorts
    // after '.' (0x2E) and '1' before 'a'.
    const struct {
        const char *a;
        const char *b;
        int sign;
    } cases[] = {
        {"1.0", "1.0", 0},
        {"1.2", "1.10", -1},
        {"10", "9", 1},
        {"8.3", "8.10", -1},
        {"6", "6.0", -1},            // a prefix orders first
        {"5.0", "5.0.1", -1},
        {"", "", 0},
        {"", "1", -1},
        {"007", "7", 0},             // leading zeros do not count
        {"01.2", "1.10", -1},        // equal runs: keep comparing
        {"1.01", "1.1", 0},
        {"1a", "1.", 1},             // other characters by code
        {"a", "b", -1},
        {"1", "a", -1},
        {"99999999999999999999", "100000000000000000000", -1},  // beyond 64 bits
        {"123456789012345678901234567890", "123456789012345678901234567891", -1},
        {"0000000000000000000000001", "2", -1},
        {"2.000000000000000000000000000000000000001", "2.1", 0},
    };
    // Only the sign of the result is checked: any positive value maps to 1 and any negative value
    // to -1.
    const auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const auto &c : cases) {
        EXPECT_EQ(sign(VersionCompare::compare(c.a, c.b)), c.sign) << c.a << " vs " << c.b;
        EXPECT_EQ(sign(VersionCompare::compare(c.b, c.a)), -c.sign) << c.b << " vs " << c.a;
    }
}

TEST(ReleaseVersions, JudgeVersionGivesTheReleaseFamily)
{
    const struct {
        const char *version;
        int family;
    } cases[] = {
        {"5.0", 5}, {"5.1.1", 5}, {"5.10", 5}, {"6", 5}, {"6.0", 6}, {"6.1.3", 6}, {"7.0", 7},
        {"7.1.2", 7}, {"8.0", 8}, {"8.3", 8}, {"8.4.1", 8}, {"9.0", 8}, {"10.0", 8}, {"4.3.5", 1},
        {"4.99", 1}, {"", 1},
    };
    // The cases fix the boundaries: "6" sorts before "6.0" and so stays in family 5, everything
    // from 8.0 up gives 8, and anything before 5.0, the empty text included, gives 1.
    for (const auto &c : cases)
        EXPECT_EQ(ReleaseFamily(c.version).code(), c.family) << c.version;
    // A null string gives the same family as the empty one.
    EXPECT_EQ(ReleaseFamily(QString()).code(), 1);
}

// ---- Dates -----------------------------------------------------------------

TEST(DeviceTime, DatabaseTimeShowsAsEightAheadOfUtcInEveryZone)
{
    // Zones written as POSIX TZ strings: whole, half-hour and quarter-hour offsets, the extremes
    // of +14 and -12, and zones with daylight-saving rules.
    const char *zones[] = {"UTC0", "JST-9", "EST5EDT,M3.2.0,M11.1.0", "NPT-5:45",
                           "AEST-10AEDT,M10.1.0,M4.1.0/3", "LINT-14", "NST3:30NDT,M3.2.0,M11.1.0",
                           "<-12>12"};
    for (const char *zone : zones) {
        ScopedTimeZone tz(zone);
        // Device time counts seconds from 2001-01-01 00:00 UTC and prints as UTC+8 whatever the
        // local zone; for example, 86400 + 3661 is one day, one hour, one minute and one second
        // later, 2001-01-02 09:01:01.
        EXPECT_EQ(DeviceTime::text(0), "2001-01-01 08:00:00") << zone;
        EXPECT_EQ(DeviceTime::text(86400), "2001-01-02 08:00:00") << zone;
        EXPECT_EQ(DeviceTime::text(86400 + 3661), "2001-01-02 09:01:01") << zone;
    }
    {
        // The zone switch must reach Qt, or the loop above proves nothing.
        ScopedTimeZone tz("JST-9");
        // Under JST-9 a local time must report an offset of 9 * 3600 = 32400 seconds.
        EXPECT_EQ(QDateTime(QDate(2001, 1, 1), QTime(8, 0)).offsetFromUtc(), 9 * 3600);
    }
    {
        // Elapsed seconds, not calendar days: crossing into summer time
        // moves the wall clock by the daylight-saving hour.
        ScopedTimeZone tz("EST5EDT,M3.2.0,M11.1.0");
        // 181 days after 2001-01-01 is 2001-07-01; with EDT in force the text reads 09:00, one
        // hour later than in January.
        EXPECT_EQ(DeviceTime::text(181 * 86400), "2001-07-01 09:00:00");
    }
    // A value too large to show as a date gives a null string.
    EXPECT_TRUE(DeviceTime::text(ULLONG_MAX).isNull());
}

TEST(DeviceTime, TimeStampCountsFromLocal1904)
{
    {
        ScopedTimeZone tz("UTC0");
        const QDateTime y2001(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
        // 2001-01-01 is 35430 days after 1904-01-01 (97 years, 25 of them leap years), and 35430 *
        // 86400 = 3061152000 seconds.
        EXPECT_EQ(DeviceTime::secondsSince1904(y2001), 3061152000ULL);
        EXPECT_EQ(DeviceTime::secondsSince1904(y2001.addMSecs(999)), 3061152000ULL);  // truncated
        EXPECT_EQ(DeviceTime::secondsSince1904(QDateTime(QDate(1904, 1, 1), QTime(0, 0, 1), Qt::UTC)), 1ULL);
        // Times before the 1904 reference clamp to 0, and so does an invalid date time.
        EXPECT_EQ(DeviceTime::secondsSince1904(QDateTime(QDate(1903, 12, 31), QTime(12, 0), Qt::UTC)), 0ULL);
        EXPECT_EQ(DeviceTime::secondsSince1904(QDateTime()), 0ULL);
    }
    {
        // The reference is local midnight: in UTC+9 it lies nine hours earlier.
        ScopedTimeZone tz("JST-9");
        // Local midnight gives the same count that UTC midnight gave under UTC0, because the
        // reference is local too.
        EXPECT_EQ(DeviceTime::secondsSince1904(QDateTime(QDate(2001, 1, 1), QTime(0, 0))), 3061152000ULL);
        // UTC midnight is 09:00 local time in JST, so it counts 9 * 3600 = 32400 seconds more.
        EXPECT_EQ(DeviceTime::secondsSince1904(QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC)),
                  3061152000ULL + 9 * 3600);
    }
}

// ---- Identifiers and bytes -------------------------------------------------

TEST(UuidText, HexTextAndBackRoundTrip)
{
    const QByteArray bytes = QByteArray::fromHex("00ff10ab7f80");
    // Hex output is lower case; hex input is accepted in either case.
    EXPECT_EQ(UuidText::hexOf(bytes), "00ff10ab7f80");
    EXPECT_EQ(UuidText::hexOf(QByteArray()), "");
    EXPECT_EQ(UuidText::bytesOfHex("00FF10ab7F80"), bytes);
    EXPECT_EQ(UuidText::bytesOfHex(UuidText::hexOf(bytes)), bytes);

    EXPECT_TRUE(UuidText::bytesOfHex("").isEmpty());
    EXPECT_EQ(UuidText::bytesOfHex("abc"), QByteArray("\xab", 1));  // odd digit ignored
    // Any non-hex character, a space or a sign gives a null array, not a partial one.
    for (const char *bad : {"zz", "0g", "12 4", "-1"})
        EXPECT_TRUE(UuidText::bytesOfHex(bad).isNull()) << bad;
}

TEST(UuidText, PhotoUuidText)
{
    // Output is upper case in 8-4-4-4-12 groups; the cases fix where short, empty and over-long
    // hex ends up.
    const struct {
        const char *hex;
        const char *uuid;
    } cases[] = {
        {"0123456789abcdef0123456789abcdef", "01234567-89AB-CDEF-0123-456789ABCDEF"},
        {"abcd", "00000000-0000-0000-0000-00000000ABCD"},
        {"0123456789", "00000000-0000-0000-0000-000123456789"},
        {"", "00000000-0000-0000-0000-000000000000"},
        {"0123456789ab", "01234567-89AB---"},  // too short for all groups: no overrun
        {"0123456789abcdef0123456789abcdef0000", "01234567-89AB-CDEF-0123-456789ABCDEF0000"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(UuidText::fromHex(c.hex), c.uuid) << c.hex;

    // Bytes from the database render to the standard UUID text.
    const QUuid uuid = QUuid::fromString(QStringLiteral("{6f1c2a3b-4d5e-4f60-8a9b-0c1d2e3f4a5b}"));
    // A round trip through the 16 RFC 4122 bytes must give Qt's own text, without braces and in
    // upper case.
    EXPECT_EQ(UuidText::fromHex(UuidText::hexOf(uuid.toRfc4122())),
              uuid.toString(QUuid::WithoutBraces).toUpper());
}

TEST(UuidText, IntToBytesIsBigEndian)
{
    const struct {
        qint32 value;
        const char *hex;
    } cases[] = {{102, "00000066"}, {0x12345678, "12345678"}, {-1, "ffffffff"}, {INT32_MIN, "80000000"}};
    // Bytes are big-endian two's complement: -1 gives ffffffff and INT32_MIN gives 80000000.
    for (const auto &c : cases)
        EXPECT_EQ(UuidText::bigEndianBytes(c.value).toHex(), QByteArray(c.hex)) << c.value;
}

// ---- Lists -----------------------------------------------------------------

namespace {
// A record with only the date, size and album key set, the fields these tests read.
PhotoRecordPtr photo(int date, int size = 0, int zpk = 0)
{
    auto p = std::make_shared<PhotoRecord>();
    p->photoDateData = date;
    p->photoSize = size;
    p->albumZpk = zpk;
    return p;
}
}  // namespace

TEST(PhotoLists, TotalSizeAndLargestAlbumKey)
{
    // A null list and an empty list both total 0.
    EXPECT_EQ(PhotoLists::totalSize(nullptr), 0);
    EXPECT_EQ(PhotoLists::totalSize(makePhotoList()), 0);
    auto photos = makePhotoList();
    *photos << photo(0, 2000000000) << photo(0, 2000000000) << photo(0, 5);
    // 2000000000 + 2000000000 + 5 = 4000000005, past INT32_MAX, so the total must not be kept in
    // 32 bits.
    EXPECT_EQ(PhotoLists::totalSize(photos), 4000000005LL);  // beyond 32 bits

    // A null list and an empty list also both give 0 as the largest album key.
    EXPECT_EQ(PhotoLists::largestAlbumKey(nullptr), 0);
    EXPECT_EQ(PhotoLists::largestAlbumKey(makePhotoList()), 0);
    auto albums = makePhotoList();
    *albums << photo(0, 0, 3) << photo(0, 0, 17) << photo(0, 0, 5);
    EXPECT_EQ(PhotoLists::largestAlbumKey(albums), 17);
    // Only placeholder keys: the largest of them, an element of the list.
    auto placeholders = makePhotoList();
    *placeholders << photo(0, 0, -102) << photo(0, 0, -100);
    EXPECT_EQ(PhotoLists::largestAlbumKey(placeholders), -100);
}

namespace {
// Positions in `source` of the records of `list`, by identity (-1 when a
// record is not one of the source's).
std::vector<int> positionsIn(const PhotoArray &list, const PhotoArray &source)
{
    // indexOf compares the shared pointers, so records with equal dates are still told apart.
    std::vector<int> positions;
    for (const PhotoRecordPtr &p : list)
        positions.push_back(int(source.indexOf(p)));
    return positions;
}
}  // namespace

TEST(PhotoLists, SortIsNewestFirstStableAndMakesANewList)
{
    auto input = makePhotoList();
    *input << photo(5) << photo(9) << photo(5) << photo(1) << photo(9);
    // A copy of the pointers in their first order, used as the reference for positions.
    const PhotoArray before = *input;

    // Dates 5, 9, 5, 1, 9: the 9s at positions 1 and 4 come first, then the 5s at 0 and 2, then
    // the 1 at 3.
    const PhotoList sorted = PhotoLists::newestFirst(input);
    ASSERT_TRUE(sorted);
    // The result is a new list object, not the input list reordered.
    EXPECT_NE(sorted.get(), input.get());
    EXPECT_EQ(positionsIn(*input, before), (std::vector<int>{0, 1, 2, 3, 4}));  // input untouched
    // The same records, newest first, ties in input order.
    EXPECT_EQ(positionsIn(*sorted, before), (std::vector<int>{1, 4, 0, 2, 3}));

    // Long enough that an unstable sort algorithm would show.
    auto many = makePhotoList();
    // Sixty records whose dates cycle through 0, 1, 2.
    for (int k = 0; k < 60; ++k)
        *many << photo(k % 3);
    std::vector<int> expected;
    // Expected order: date 2 at positions 2, 5, ..., 59, then date 1 at 1, 4, ..., 58, then date 0
    // at 0, 3, ..., 57, each group in input order.
    for (int date = 2; date >= 0; --date)
        for (int k = date; k < 60; k += 3)
            expected.push_back(k);
    EXPECT_EQ(positionsIn(*PhotoLists::newestFirst(many), *many), expected);

    // A null input and an empty list both give a new, empty, non-null list.
    for (const PhotoList &empty : {PhotoList(), makePhotoList()}) {
        const PhotoList result = PhotoLists::newestFirst(empty);
        ASSERT_TRUE(result);
        EXPECT_TRUE(result->isEmpty());
    }
}

// ---- Picture files and unique names ----------------------------------------

TEST(PictureFiles, PictureExtensions)
{
    const struct {
        const char *path;
        bool picture;
    } cases[] = {
        {"a.jpg", true}, {"A.JPEG", true}, {"/p/x.Png", true}, {"x.gif", true}, {"x.bmp", true},
        {"x.tiff", false}, {"x.jpg.txt", false}, {"jpg", false}, {"dir.jpg/file", false}, {"", false},
    };
    // Matching is case-insensitive on jpg, jpeg, png, gif and bmp, and only the last extension
    // counts; a bare "jpg" and a point inside a folder name do not count.
    for (const auto &c : cases)
        EXPECT_EQ(PictureFiles::hasPictureExtension(c.path), c.picture) << c.path;
}

TEST(PictureFiles, PictureFilesAreFoundRecursively)
{
    TempDir dir;
    // A folder named album.jpg and a hidden file show that folders are searched, not listed, and
    // that hidden pictures are found.
    for (const char *name : {"a.jpg", "b.PNG", "notes.txt", "sub/c.gif", "sub/x.jpg.txt", "sub/deeper/d.jpeg",
                             "sub/deeper/e.bmp", "album.jpg/f.jpg", ".hidden.jpg"})
        writeFile(dir.file(name), "x");
    // A link from sub back to the root; following it would walk the same pictures again and again.
    ASSERT_TRUE(QFile::link(dir.path(), dir.file("sub/loop")));  // must not be followed

    QStringList expected;
    for (const char *name : {".hidden.jpg", "a.jpg", "album.jpg/f.jpg", "b.PNG", "sub/c.gif", "sub/deeper/d.jpeg",
                             "sub/deeper/e.bmp"})
        expected << dir.path() + "/" + name;
    expected.sort();

    // With or without a trailing slash the same full paths come back; their order is not fixed, so
    // both lists are sorted.
    for (const QString &folder : {dir.path(), dir.path() + "/"}) {
        QStringList found = PictureFiles::picturesBelow(folder);
        found.sort();
        EXPECT_EQ(found, expected) << folder.toStdString();
    }

    // A missing folder, a plain file and an empty path all give no pictures.
    EXPECT_TRUE(PictureFiles::picturesBelow(dir.file("missing")).isEmpty());
    EXPECT_TRUE(PictureFiles::picturesBelow(dir.file("a.jpg")).isEmpty());
    EXPECT_TRUE(PictureFiles::picturesBelow(QString()).isEmpty());
}

TEST(PictureFiles, FilePathAliasFindsTheFirstFreeName)
{
    TempDir dir;
    // Numbered forms already exist for IMG_0001.JPG and NOEXT, so those two must go on to (2).
    for (const char *name : {"IMG_0001.JPG", "IMG_0001(1).JPG", "noext", "NOEXT", "NOEXT(1)", ".hidden",
                             ".hidden.jpg", "trailing.", "dir.v2/file", "a%1b.jpg"})
        writeFile(dir.file(name), "x");
    // A link to a file that does not exist.
    ASSERT_TRUE(QFile::link(dir.file("gone"), dir.file("dangling.jpg")));

    const struct {
        const char *path;
        const char *alias;
    } cases[] = {
        {"new.jpg", "new.jpg"},
        {"IMG_0001.JPG", "IMG_0001(2).JPG"},
        {"noext", "noext(1)"},              // no extension: no point added
        {"NOEXT", "NOEXT(2)"},
        {".hidden", ".hidden(1)"},          // a leading point names a hidden file
        {".hidden.jpg", ".hidden(1).jpg"},
        {"trailing.", "trailing(1)."},      // an empty extension keeps its point
        {"dir.v2/file", "dir.v2/file(1)"},  // a point in a folder name is no extension
        {"a%1b.jpg", "a%1b(1).jpg"},
        {"dangling.jpg", "dangling(1).jpg"}, // a dangling link counts as taken
    };
    // Each alias puts (n) before the last extension of the file name, using the lowest n whose
    // path is free.
    for (const auto &c : cases)
        EXPECT_EQ(PictureFiles::freePath(dir.file(c.path)), dir.file(c.alias)) << c.path;
    // An empty path gives an empty result.
    EXPECT_EQ(PictureFiles::freePath(QString()), QString());
}

// ---- Images ----------------------------------------------------------------

TEST(ImageOperations, AlbumCoverKeepsTheCentredSquare)
{
    TempDir dir;
    // Landscape 3000x2000 in four vertical bands: the centre 2000 columns are
    // green then blue; red and the last band lie outside the crop.
    QImage landscape(3000, 2000, QImage::Format_RGB32);
    // Columns 0..499 keep the red fill; the loop sets green up to 1499, blue up to 2499, and red
    // again from 2500.
    landscape.fill(qRgb(255, 0, 0));
    for (int y = 0; y < 2000; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(landscape.scanLine(y));
        for (int x = 500; x < 3000; ++x)
            line[x] = x < 1500 ? qRgb(0, 255, 0) : x < 2500 ? qRgb(0, 0, 255) : qRgb(255, 0, 0);
    }
    // The centred square spans columns 500..2499, green then blue in equal halves; at 118 pixels
    // each half is 59 columns, so columns 56 and 61 sit clear of any blend at the seam.
    const QImage cover = ImageOperations::squareCover(savePicture(dir, "wide.png", landscape), 118);
    ASSERT_EQ(cover.size(), QSize(118, 118));
    // Every ninth row from 0 to 117 is sampled.
    for (int y = 0; y < 118; y += 9) {
        EXPECT_TRUE(isGreen(cover.pixel(0, y))) << "row " << y;
        EXPECT_TRUE(isGreen(cover.pixel(56, y))) << "row " << y;
        EXPECT_TRUE(isBlue(cover.pixel(61, y))) << "row " << y;
        EXPECT_TRUE(isBlue(cover.pixel(117, y))) << "row " << y;
    }

    // Portrait: the same bands as rows.
    const QImage portrait = landscape.transformed(QTransform().rotate(90));
    // Rotating by 90 degrees turns the bands into rows, so the green band is now at the top of the
    // crop.
    ASSERT_EQ(portrait.size(), QSize(2000, 3000));
    // At 54 pixels the top row is green and the bottom row blue, checked at every fifth column.
    const QImage tall = ImageOperations::squareCover(savePicture(dir, "tall.png", portrait), 54);
    ASSERT_EQ(tall.size(), QSize(54, 54));
    for (int x = 0; x < 54; x += 5) {
        EXPECT_TRUE(isGreen(tall.pixel(x, 0))) << "column " << x;
        EXPECT_TRUE(isBlue(tall.pixel(x, 53))) << "column " << x;
    }
}

TEST(ImageOperations, CropOfAnOddMarginDropsTheExtraRowAtTheTop)
{
    // 4 wide, 7 high, each row its own colour. Three rows must go; with the
    // origin at the bottom, one goes at the bottom and two at the top.
    QImage rows(4, 7, QImage::Format_RGB32);
    // Row y has red 30 * y, so each row can be told apart by its colour.
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 4; ++x)
            rows.setPixel(x, y, qRgb(30 * y, 100, 0));
    // Seven rows to four: rows 2..5 remain, with the top two and the bottom one gone.
    const QImage cut = ImageOperations::cropFor(rows, 4, 4, "W");
    ASSERT_EQ(cut.size(), QSize(4, 4));
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(cut.pixel(1, y), rows.pixel(1, y + 2)) << "row " << y;

    // Sideways: columns 1..4 of 7 stay.
    QImage columns(7, 4, QImage::Format_RGB32);
    // Column x has red 30 * x.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 7; ++x)
            columns.setPixel(x, y, qRgb(30 * x, 0, 100));
    // Seven columns to four: one goes on the left and two on the right, so columns 1..4 remain.
    const QImage cutH = ImageOperations::cropFor(columns, 4, 4, "H");
    ASSERT_EQ(cutH.size(), QSize(4, 4));
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(cutH.pixel(x, 2), columns.pixel(x + 1, 2)) << "column " << x;

    // A null picture, a non-positive size or a canvas too large to create all give a null image.
    EXPECT_TRUE(ImageOperations::cropFor(QImage(), 4, 4, "H").isNull());
    EXPECT_TRUE(ImageOperations::cropFor(rows, 0, 4, "W").isNull());
    EXPECT_TRUE(ImageOperations::cropFor(rows, 4, -1, "H").isNull());
    EXPECT_TRUE(ImageOperations::cropFor(rows, 1, INT_MAX, "W").isNull());  // absurd canvas
}

TEST(ImageOperations, NonSquareCropPlacesFromTheBottomLeft)
{
    // 100x50, top half red, bottom half blue, cut for a 40x20 target with
    // type "H": source x 40, canvas 50x25, the source rectangle is the lower
    // 25 rows and the picture lands in the lowest 20 rows and leftmost 40
    // columns of the canvas. The rest of the canvas stays black.
    QImage picture(100, 50, QImage::Format_RGB32);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x)
            picture.setPixel(x, y, y < 25 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    const QImage cut = ImageOperations::cropFor(picture, 40, 20, "H");
    // The canvas is 50 by 25, not the 40 by 20 target.
    ASSERT_EQ(cut.size(), QSize(50, 25));
    const QRgb black = qRgb(0, 0, 0);
    // Row 4 lies above the lowest 20 rows (5..24) and is black all across.
    for (int x : {0, 20, 45})
        EXPECT_EQ(cut.pixel(x, 4), black) << "top rows, column " << x;
    // Rows 5..24 in columns 0..39 show the blue lower half; column 40 lies past the picture and
    // stays black.
    for (int y : {5, 15, 24}) {
        EXPECT_TRUE(isBlue(cut.pixel(0, y))) << "row " << y;
        EXPECT_TRUE(isBlue(cut.pixel(39, y))) << "row " << y;
        EXPECT_EQ(cut.pixel(40, y), black) << "right columns, row " << y;
    }
}

TEST(ImageOperations, ScaleDrawsTheWholePictureIntoExactlyTheSize)
{
    // Quadrants red | green over blue | white, stretched to another aspect:
    // every corner keeps its quadrant's colour.
    QImage quadrants(100, 50, QImage::Format_RGB32);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x)
            quadrants.setPixel(x, y, y < 25 ? (x < 50 ? qRgb(255, 0, 0) : qRgb(0, 255, 0))
                                            : (x < 50 ? qRgb(0, 0, 255) : qRgb(255, 255, 255)));
    // Stretched from 100x50 to 30x40, with no crop and no margin.
    const QImage scaled = ImageOperations::drawnInto(quadrants, 30, 40);
    ASSERT_EQ(scaled.size(), QSize(30, 40));
    EXPECT_TRUE(isRed(scaled.pixel(0, 0)));
    EXPECT_TRUE(isGreen(scaled.pixel(29, 0)));
    EXPECT_TRUE(isBlue(scaled.pixel(0, 39)));
    // The white corner is compared exactly, not by colour class.
    EXPECT_EQ(scaled.pixel(29, 39), qRgb(255, 255, 255));

    // A null picture, or a width or height that is not positive, gives null.
    EXPECT_TRUE(ImageOperations::drawnInto(QImage(), 10, 10).isNull());
    EXPECT_TRUE(ImageOperations::drawnInto(quadrants, 0, 10).isNull());
    EXPECT_TRUE(ImageOperations::drawnInto(quadrants, 10, -3).isNull());
}

TEST(ImageOperations, TransparencyComesOutBlack)
{
    TempDir dir;
    // Left half fully transparent, right half half-transparent white.
    QImage picture(200, 100, QImage::Format_ARGB32);
    // Straight alpha: the right half stores white at alpha 128.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            picture.setPixel(x, y, x < 100 ? qRgba(0, 0, 0, 0) : qRgba(255, 255, 255, 128));
    const QString path = savePicture(dir, "alpha.png", picture);

    const QImage cover = ImageOperations::squareCover(path, 54);  // centre square spans both halves
    ASSERT_EQ(cover.size(), QSize(54, 54));
    // The cover has no alpha channel; transparency is resolved onto black.
    EXPECT_FALSE(cover.hasAlphaChannel());
    EXPECT_EQ(cover.pixel(2, 27), qRgb(0, 0, 0));
    // White at alpha 128 over black gives about 128 in each channel, within 2 for rounding; red
    // must equal green, so the pixel is grey.
    const QRgb grey = cover.pixel(51, 27);
    EXPECT_NEAR(qRed(grey), 128, 2);
    EXPECT_EQ(qRed(grey), qGreen(grey));
}

TEST(ImageOperations, FilesThatDoNotDecodeGiveNull)
{
    TempDir dir;
    // Inputs that must fail: text under a picture name, an empty file, a PNG cut short after its
    // header, a folder named like a picture, a missing path and an empty path.
    writeFile(dir.file("text.jpg"), "this is not a picture");
    writeFile(dir.file("empty.png"), "");
    // Sixteen bytes: the eight-byte PNG signature, then a chunk length and type with no data after
    // them.
    writeFile(dir.file("truncated.png"), QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    QDir().mkpath(dir.file("folder.jpg"));
    // A good 20x10 picture, used below for the length and format checks.
    const QString good = savePicture(dir, "good.png", solid(20, 10, qRgb(1, 2, 3)));

    for (const QString &path : {dir.file("text.jpg"), dir.file("empty.png"), dir.file("truncated.png"),
                                dir.file("folder.jpg"), dir.file("missing.jpg"), QString()}) {
        EXPECT_TRUE(ImageOperations::squareCover(path, 54).isNull()) << path.toStdString();
    }
    // A good picture with a length that is not positive.
    EXPECT_TRUE(ImageOperations::squareCover(good, 0).isNull());
    EXPECT_TRUE(ImageOperations::squareCover(good, -1).isNull());
    // The content decides the format, not the name.
    const QString misnamed = dir.file("really-png.jpg");
    ASSERT_TRUE(QFile::copy(good, misnamed));
    // A PNG stored under a .jpg name still decodes to a 54-pixel square cover.
    EXPECT_EQ(ImageOperations::squareCover(misnamed, 54).size(), QSize(54, 54));
}

// ---- 16-bit pixels ---------------------------------------------------------

TEST(ImageOperations16Bit, KnownColours)
{
    // Expected words for 1-5-5-5, whose top bit holds alpha and is set from alpha 128 up, and for
    // 5-6-5. Channels are scaled with rounding: red 0x07 * 31 / 255 is 0.85, which rounds to 1,
    // where a shift by 3 would give 0.
    const struct {
        const char *name;
        QRgb argb;  // straight (not premultiplied) alpha
        quint16 argb1555;
        quint16 rgb565;
    } cases[] = {
        {"white", 0xFFFFFFFF, 0xFFFF, 0xFFFF},
        {"black", 0xFF000000, 0x8000, 0x0000},
        {"red", 0xFFFF0000, 0xFC00, 0xF800},
        {"green", 0xFF00FF00, 0x83E0, 0x07E0},
        {"blue", 0xFF0000FF, 0x801F, 0x001F},
        {"grey 0x80", 0xFF808080, 0xC210, 0x8410},
        {"dark 07/03/07 (rounds, not shifts)", 0xFF070307, 0x8401, 0x0821},
        {"transparent black", 0x00000000, 0x0000, 0x0000},
        {"half-transparent red (alpha 128)", 0x80FF0000, 0xC000, 0x8000},
        {"white at alpha 127", 0x7FFFFFFF, 0x3DEF, 0x7BEF},
    };
    // The expected words match premultiplied channels: red at alpha 128 becomes 128, and 128 * 31
    // / 255 = 15.6 rounds to 16, which gives 0x4000 plus the alpha bit, 0xC000. White at 127 gives
    // 15 in each five-bit channel and no alpha bit, 0x3DEF.
    for (const auto &c : cases) {
        const QImage pixel = solid(1, 1, c.argb, QImage::Format_ARGB32);
        // Only the exact name Format16bppRgb555 selects 1-5-5-5; the layout test shows other names
        // giving 5-6-5.
        const QByteArray a = ImageOperations::to16BitPixels(pixel, "Format16bppRgb555");
        const QByteArray b = ImageOperations::to16BitPixels(pixel, "Format16bppRgb565");
        // One pixel gives one two-byte word.
        ASSERT_EQ(a.size(), 2) << c.name;
        ASSERT_EQ(b.size(), 2) << c.name;
        EXPECT_EQ(wordAt(a, 0), c.argb1555) << c.name;
        EXPECT_EQ(wordAt(b, 0), c.rgb565) << c.name;
    }
}

TEST(ImageOperations16Bit, LayoutIsLittleEndianRowsFromTheTop)
{
    QImage image(3, 2, QImage::Format_ARGB32);
    // Row 0 is red, green, blue; row 1 is white, black, transparent.
    const QRgb colours[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000, 0x00000000};
    for (int k = 0; k < 6; ++k)
        image.setPixel(k % 3, k / 3, colours[k]);

    // Each word is written low byte first, row 0 then row 1: red 0xFC00 as 00 fc, green 0x83E0 as
    // e0 83, blue 0x801F as 1f 80, then ffff, 0080 and 0000.
    EXPECT_EQ(ImageOperations::to16BitPixels(image, "Format16bppRgb555").toHex(),
              QByteArray("00fce0831f80ffff00800000"));
    const QByteArray rgb565 = QByteArray("00f8e0071f00ffff00000000");
    // An empty name and a lower-case variant fall back to 5-6-5, the same as the explicit name.
    for (const char *other : {"Format16bppRgb565", "", "format16bppRgb555"})
        EXPECT_EQ(ImageOperations::to16BitPixels(image, other).toHex(), rgb565) << other;

    // Other source formats go through the same 32-bit rendering.
    const QImage grey = solid(5, 3, qRgb(0x80, 0x80, 0x80)).convertToFormat(QImage::Format_Grayscale8);
    // 5 x 3 pixels give 30 bytes.
    const QByteArray bytes = ImageOperations::to16BitPixels(grey, "Format16bppRgb555");
    ASSERT_EQ(bytes.size(), 5 * 3 * 2);
    // Word 14 is the last pixel, row 2 column 4; grey 0x80 packs to 0xC210, as in the colour
    // table.
    EXPECT_EQ(wordAt(bytes, 14), 0xC210);

    // A null image gives a null array.
    EXPECT_TRUE(ImageOperations::to16BitPixels(QImage(), "Format16bppRgb555").isNull());
}
