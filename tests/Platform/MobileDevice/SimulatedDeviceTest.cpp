// The simulated device and its file service: values, sessions, confinement
// of device paths, and injected faults.

#include "MobileDeviceStatus.h"
#include "PropertyList.h"
#include "SimulatedDevice.h"
#include "NonRegularFiles.h"
#include "TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <gtest/gtest.h>

#include <atomic>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <vector>

using namespace MobileDeviceStatus;

namespace {

class SimulatedDeviceTest : public ::testing::Test {
protected:
    // make writes an XML device.plist holding top-level values, a disk_usage domain, the lock
    // flag, the interface type and the list of offered services. It then creates Media/DCIM and
    // opens the folder. Tests vary locked and services to get a locked device or extra services
    // such as afc2.
    std::shared_ptr<SimulatedDevice> make(bool locked = false, QStringList services = {"com.apple.afc"})
    {
        const QVariantMap plist{
            {"Values", QVariantMap{{"DeviceName", "Test iPhone"}, {"ProductVersion", "8.3"},
                                   {"SerialNumber", "C8QH1234"}}},
            {"Domains", QVariantMap{{"com.apple.disk_usage", QVariantMap{{"TotalDiskCapacity", 16000000000LL}}}}},
            {"PasscodeLocked", locked},
            {"InterfaceType", 1},
            {"Services", services}};
        // The folder must exist before the plist can be written into it.
        QDir().mkpath(deviceDir());
        EXPECT_TRUE(PropertyList::writeFile(deviceDir() + "/device.plist", plist, PropertyList::Format::Xml));
        // Media is the root that com.apple.afc serves, so this folder appears to the file service
        // as /DCIM; the tests reach deviceDir()/Media/DCIM/x as /DCIM/x.
        QDir().mkpath(deviceDir() + "/Media/DCIM");
        auto d = SimulatedDevice::open(deviceDir());
        EXPECT_TRUE(d);
        return d;
    }
    QString deviceDir() const { return dir.file("device"); }
    // The calls go in the order connect, startSession, startFileService. A file service asked for
    // before a session answers kNotConnected, as ValuesSessionsAndServices shows.
    std::shared_ptr<AfcConnection> media(const std::shared_ptr<SimulatedDevice> &d)
    {
        EXPECT_EQ(d->connect(), kSuccess);
        EXPECT_EQ(d->startSession(), kSuccess);
        std::shared_ptr<AfcConnection> afc;
        EXPECT_EQ(d->startFileService("com.apple.afc", &afc), kSuccess);
        return afc;
    }
    // The data is written in one fileWrite whose size is cast to 32 bits. A failing ASSERT here
    // leaves only put, so callers go on with the file missing.
    static void put(const std::shared_ptr<AfcConnection> &afc, const QString &path, const QByteArray &data)
    {
        std::uint64_t ref = 0;
        ASSERT_EQ(afc->fileOpen(path, AfcConnection::WriteOnly, &ref), kSuccess) << path.toStdString();
        ASSERT_EQ(afc->fileWrite(ref, data.constData(), std::uint32_t(data.size())), kSuccess);
        ASSERT_EQ(afc->fileClose(ref), kSuccess);
    }
    TempDir dir;
};

TEST_F(SimulatedDeviceTest, ValuesSessionsAndServices)
{
    auto d = make();
    // An empty domain reads from Values and a named domain from Domains. An empty key returns the
    // whole map, as the SerialNumber check shows, and an unknown key or domain gives an invalid
    // QVariant.
    EXPECT_EQ(d->copyValue("", "DeviceName").toString(), "Test iPhone");
    EXPECT_EQ(d->copyValue("com.apple.disk_usage", "TotalDiskCapacity").toLongLong(), 16000000000LL);
    EXPECT_FALSE(d->copyValue("", "Missing").isValid());
    EXPECT_FALSE(d->copyValue("com.apple.none", "").isValid());
    EXPECT_EQ(d->copyValue("", "").toMap().value("SerialNumber").toString(), "C8QH1234");

    std::shared_ptr<AfcConnection> afc;
    EXPECT_EQ(d->startFileService("com.apple.afc", &afc), kNotConnected) << "no session yet";
    auto media = this->media(d);
    ASSERT_TRUE(media);
    // afc2 is not in the default service list, so it is refused with kServiceNotFound and afc
    // stays empty.
    EXPECT_EQ(d->startFileService("com.apple.afc2", &afc), kServiceNotFound) << "not jailbroken";
    EXPECT_FALSE(afc);
}

TEST_F(SimulatedDeviceTest, LockedDeviceFailsItsSessions)
{
    auto d = make(true);
    EXPECT_EQ(d->connect(), kSuccess);
    // The lock is checked at session start: connect still succeeds. With no session, a file
    // service then fails with kNotConnected, as on an unlocked device before its session.
    EXPECT_EQ(d->startSession(), kPasscodeLocked);
    std::shared_ptr<AfcConnection> afc;
    EXPECT_EQ(d->startFileService("com.apple.afc", &afc), kNotConnected);
}

TEST_F(SimulatedDeviceTest, JailbrokenRootServesTheDeviceFolder)
{
    auto d = make(false, {"com.apple.afc", "com.apple.afc2"});
    media(d);
    std::shared_ptr<AfcConnection> root;
    // afc2 serves the device folder itself, so the media folder is reached as /Media/DCIM.
    ASSERT_EQ(d->startFileService("com.apple.afc2", &root), kSuccess);
    QMap<QString, QString> info;
    EXPECT_EQ(root->fileInfo("/Media/DCIM", &info), kSuccess);
    EXPECT_EQ(info.value("st_ifmt"), "S_IFDIR");
}

TEST_F(SimulatedDeviceTest, FilesAndListings)
{
    auto afc = media(make());
    put(afc, "/DCIM/IMG_0001.JPG", QByteArray(25000, 'j'));
    QMap<QString, QString> info;
    // A path without a leading slash resolves the same as one with it.
    ASSERT_EQ(afc->fileInfo("DCIM/IMG_0001.JPG", &info), kSuccess);
    EXPECT_EQ(info.value("st_size"), "25000");
    EXPECT_EQ(info.value("st_ifmt"), "S_IFREG");
    // st_mtime is in nanoseconds. The bound 10^9 × 10^9 is 10^9 seconds expressed in nanoseconds,
    // and a file written just now is well past it.
    EXPECT_GT(info.value("st_mtime").toLongLong(), 1000000000LL * 1000000000LL);

    QStringList names;
    ASSERT_EQ(afc->readDirectory("/DCIM", &names), kSuccess);
    // Listings include . and .. ahead of the real entries.
    EXPECT_EQ(names, QStringList({".", "..", "IMG_0001.JPG"}));
    EXPECT_EQ(afc->readDirectory("/DCIM/IMG_0001.JPG", &names), kAfcNotDirectory);
    EXPECT_EQ(afc->readDirectory("/Nowhere", &names), kAfcObjectNotFound);

    std::uint64_t ref = 0;
    ASSERT_EQ(afc->fileOpen("/DCIM/IMG_0001.JPG", AfcConnection::ReadOnly, &ref), kSuccess);
    QByteArray back;
    char buffer[10240];
    // Each call fills at most 10240 bytes and sets n to the count, and n == 0 marks the end. The
    // 25000 bytes come back as 10240, 10240 and 4520, then a fourth call returns 0.
    for (;;) {
        std::uint32_t n = sizeof buffer;
        ASSERT_EQ(afc->fileRead(ref, buffer, &n), kSuccess);
        if (n == 0)
            break;
        back.append(buffer, n);
    }
    EXPECT_EQ(back, QByteArray(25000, 'j'));
    EXPECT_EQ(afc->fileClose(ref), kSuccess);
    // Closing a ref twice is refused with kAfcInvalidArgument.
    EXPECT_EQ(afc->fileClose(ref), kAfcInvalidArgument);

    // The missing parent /Photos is made too, since the rename into /Photos/Sync then succeeds.
    EXPECT_EQ(afc->makeDirectory("/Photos/Sync"), kSuccess);
    EXPECT_EQ(afc->renamePath("/DCIM/IMG_0001.JPG", "/Photos/Sync/x.JPG"), kSuccess);
    // Removal does not recurse: a folder with contents is refused with kAfcObjectExists, and a
    // second removal of the same file reports kAfcObjectNotFound.
    EXPECT_EQ(afc->removePath("/Photos"), kAfcObjectExists) << "a folder with contents stays";
    EXPECT_EQ(afc->removePath("/Photos/Sync/x.JPG"), kSuccess);
    EXPECT_EQ(afc->removePath("/Photos/Sync/x.JPG"), kAfcObjectNotFound);
}

// A named pipe in the device folder used to hold every open of it (for
// reading or writing) and every change of its time until something opened
// the other end; a device node read without end. Such entries are described
// as what they are and refused as files, at once.
TEST_F(SimulatedDeviceTest, OnlyRegularFilesAreOpened)
{
    auto afc = media(make());
    const QString media = deviceDir() + "/Media/DCIM/";
    ASSERT_TRUE(makeFifo(media + "pipe.JPG"));
    struct Special {
        const char *name;
        const char *type;
    };
    std::vector<Special> specials{{"pipe.JPG", "S_IFIFO"}};
    // Device nodes can only be made with the right to; the pipe covers the rest.
    if (::mknod(QFile::encodeName(media + "zero.JPG").constData(), S_IFCHR | 0600, makedev(1, 5)) == 0)
        specials.push_back({"zero.JPG", "S_IFCHR"});
    for (const Special &sp : specials) {
        const QString path = QString("/DCIM/") + sp.name;
        QMap<QString, QString> info;
        ASSERT_EQ(afc->fileInfo(path, &info), kSuccess) << sp.name;
        EXPECT_EQ(info.value("st_ifmt"), sp.type) << sp.name;
        // Every open mode of a non-regular entry is refused with kAfcPermissionDenied, and ref is
        // left at 0.
        for (std::uint64_t mode : {AfcConnection::ReadOnly, AfcConnection::WriteOnly, AfcConnection::ReadWrite}) {
            std::uint64_t ref = 0;
            std::uint32_t status = kSuccess;
            // returnsWithin runs the call with the pipe's path at hand and passes only if the call
            // comes back, so an open that blocked on the pipe fails the check.
            EXPECT_TRUE(returnsWithin([&] { status = afc->fileOpen(path, mode, &ref); }, media + "pipe.JPG"))
                << sp.name << " mode " << mode;
            EXPECT_EQ(status, kAfcPermissionDenied) << sp.name << " mode " << mode;
            EXPECT_EQ(ref, 0u);
        }
        std::uint32_t status = kAfcUnknown;
        // Setting the time of a special entry succeeds and also returns promptly; the value is 1.5
        // × 10^9 seconds in nanoseconds.
        EXPECT_TRUE(returnsWithin([&] { status = afc->setModTime(path, 1000000000ULL * 1500000000ULL); },
                                  media + "pipe.JPG"))
            << sp.name;
        EXPECT_EQ(status, kSuccess) << sp.name;
    }
    // A regular file still opens in every mode, and a new name is created.
    put(afc, "/DCIM/IMG_0001.JPG", "jpeg");
    std::uint64_t ref = 0;
    ASSERT_EQ(afc->fileOpen("/DCIM/IMG_0001.JPG", AfcConnection::ReadWrite, &ref), kSuccess);
    EXPECT_EQ(afc->fileClose(ref), kSuccess);
    // ReadWrite on a name that does not exist yet creates it as a regular file on disk.
    ASSERT_EQ(afc->fileOpen("/DCIM/new.JPG", AfcConnection::ReadWrite, &ref), kSuccess);
    EXPECT_EQ(afc->fileClose(ref), kSuccess);
    EXPECT_TRUE(QFileInfo(media + "new.JPG").isFile());

    // A device whose device.plist is a pipe is refused at once.
    TempDir other;
    // The device open reads device.plist; when it is a pipe, the open returns null promptly
    // instead of waiting for a writer.
    ASSERT_TRUE(makeFifo(other.file("device.plist")));
    std::shared_ptr<SimulatedDevice> opened;
    EXPECT_TRUE(returnsWithin([&] { opened = SimulatedDevice::open(other.path()); }, other.file("device.plist")));
    EXPECT_FALSE(opened);
}

TEST_F(SimulatedDeviceTest, PathsNeverLeaveTheRoot)
{
    auto afc = media(make());
    // Something outside the media root that an escape would reach.
    const QString outside = dir.file("outside");
    QDir().mkpath(outside);
    QFile secret(outside + "/secret.txt");
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("secret");
    secret.close();
    // Three links: link-out to the outside folder, dangling to a path outside that does not exist,
    // and link-in to DCIM inside the root.
    ASSERT_TRUE(QFile::link(outside, deviceDir() + "/Media/link-out"));
    ASSERT_TRUE(QFile::link(outside + "/nothing-yet", deviceDir() + "/Media/dangling"));
    ASSERT_TRUE(QFile::link(deviceDir() + "/Media/DCIM", deviceDir() + "/Media/link-in"));

    // The escapes use .. from the root, .. after an absolute path, .. after a real folder, a link
    // that leads out (to an existing and a new name) and a dangling link. Each operation answers
    // kAfcObjectNotFound, as if nothing were there.
    const char *escapes[] = {"../outside/secret.txt", "/../../outside/secret.txt", "DCIM/../../outside/secret.txt",
                             "link-out/secret.txt", "link-out/new.txt", "dangling/x"};
    for (const char *path : escapes) {
        QMap<QString, QString> info;
        EXPECT_EQ(afc->fileInfo(path, &info), kAfcObjectNotFound) << path;
        std::uint64_t ref = 0;
        EXPECT_EQ(afc->fileOpen(path, AfcConnection::WriteOnly, &ref), kAfcObjectNotFound) << path;
        EXPECT_EQ(afc->removePath(path), kAfcObjectNotFound) << path;
        EXPECT_EQ(afc->makeDirectory(QString(path) + "/sub"), kAfcObjectNotFound) << path;
    }
    // Links that lead outside (or nowhere) are described and removed as
    // themselves, never followed.
    for (const char *link : {"link-out", "dangling"}) {
        QMap<QString, QString> info;
        EXPECT_EQ(afc->fileInfo(link, &info), kSuccess) << link;
        EXPECT_EQ(info.value("st_ifmt"), "S_IFLNK") << link;
        std::uint64_t ref = 0;
        EXPECT_EQ(afc->fileOpen(link, AfcConnection::WriteOnly, &ref), kAfcObjectNotFound) << link;
        QStringList entries;
        EXPECT_EQ(afc->readDirectory(link, &entries), kAfcNotDirectory) << link;
    }
    EXPECT_EQ(afc->removePath("link-out"), kSuccess);
    EXPECT_FALSE(QFileInfo(deviceDir() + "/Media/link-out").isSymLink());
    EXPECT_TRUE(QFileInfo(outside).isDir()) << "removing the link leaves its target";
    // A link whose target climbs out of the root is refused; the listing below confirms that
    // nothing appeared outside.
    EXPECT_EQ(afc->linkPath(2, "../../outside", "/evil"), kAfcObjectNotFound);
    EXPECT_EQ(QDir(outside).entryList(QDir::Files), QStringList({"secret.txt"})) << "nothing created outside";
    EXPECT_TRUE(QFile::exists(outside + "/secret.txt"));

    // Absolute paths are the device's own: they stay under the root.
    QMap<QString, QString> info;
    // An absolute path is taken under the media root, not the host root, so it is not found.
    EXPECT_EQ(afc->fileInfo("/etc/passwd", &info), kAfcObjectNotFound);
    // A link that stays inside is followed.
    put(afc, "/DCIM/a.JPG", "abc");
    EXPECT_EQ(afc->fileInfo("link-in/a.JPG", &info), kSuccess);
}

// The roots the services serve are looked up like any other path: a media
// folder or an application container that is a link to a folder outside
// serves nothing of it.
TEST_F(SimulatedDeviceTest, AServiceRootThatIsALinkOutServesNothing)
{
    // house_arrest is offered so that the application-container root can be tried as well.
    auto d = make(false, {"com.apple.afc", "com.apple.mobile.house_arrest"});
    const QString outside = dir.file("outside");
    QDir().mkpath(outside + "/com.example.app");
    QFile secret(outside + "/secret.txt");
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("secret");
    secret.close();
    // Media and Applications are both replaced by links to outside. outside holds com.example.app,
    // so a followed link would find the container.
    ASSERT_TRUE(QDir(deviceDir() + "/Media").removeRecursively());
    ASSERT_TRUE(QFile::link(outside, deviceDir() + "/Media"));
    ASSERT_TRUE(QFile::link(outside, deviceDir() + "/Applications"));

    auto afc = media(d);
    ASSERT_TRUE(afc);
    QStringList names;
    // With the root itself refused, listing, describing, creating and removing all fail, and none
    // of them touches outside.
    EXPECT_NE(afc->readDirectory("/", &names), kSuccess);
    QMap<QString, QString> info;
    EXPECT_EQ(afc->fileInfo("/secret.txt", &info), kAfcObjectNotFound);
    std::uint64_t ref = 0;
    EXPECT_NE(afc->fileOpen("/new.txt", AfcConnection::WriteOnly, &ref), kSuccess);
    EXPECT_NE(afc->removePath("/secret.txt"), kSuccess);

    std::shared_ptr<ServiceChannel> channel;
    ASSERT_EQ(d->startChannelService("com.apple.mobile.house_arrest", &channel), kSuccess);
    // Each request is framed as a 4-byte big-endian length followed by the XML plist; a 200-byte
    // plist goes out as 00 00 00 C8 and then its bytes.
    const QByteArray request =
        PropertyList::toXml(QVariantMap{{"Command", "VendContainer"}, {"Identifier", "com.example.app"}});
    QByteArray framed(4, 0);
    qToBigEndian<quint32>(quint32(request.size()), framed.data());
    framed += request;
    ASSERT_EQ(channel->send(framed.constData(), framed.size()), framed.size());
    char buffer[4096];
    // The reply uses the same framing, so the plist starts after the first 4 bytes.
    const qint64 n = channel->receive(buffer, sizeof buffer);
    ASSERT_GT(n, 4);
    EXPECT_EQ(PropertyList::fromData(QByteArray(buffer + 4, int(n - 4))).toMap().value("Error").toString(),
              "ApplicationLookupFailed");
    std::shared_ptr<AfcConnection> container;
    // After the vend failed, no file service can be opened on the channel.
    EXPECT_NE(channel->openFileService(&container), kSuccess);

    // outside still holds only the two entries the test made.
    EXPECT_EQ(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList({"com.example.app", "secret.txt"}));
}

// A picture swapped back and forth (atomic renames) between a regular file
// and a link to a file outside, while it is read: every read answers the
// file inside or fails, and no byte of the outside file ever comes back.
// The path used to be checked first and then opened by name, so a swap in
// between handed out the outside file.
TEST_F(SimulatedDeviceTest, ASwapBetweenCheckAndOpenNeverLeaksAnOutsideFile)
{
    auto afc = media(make());
    const QString outside = dir.file("outside.txt");
    const QByteArray secret(4096, 'S');
    const QByteArray inside(4096, 'i');
    QFile s(outside);
    ASSERT_TRUE(s.open(QIODevice::WriteOnly));
    s.write(secret);
    s.close();
    const QString picture = deviceDir() + "/Media/DCIM/IMG_0001.JPG";
    const QByteArray pictureName = QFile::encodeName(picture);
    const QByteArray fileName = QFile::encodeName(deviceDir() + "/Media/DCIM/.file");
    const QByteArray linkName = QFile::encodeName(deviceDir() + "/Media/DCIM/.link");
    put(afc, "/DCIM/IMG_0001.JPG", inside);

    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        // Even steps make .link point outside and rename it over the picture; odd steps write
        // .file in full and rename it over. Because each rename replaces the name in one step, the
        // picture always exists, as one or the other.
        for (int i = 0; i < 200000 && !stop.load(); ++i) {
            if (i % 2 == 0) {
                ::unlink(linkName.constData());
                if (::symlink(QFile::encodeName(outside).constData(), linkName.constData()) == 0)
                    ::rename(linkName.constData(), pictureName.constData());
            } else {
                QFile f(QString::fromLocal8Bit(fileName));
                if (f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(inside) == inside.size()) {
                    f.close();
                    ::rename(fileName.constData(), pictureName.constData());
                }
            }
        }
    });
    int read = 0, refused = 0, leaked = 0;
    for (int i = 0; i < 3000; ++i) {
        std::uint64_t ref = 0;
        if (afc->fileOpen("/DCIM/IMG_0001.JPG", AfcConnection::ReadOnly, &ref) != kSuccess) {
            ++refused;
            continue;
        }
        char buffer[8192];
        std::uint32_t n = sizeof buffer;
        // An open that succeeded must also read, whichever object it got.
        ASSERT_EQ(afc->fileRead(ref, buffer, &n), kSuccess);
        afc->fileClose(ref);
        const QByteArray got(buffer, int(n));
        // Any 'S' byte can only come from the outside file.
        if (got.contains('S'))
            ++leaked;
        else
            ++read;
    }
    stop = true;
    swapper.join();
    EXPECT_EQ(leaked, 0) << read << " reads of the file inside, " << refused << " refused";
    // A positive count of reads shows the loop read real data and did not pass by having every
    // open refused.
    EXPECT_GT(read, 0) << "the file inside is still served";
    // The outside file keeps its size, so nothing wrote through the link.
    EXPECT_EQ(QFile(outside).size(), secret.size());
}

TEST_F(SimulatedDeviceTest, InjectedFaults)
{
    auto d = make();
    auto afc = media(d);
    put(afc, "/DCIM/big.bin", QByteArray(30000, 'b'));

    // Reads and writes that fail.
    std::uint64_t ref = 0;
    ASSERT_EQ(afc->fileOpen("/DCIM/big.bin", AfcConnection::ReadOnly, &ref), kSuccess);
    // While failReads is set, a read fails with kAfcIoError and n is set to 0.
    d->faults()->failReads = true;
    char buffer[10240];
    std::uint32_t n = sizeof buffer;
    EXPECT_EQ(afc->fileRead(ref, buffer, &n), kAfcIoError);
    EXPECT_EQ(n, 0u);
    d->faults()->failReads = false;
    afc->fileClose(ref);

    // A full disk: writes fail once the budget is spent, whole writes only.
    d->faults()->writeBudget = 15000;
    ASSERT_EQ(afc->fileOpen("/DCIM/out.bin", AfcConnection::WriteOnly, &ref), kSuccess);
    EXPECT_EQ(afc->fileWrite(ref, buffer, 10240), kSuccess);
    EXPECT_EQ(afc->fileWrite(ref, buffer, 10240), kAfcNoSpace);
    afc->fileClose(ref);
    d->faults()->writeBudget = -1;

    // The device leaves after N bytes: the read that crosses the mark still
    // answers, every later call fails, the device too.
    d->faults()->detachAfterBytes = d->faults()->bytesTransferred + 15000;
    ASSERT_EQ(afc->fileOpen("/DCIM/big.bin", AfcConnection::ReadOnly, &ref), kSuccess);
    n = sizeof buffer;
    EXPECT_EQ(afc->fileRead(ref, buffer, &n), kSuccess);
    n = sizeof buffer;
    EXPECT_EQ(afc->fileRead(ref, buffer, &n), kSuccess);
    n = sizeof buffer;
    EXPECT_EQ(afc->fileRead(ref, buffer, &n), kAfcNotConnected);
    QMap<QString, QString> info;
    EXPECT_EQ(afc->fileInfo("/DCIM", &info), kAfcNotConnected);
    EXPECT_TRUE(d->isDetached());
    EXPECT_EQ(d->startSession(), kDeviceGone);
    EXPECT_FALSE(d->copyValue("", "DeviceName").isValid());
}

TEST(SimulatedDeviceOpen, FolderWithoutDevicePlistIsRefused)
{
    TempDir dir;
    QString error;
    EXPECT_FALSE(SimulatedDevice::open(dir.path(), &error));
    EXPECT_TRUE(error.contains("device.plist"));
}

} // namespace

#include "SimulatedDeviceHub.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace {

// Runs the event loop until `done` holds or two seconds pass.
template <typename Pred>
bool spinUntil(Pred done)
{
    // Each pass handles events for at most 20 ms. done is checked once more at the end, so callers
    // can ASSERT on the result.
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// A minimal device: SerialNumber equals the folder name, and an empty Media folder serves as its
// root.
QString makeDeviceFolder(const TempDir &dir, const QString &name)
{
    const QString folder = dir.file(name);
    QDir().mkpath(folder + "/Media");
    EXPECT_TRUE(PropertyList::writeFile(folder + "/device.plist",
                                        QVariantMap{{"Values", QVariantMap{{"SerialNumber", name}}}},
                                        PropertyList::Format::Xml));
    return folder;
}

TEST(SimulatedDeviceHub, EventsArriveOnTheSubscribingThreadWithReplay)
{
    TempDir dir;
    // The hub is a process-wide singleton, so each test detaches its devices and unsubscribes to
    // leave it empty for the next test.
    auto &hub = SimulatedDeviceHub::instance();
    auto first = hub.attach(makeDeviceFolder(dir, "FIRST"));
    ASSERT_TRUE(first);

    struct Event {
        QString serial;
        int message;
        QThread *thread;
    };
    std::vector<Event> events;
    const auto sub = hub.subscribe([&](const std::shared_ptr<BackendDevice> &d, DeviceBackend::Message m) {
        // The folder names the device (a detached device answers no values).
        const auto simulated = std::dynamic_pointer_cast<SimulatedDevice>(d);
        events.push_back({simulated ? QFileInfo(simulated->folder()).fileName() : QString(), m,
                          QThread::currentThread()});
    });
    // Even the replay of the device already attached arrives only through the event loop, later.
    EXPECT_TRUE(events.empty()) << "delivery is queued, never inside subscribe";

    // Attach and detach from another thread: delivery still happens here.
    std::shared_ptr<SimulatedDevice> second;
    std::thread other([&] {
        second = hub.attach(makeDeviceFolder(dir, "SECOND"));
        hub.detach(first);
    });
    other.join();
    // Expected order: the replayed Attached for FIRST, SECOND's arrival, then FIRST's Detached,
    // all of them on this thread although attach and detach ran on another.
    ASSERT_TRUE(spinUntil([&] { return events.size() >= 3; }));
    EXPECT_EQ(events[0].serial, "FIRST");
    EXPECT_EQ(events[0].message, SimulatedDeviceHub::Attached); // replayed
    EXPECT_EQ(events[1].serial, "SECOND");
    EXPECT_EQ(events[2].serial, "FIRST");
    EXPECT_EQ(events[2].message, SimulatedDeviceHub::Detached);
    for (const Event &e : events)
        EXPECT_EQ(e.thread, QThread::currentThread());
    EXPECT_TRUE(first->isDetached());

    // Nothing reaches a subscription after it ended, even when queued.
    hub.detach(second);
    hub.unsubscribe(sub);
    spinUntil([] { return false; });
    EXPECT_EQ(events.size(), 3u);
    EXPECT_TRUE(hub.attachedDevices().isEmpty());
}

// A device folder deleted or renamed while attached is an unplugged device:
// a file-service call that finds it gone, or else the hub's watch, detaches
// it and subscribers hear of it; nothing makes the folder again. When the
// folder comes back, its device arrives anew and answers again.
TEST(SimulatedDeviceHub, AFolderThatGoesIsADepartureAndOneThatComesBackAnArrival)
{
    const struct Case {
        const char *what;
        bool rename;     // else deleted, and later made again
        bool byCall;     // a file-service call notices first; else only the watch can
    } cases[] = {
        {"deleted, noticed by a file-service call", false, true},
        {"renamed, noticed by the watch", true, false},
    };
    auto &hub = SimulatedDeviceHub::instance();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const QString folder = makeDeviceFolder(dir, "GOING");
        std::vector<std::pair<std::shared_ptr<BackendDevice>, int>> events;
        const auto sub = hub.subscribe(
            [&](const std::shared_ptr<BackendDevice> &d, DeviceBackend::Message m) { events.emplace_back(d, m); });
        auto heard = [&](const std::shared_ptr<BackendDevice> &d, int message) {
            for (const auto &e : events)
                if (e.first == d && e.second == message)
                    return true;
            return false;
        };
        auto device = hub.attach(folder);
        ASSERT_TRUE(device);
        ASSERT_TRUE(spinUntil([&] { return heard(device, DeviceBackend::Attached); }));
        ASSERT_EQ(device->connect(), kSuccess);
        ASSERT_EQ(device->startSession(), kSuccess);
        std::shared_ptr<AfcConnection> afc;
        ASSERT_EQ(device->startFileService("com.apple.afc", &afc), kSuccess);

        if (c.rename)
            ASSERT_TRUE(QDir().rename(folder, dir.file("aside")));
        else
            ASSERT_TRUE(QDir(folder).removeRecursively());
        // A file-service call that finds the root gone answers kAfcNotConnected instead of a
        // missing-file error, and the device is detached at once; a later service start gets
        // kDeviceGone.
        if (c.byCall) {
            QMap<QString, QString> info;
            EXPECT_EQ(afc->fileInfo("/DCIM", &info), kAfcNotConnected) << "not a missing file: a departed device";
            EXPECT_TRUE(device->isDetached());
            EXPECT_EQ(device->startFileService("com.apple.afc", &afc), kDeviceGone);
        }
        // Either way a Detached event follows; in the rename case only the hub's watch can produce
        // it.
        ASSERT_TRUE(spinUntil([&] { return heard(device, DeviceBackend::Detached); }));
        EXPECT_TRUE(device->isDetached());
        EXPECT_FALSE(hub.attachedDevices().contains(device));
        EXPECT_FALSE(QFileInfo::exists(folder)) << "nothing made the folder again";

        if (c.rename)
            ASSERT_TRUE(QDir().rename(dir.file("aside"), folder));
        else
            makeDeviceFolder(dir, "GOING");
        std::shared_ptr<SimulatedDevice> back;
        // The returning folder is attached as a new device object; it is found by its folder path,
        // and the test waits for its Attached event.
        ASSERT_TRUE(spinUntil([&] {
            for (const auto &d : hub.attachedDevices())
                if (d->folder() == device->folder())
                    back = d;
            return back && heard(back, DeviceBackend::Attached);
        }));
        EXPECT_NE(back, device) << "a new arrival";
        EXPECT_EQ(back->connect(), kSuccess);
        EXPECT_EQ(back->startSession(), kSuccess);
        ASSERT_EQ(back->startFileService("com.apple.afc", &afc), kSuccess);
        QStringList names;
        EXPECT_EQ(afc->readDirectory("/", &names), kSuccess);
        hub.detach(back);
        hub.unsubscribe(sub);
        // After the explicit detach, the folder is not among those the hub awaits.
        EXPECT_FALSE(hub.awaitedFolders().contains(folder));
    }
}

} // namespace

#include "MobileDevice.h"

namespace {

// The call set over the simulated backend, as the device services use it.
TEST(MobileDeviceCalls, DispatchToTheInstalledBackend)
{
    TempDir dir;
    auto &hub = SimulatedDeviceHub::instance();
    MobileDevice::setBackend(&hub);

    struct Seen {
        std::vector<std::pair<AMDeviceRef, int>> events;
    } seen;
    AMDeviceNotificationRef sub = 0;
    // seen travels as the context pointer. The events arrive as message 1 on attach and 2 on
    // detach, as the order of the checks below shows.
    ASSERT_EQ(AMDeviceNotificationSubscribe(
                  [](const AMDeviceNotificationInfo &info, void *context) {
                      static_cast<Seen *>(context)->events.emplace_back(info.device, info.message);
                  },
                  0, 0, &seen, &sub),
              kSuccess);
    auto device = hub.attach(makeDeviceFolder(dir, "CALLS"));
    ASSERT_TRUE(spinUntil([&] { return !seen.events.empty(); }));
    // The device handle comes from the notification, not from the hub, just as a caller of the
    // call set would get it.
    const AMDeviceRef d = seen.events.front().first;
    EXPECT_EQ(seen.events.front().second, 1);

    EXPECT_EQ(AMDeviceConnect(d), kSuccess);
    EXPECT_EQ(AMDeviceStartSession(d), kSuccess);
    EXPECT_EQ(AMDeviceCopyValue(d, "", "SerialNumber").toString(), "CALLS");
    AMServiceRef service;
    ASSERT_EQ(AMDeviceStartService(d, "com.apple.afc", &service), kSuccess);
    AFCConnectionRef afc;
    ASSERT_EQ(AFCConnectionOpen(service, 0, &afc), kSuccess);
    std::uint64_t ref = 0;
    ASSERT_EQ(AFCFileRefOpen(afc, "/hello.txt", AfcConnection::WriteOnly, &ref), kSuccess);
    EXPECT_EQ(AFCFileRefWrite(afc, ref, "hi", 2), kSuccess);
    EXPECT_EQ(AFCFileRefClose(afc, ref), kSuccess);
    QMap<QString, QString> info;
    EXPECT_EQ(AFCFileInfoOpen(afc, "/hello.txt", &info), kSuccess);
    EXPECT_EQ(info.value("st_size"), "2");
    EXPECT_EQ(AMDeviceStartService(d, "com.apple.afc2", &service), kServiceNotFound);

    hub.detach(device);
    ASSERT_TRUE(spinUntil([&] { return seen.events.size() == 2; }));
    EXPECT_EQ(seen.events.back().second, 2);
    // After the detach, file calls answer kAfcNotConnected. Closing the connection still succeeds,
    // and calls after the close answer the same way.
    EXPECT_EQ(AFCFileInfoOpen(afc, "/hello.txt", &info), kAfcNotConnected);
    EXPECT_EQ(AMDeviceStartSession(d), kDeviceGone);
    EXPECT_EQ(AFCConnectionClose(afc), kSuccess);
    EXPECT_EQ(AFCFileInfoOpen(afc, "/hello.txt", &info), kAfcNotConnected);
    // A null device is answered as a departed one.
    EXPECT_EQ(AMDeviceConnect(nullptr), kDeviceGone);

    EXPECT_EQ(AMDeviceNotificationUnsubscribe(sub), kSuccess);
    MobileDevice::setBackend(nullptr);
    EXPECT_NE(AMDeviceNotificationSubscribe([](const AMDeviceNotificationInfo &, void *) {}, 0, 0, nullptr, &sub),
              kSuccess);
}

} // namespace
