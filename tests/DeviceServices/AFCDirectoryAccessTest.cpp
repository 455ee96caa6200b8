// File access and copies, on every device backend: simulated devices, and
// real ones through the USB backend (served by the fake USB device service).

#include "AFCDirectoryAccess.h"
#include "BackendUnderTest.h"
#include "HandsetGate.h"
#include "PropertyList.h"
#include "SimulatedDeviceHub.h"
#include "NonRegularFiles.h"
#include "TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using Kind = AFCDirectoryAccess::CopyProgress::Kind;

// One recorded report. cur holds the step's bytes, total the running copied count and size the
// file size, filled from stepBytes, copiedBytes and fileSize.
struct Step {
    Kind kind;
    qint64 cur, total, size;
};

// Records the copy progress a connection reports.
struct CopySpy {
    explicit CopySpy(AFCDirectoryAccess *afc) : afc(afc)
    {
        // The handler captures this, so the spy must stay where it is while installed. It appends
        // every report in the order the connection sends them.
        afc->setCopyProgressHandler([this](const AFCDirectoryAccess::CopyProgress &p) {
            steps.push_back({p.kind, p.stepBytes, p.copiedBytes, p.fileSize});
        });
    }
    // Removing the handler keeps later copies in the same test from calling into a destroyed spy.
    ~CopySpy() { afc->setCopyProgressHandler({}); }
    AFCDirectoryAccess *afc;
    std::vector<Step> steps;
};

// Every TEST_P of this fixture runs once per BackendKind given at the instantiation at the end of
// the file.
class AFCDirectoryAccessTest : public ::testing::TestWithParam<BackendKind> {
protected:
    void SetUp() override
    {
        devices = std::make_unique<BackendUnderTest>(GetParam());
        const QString folder = dir.file("device");
        QDir().mkpath(folder + "/Media/DCIM/100APPLE");
        ASSERT_TRUE(PropertyList::writeFile(folder + "/device.plist",
                                            QVariantMap{{"Values", QVariantMap{{"SerialNumber", "AFC1"}}}},
                                            PropertyList::Format::Xml));
        handle = devices->attach(folder);
        ASSERT_TRUE(handle);
        // Tests set fields here to make the device leave after a byte count, or to cap how much
        // may be written.
        faults = devices->faults(handle);
        device = AMDevice::deviceFrom(handle);
        ASSERT_TRUE(device);
        afc = AFCMediaDirectory::open(device);
        ASSERT_TRUE(afc);
    }
    void TearDown() override
    {
        // The connection is dropped before the backend, so it is closed while its device is still
        // known.
        afc.reset();
        devices.reset();
    }
    // Writes content to a file in the temp folder and returns its path. A failed open only records
    // a test failure, and the path is still returned.
    QString local(const QString &name, const QByteArray &content)
    {
        QFile f(dir.file(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return f.fileName();
    }
    TempDir dir;
    std::unique_ptr<BackendUnderTest> devices;
    AMDeviceRef handle;
    std::shared_ptr<SimulatedFaults> faults;
    std::shared_ptr<AMDevice> device;
    std::unique_ptr<AFCDirectoryAccess> afc;
};

// Uploading a pipe held the copy until something wrote to it, and /dev/zero
// filled the device. Neither is opened as a picture now, nor is anything
// created on the device for them.
TEST_P(AFCDirectoryAccessTest, UploadSendsOnlyRegularFiles)
{
    const QString fifo = dir.file("pipe.jpg");
    ASSERT_TRUE(makeFifo(fifo));
    // Three sources that are not regular files: the pipe, a character device and a folder.
    // returnsWithin, which also gets the pipe's path, fails the test instead of hanging if the
    // copy blocks.
    for (const QString &source : {fifo, QString("/dev/zero"), dir.path()}) {
        bool copied = true;
        ASSERT_TRUE(returnsWithin([&] { copied = afc->copyLocalFileToRemoteFile(source, "/DCIM/up.jpg"); }, fifo))
            << source.toStdString();
        EXPECT_FALSE(copied) << source.toStdString();
        EXPECT_TRUE(afc->lasterror().startsWith("Can't open input file")) << afc->lasterror().toStdString();
        EXPECT_FALSE(afc->fileExistsAtPath("/DCIM/up.jpg")) << source.toStdString();
    }
}

TEST_P(AFCDirectoryAccessTest, UploadReportsOneProgressPerStep)
{
    CopySpy spy(afc.get());
    // Traced for 25000 bytes: Begin, then steps of 10240, 10240 and 4520 (25000 − 2×10240) with
    // running totals 10240, 20480 and 25000, then Done carrying 25000.
    ASSERT_TRUE(afc->copyLocalFileToRemoteFile(local("a.bin", QByteArray(25000, 'a')), "/DCIM/a.bin"));
    std::vector<std::tuple<Kind, qint64, qint64>> got;
    for (const Step &s : spy.steps)
        got.emplace_back(s.kind, s.cur, s.total);
    const std::vector<std::tuple<Kind, qint64, qint64>> want{
        {Kind::Begin, 0, 0},         {Kind::Progress, 10240, 10240}, {Kind::Progress, 10240, 20480},
        {Kind::Progress, 4520, 25000}, {Kind::Done, 0, 25000}};
    EXPECT_EQ(got, want);
    // The file size is read from the Begin step, the first one reported.
    EXPECT_EQ(spy.steps.front().size, 25000);
    EXPECT_EQ(afc->getFileInfo("/DCIM/a.bin").toMap().value("st_size").toLongLong(), 25000);

    // An existing target: refused, nothing reported.
    spy.steps.clear();
    // /DCIM/a.bin exists from the upload just above.
    EXPECT_FALSE(afc->copyLocalFileToRemoteFile(local("b.bin", "new"), "/DCIM/a.bin"));
    EXPECT_EQ(afc->lasterror(), "Won't overwrite existing file");
    EXPECT_TRUE(spy.steps.empty());

    // An empty file: begin and done only.
    ASSERT_TRUE(afc->copyLocalFileToRemoteFile(local("empty.bin", ""), "/DCIM/empty.bin"));
    // The empty upload reports exactly two steps, and Done carries a total of 0.
    ASSERT_EQ(spy.steps.size(), 2u);
    EXPECT_EQ(spy.steps[0].kind, Kind::Begin);
    EXPECT_EQ(spy.steps[1].kind, Kind::Done);
    EXPECT_EQ(spy.steps[1].total, 0);
}

TEST_P(AFCDirectoryAccessTest, DownloadsWithAndWithoutProgress)
{
    // 3 MiB + 17 bytes is 3145745 bytes, which is not a multiple of 10240, so the last progress
    // step is short.
    const QByteArray content(3 * 1024 * 1024 + 17, 'p');
    ASSERT_TRUE(afc->copyDataToFiel(content, "/DCIM/100APPLE/IMG_0001.JPG"));
    CopySpy spy(afc.get());
    ASSERT_TRUE(afc->copyRemoteFileToLocalFile("/DCIM/100APPLE/IMG_0001.JPG", dir.file("progress.jpg")));
    EXPECT_EQ(spy.steps.back().kind, Kind::Done);
    EXPECT_EQ(spy.steps.back().total, content.size());
    // The device is read in large requests, the progress still comes one
    // step per 10,240 bytes, with running totals.
    ASSERT_EQ(spy.steps.size(), size_t(2 + (content.size() + 10239) / 10240));
    // Traced: 3145745 bytes give 307 full steps plus one of 2065, so 308 progress steps, 310 with
    // Begin and Done.
    qint64 running = 0;
    // Skips Begin at index 0 and Done at the end. Every progress step but the last carries 10240,
    // and each total equals the sum of the steps so far.
    for (size_t i = 1; i + 1 < spy.steps.size(); ++i) {
        running += spy.steps[i].cur;
        EXPECT_EQ(spy.steps[i].kind, Kind::Progress);
        EXPECT_EQ(spy.steps[i].cur, i + 2 < spy.steps.size() ? 10240 : content.size() % 10240) << i;
        EXPECT_EQ(spy.steps[i].total, running) << i;
    }
    spy.steps.clear();
    // This variant reports no progress, so the spy stays empty, yet its copy must match the
    // content byte for byte.
    ASSERT_TRUE(afc->copyRemoteFile1ToLocalFile("/DCIM/100APPLE/IMG_0001.JPG", dir.file("bulk.jpg")));
    EXPECT_TRUE(spy.steps.empty());
    for (const char *name : {"progress.jpg", "bulk.jpg"}) {
        QFile f(dir.file(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), content) << name;
    }
    // bulk.jpg was written just above, so a second copy to it is refused.
    EXPECT_FALSE(afc->copyRemoteFile1ToLocalFile("/DCIM/100APPLE/IMG_0001.JPG", dir.file("bulk.jpg")));
    EXPECT_EQ(afc->lasterror(), "Won't overwrite existing file");

    // A bound on the size: exactly the file's length copies, one byte less
    // is refused and leaves no file.
    EXPECT_TRUE(afc->copyRemoteFile1ToLocalFile("/DCIM/100APPLE/IMG_0001.JPG", dir.file("exact.jpg"), content.size()));
    // A bound of content.size() − 1 is below the file's length, so the copy fails with a "larger
    // than" message and no local file is left.
    EXPECT_FALSE(
        afc->copyRemoteFile1ToLocalFile("/DCIM/100APPLE/IMG_0001.JPG", dir.file("short.jpg"), content.size() - 1));
    EXPECT_TRUE(afc->lasterror().contains("larger than")) << afc->lasterror().toStdString();
    EXPECT_FALSE(QFile::exists(dir.file("short.jpg")));
}

TEST_P(AFCDirectoryAccessTest, DepartureMidwayFailsAndLeavesNoPartialFile)
{
    // Larger than one device read (copies ask for large blocks).
    const int size = 3 * int(AFCDirectoryAccess::kBulkBuffer);
    // Three times kBulkBuffer, so the download needs more than one device read.
    ASSERT_TRUE(afc->copyDataToFiel(QByteArray(size, 'd'), "/DCIM/big.bin"));
    // The limit counts from the bytes already moved, including this setup upload, so the device
    // leaves 30000 bytes into the download.
    faults->detachAfterBytes = faults->bytesTransferred + 30000;
    CopySpy spy(afc.get());
    // The failed copy returns false and removes whatever part of the local file it had written.
    EXPECT_FALSE(afc->copyRemoteFileToLocalFile("/DCIM/big.bin", dir.file("big.bin")));
    EXPECT_FALSE(QFile::exists(dir.file("big.bin")));
    EXPECT_FALSE(afc->lasterror().isEmpty());
    ASSERT_FALSE(spy.steps.empty());
    // Done still arrives after the failure, and its total stays below the file size.
    EXPECT_EQ(spy.steps.back().kind, Kind::Done);
    // Over the USB service the departure can cut the first block's answer
    // itself (the fake leaves while that answer is on its way), so only the
    // simulated connection surely delivers some bytes first.
    if (GetParam() == BackendKind::Simulated) {
        EXPECT_GT(spy.steps.back().total, 0);
    }
    EXPECT_LT(spy.steps.back().total, size);
}

TEST_P(AFCDirectoryAccessTest, UploadOntoAFullDiskFails)
{
    // Traced: the first 10240-byte step fits in the 15000-byte budget and the second would pass
    // it. So Done reports 10240 and the write error names AFCFileRefWrite.
    faults->writeBudget = 15000;
    CopySpy spy(afc.get());
    EXPECT_FALSE(afc->copyLocalFileToRemoteFile(local("c.bin", QByteArray(25000, 'c')), "/DCIM/c.bin"));
    EXPECT_EQ(spy.steps.back().kind, Kind::Done);
    EXPECT_EQ(spy.steps.back().total, 10240);
    EXPECT_TRUE(afc->lasterror().startsWith("AFCFileRefWrite failed"));
}

TEST_P(AFCDirectoryAccessTest, ListingsAndKeyValues)
{
    ASSERT_TRUE(afc->copyDataToFiel("x", "/DCIM/100APPLE/IMG_0002.JPG"));
    ASSERT_TRUE(afc->mkdir("/DCIM/100APPLE/sub"));
    ASSERT_TRUE(afc->copyDataToFiel("yy", "/DCIM/100APPLE/sub/z.THM"));

    // The listing starts with the root itself. Folders end in a slash and files do not, in the
    // order shown.
    const QStringList all = afc->recursiveDirectoryContents("/DCIM").toStringList();
    EXPECT_EQ(all, QStringList({"/DCIM/", "/DCIM/100APPLE/", "/DCIM/100APPLE/IMG_0002.JPG", "/DCIM/100APPLE/sub/",
                                "/DCIM/100APPLE/sub/z.THM"}));
    // On a file path the call yields one entry for that file. FileType 1 marks a file and 2 a
    // folder, as the children check below shows.
    const auto one = afc->getItemInDirectory("/DCIM/100APPLE/IMG_0002.JPG");
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one[0].FileType, 1u);
    EXPECT_EQ(one[0].FileSize, 1);
    EXPECT_EQ(one[0].Name, "IMG_0002.JPG");
    // Only the two children, without the folder itself; the sub folder comes second.
    const auto children = afc->getItemInDirWithoutRootDir("/DCIM/100APPLE");
    ASSERT_EQ(children.size(), 2);
    EXPECT_EQ(children[1].FileType, 2u);
    EXPECT_EQ(afc->directoryContents("/DCIM/100APPLE").toStringList(), QStringList({"IMG_0002.JPG", "sub"}));

    // unlinkFolder removes a folder that still holds a file and a subfolder.
    EXPECT_TRUE(afc->unlinkFolder("/DCIM/100APPLE"));
    EXPECT_FALSE(afc->fileExistsAtPath("/DCIM/100APPLE"));

    // Values made only of digits become LongLong, "12a" stays text, and an empty string becomes
    // LongLong 0.
    const QVariantMap parsed = AFCDirectoryAccess::parseKeyValues({{"a", "123"}, {"b", "12a"}, {"c", ""}});
    EXPECT_EQ(parsed.value("a").typeId(), QMetaType::LongLong);
    EXPECT_EQ(parsed.value("a").toLongLong(), 123);
    EXPECT_EQ(parsed.value("b").toString(), "12a");
    EXPECT_EQ(parsed.value("c").typeId(), QMetaType::LongLong);
    EXPECT_EQ(parsed.value("c").toLongLong(), 0);
}

TEST_P(AFCDirectoryAccessTest, ClosedConnectionAndDetachedDevice)
{
    // After close, calls fail and lasterror reads "Connection is not open".
    afc->close();
    EXPECT_FALSE(afc->getFileInfo("/DCIM").isValid());
    EXPECT_EQ(afc->lasterror(), "Connection is not open");
    EXPECT_FALSE(afc->mkdir(QString()));
    // The second connection is opened before the detach, so its calls fail only through the device
    // leaving.
    auto other = AFCMediaDirectory::open(device);
    ASSERT_TRUE(other);
    devices->detach(handle);
    EXPECT_FALSE(other->getFileInfo("/DCIM").isValid());
    // After the detach, errors name the failing call with a hex return code, and a new connection
    // cannot be opened.
    EXPECT_TRUE(other->lasterror().startsWith("AFCFileInfoOpen failed: Return code = 0x"));
    EXPECT_FALSE(AFCMediaDirectory::open(device));
}

} // namespace

namespace {

// No state of its own; the fixture exists only to run the test on each backend.
class AFCApplicationDirectoryTest : public ::testing::TestWithParam<BackendKind> {};

TEST_P(AFCApplicationDirectoryTest, VendsOnlyAnExistingContainer)
{
    // The device folder holds Media, an app container with Documents, a CrashReports folder with
    // one empty file, and a plist listing three services.
    TempDir dir;
    BackendUnderTest devices(GetParam());
    const QString folder = dir.file("device");
    QDir().mkpath(folder + "/Media");
    QDir().mkpath(folder + "/Applications/com.example.app/Documents");
    QDir().mkpath(folder + "/CrashReports");
    // Opening the temporary QFile write-only creates the empty crash file; the file closes when
    // the temporary is destroyed.
    QFile(folder + "/CrashReports/app.crash").open(QIODevice::WriteOnly);
    ASSERT_TRUE(PropertyList::writeFile(
        folder + "/device.plist",
        QVariantMap{{"Values", QVariantMap{{"SerialNumber", "APPS"}}},
                    {"Services", QStringList{"com.apple.afc", "com.apple.mobile.house_arrest",
                                             "com.apple.crashreportcopymobile"}}},
        PropertyList::Format::Xml));
    auto device = AMDevice::deviceFrom(devices.attach(folder));
    ASSERT_TRUE(device);

    // The app connection is rooted at the container, so listing "/" shows only Documents.
    auto app = AFCApplicationDirectory::open(device, "com.example.app");
    ASSERT_TRUE(app);
    EXPECT_EQ(app->directoryContents("/").toStringList(), QStringList({"Documents"}));
    // An unknown identifier opens nothing, and so do identifiers that climb out of the
    // applications folder.
    EXPECT_FALSE(AFCApplicationDirectory::open(device, "com.example.missing"));
    EXPECT_FALSE(AFCApplicationDirectory::open(device, ".."));
    EXPECT_FALSE(AFCApplicationDirectory::open(device, "../Media"));

    // The crash log connection is rooted at CrashReports, so its root lists the one crash file.
    auto crashes = AFCCrashLogDirectory::open(device);
    ASSERT_TRUE(crashes);
    EXPECT_EQ(crashes->directoryContents("/").toStringList(), QStringList({"app.crash"}));
}

INSTANTIATE_TEST_SUITE_P(Backends, AFCApplicationDirectoryTest,
                         ::testing::Values(BackendKind::Simulated, BackendKind::Usb), backendName);

} // namespace

namespace {

TEST_P(AFCDirectoryAccessTest, TreeCopiesAndDepartureDuringAnUpload)
{
    // A computer folder tree with a link goes up as a tree.
    QDir().mkpath(dir.file("album/sub"));
    local("album/one.jpg", "1");
    local("album/sub/two.jpg", "22");
    // A relative link beside one.jpg; the tree copy keeps it as link.jpg on the device.
    ASSERT_TRUE(QFile::link("one.jpg", dir.file("album/link.jpg")));
    // The folder arrives as /DCIM/album, keeping its name and subfolders.
    ASSERT_TRUE(afc->copyLocalFileToRemoteDir(dir.file("album"), "/DCIM"));
    EXPECT_EQ(afc->recursiveDirectoryContents("/DCIM/album").toStringList(),
              QStringList({"/DCIM/album/", "/DCIM/album/link.jpg", "/DCIM/album/one.jpg", "/DCIM/album/sub/",
                           "/DCIM/album/sub/two.jpg"}));
    // Device-side copies, within one connection and from another.
    ASSERT_TRUE(afc->copyFileToFile("/DCIM/album/sub/two.jpg", "/DCIM/two-copy.jpg"));
    EXPECT_EQ(afc->getFileInfo("/DCIM/two-copy.jpg").toMap().value("st_size").toLongLong(), 2);
    // copyFileToFile refuses a target that already exists.
    EXPECT_FALSE(afc->copyFileToFile("/DCIM/album/one.jpg", "/DCIM/two-copy.jpg"));
    auto other = AFCMediaDirectory::open(device);
    ASSERT_TRUE(other);
    // Copies the contents of /DCIM/album into /Backup through the other connection. Both
    // connections reach the same device, so afc sees the result.
    ASSERT_TRUE(afc->recursiveCopyFile("/DCIM/album", *other, "/Backup"));
    EXPECT_TRUE(afc->fileExistsAtPath("/Backup/sub/two.jpg"));
    const auto dics = afc->recursiveDirectoryContentsDics("/Backup");
    // Four entries are listed, the first of them a folder.
    ASSERT_EQ(dics.size(), 4);
    EXPECT_EQ(dics[0].FileType, 2u);

    // The device leaves in the middle of an upload: false, the done step
    // still comes.
    faults->detachAfterBytes = faults->bytesTransferred + 15000;
    CopySpy spy(afc.get());
    // 50000 bytes against a leave after 15000 more, so the upload fails part way, and Done still
    // reports a total below 50000.
    EXPECT_FALSE(afc->copyLocalFileToRemoteFile(local("big.bin", QByteArray(50000, 'u')), "/DCIM/big.bin"));
    ASSERT_FALSE(spy.steps.empty());
    EXPECT_EQ(spy.steps.back().kind, Kind::Done);
    EXPECT_LT(spy.steps.back().total, 50000);
}

} // namespace

namespace {

TEST_P(AFCDirectoryAccessTest, RemoteFilePositionsLocksLinksAndTimes)
{
    // Ten bytes, positions 0 to 9.
    ASSERT_TRUE(afc->copyDataToFiel("0123456789", "/DCIM/f.txt"));
    auto f = afc->openForReadWrite("/DCIM/f.txt");
    ASSERT_TRUE(f);
    // Whence 2 counts from the end, so −3 lands at 7. Asking for 8 bytes there yields only the 3
    // left, "789".
    EXPECT_TRUE(f->seek(-3, 2));
    EXPECT_EQ(f->tell(), 7);
    char buffer[8] = {};
    EXPECT_EQ(f->readN(8, buffer), 3);
    EXPECT_EQ(QByteArray(buffer, 3), "789");
    // Cuts the file to 4 bytes, which st_size confirms after the file is closed.
    EXPECT_TRUE(f->setFileSize(4));
    EXPECT_TRUE(f->lock(3));
    EXPECT_TRUE(f->unLock());
    // A negative position from the start is refused.
    EXPECT_FALSE(f->seek(-1, 0));
    EXPECT_TRUE(f->closeFile());
    // Once closed, the handle refuses further calls and reports "File is not open".
    EXPECT_FALSE(f->seek(0, 0));
    EXPECT_EQ(f->lasterror(), "File is not open");
    EXPECT_EQ(afc->getFileInfo("/DCIM/f.txt").toMap().value("st_size").toLongLong(), 4);

    // The new path comes first and the existing target second; the new entry shows as a regular
    // file.
    EXPECT_TRUE(afc->link("/DCIM/hard.txt", "/DCIM/f.txt"));
    EXPECT_EQ(afc->getFileInfo("/DCIM/hard.txt").toMap().value("st_ifmt").toString(), "S_IFREG");
    // A target that climbs outside the connection's root is refused.
    EXPECT_FALSE(afc->link("/DCIM/bad.txt", "../../outside"));
    // A time in nanoseconds, 1.4e9 seconds × 1e9; st_mtime is read back in the same unit.
    const std::uint64_t when = 1400000000ULL * 1000000000ULL;
    EXPECT_TRUE(afc->setmodtime("/DCIM/f.txt", when));
    EXPECT_EQ(afc->getFileInfo("/DCIM/f.txt").toMap().value("st_mtime").toULongLong(), when);
    EXPECT_FALSE(afc->setmodtime("/DCIM/missing.txt", when));
    // The gate reports a non-empty client version.
    EXPECT_FALSE(HandsetGate::singleton().clientVersion().isEmpty());
}

} // namespace

namespace {
// Every AFCDirectoryAccessTest above runs twice, once on simulated devices and once over USB.
INSTANTIATE_TEST_SUITE_P(Backends, AFCDirectoryAccessTest,
                         ::testing::Values(BackendKind::Simulated, BackendKind::Usb), backendName);
} // namespace
