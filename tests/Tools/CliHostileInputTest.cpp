// The command-line verbs against hostile input: names with control
// characters, output paths that are no regular file, and inputs that never
// end or would wait forever.

#include "CliProcess.h"
#include "DeviceGenerator.h"
#include "NonRegularFiles.h"
#include "TempDir.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>

namespace {

CliResult cli(const QStringList &args, int timeoutMs = 60000) { return runCli(SNAPVALE_CLI_PATH, args, timeoutMs); }
CliResult simdevice(const QStringList &args) { return runCli(SNAPVALE_SIMDEVICE_PATH, args); }

const QString kUUID = QStringLiteral("0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9");

// Sets the file name of the device's newest-keyed picture, as a crafted
// database would hold it.
void renameFirstPicture(const QString &deviceFolder, const QString &name)
{
    sqlite3 *db = nullptr;
    const QByteArray path = QFile::encodeName(deviceFolder + "/Media/PhotoData/Photos.sqlite");
    ASSERT_EQ(sqlite3_open(path.constData(), &db), SQLITE_OK);
    // The log stays, as on a device that is still running.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_stmt *st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "UPDATE ZGENERICASSET SET ZFILENAME = ? WHERE Z_PK = (SELECT MIN(Z_PK) FROM ZGENERICASSET)",
                                 -1, &st, nullptr),
              SQLITE_OK);
    const QByteArray utf8 = name.toUtf8();
    sqlite3_bind_text(st, 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// Names from the device carried line breaks, tabs and terminal escapes into
// the text listings as they were, so a name could forge whole lines. Every
// listing now shows them escaped, each record on its own line.
TEST(CliHostileInput, ControlCharactersInDeviceTextAreEscaped)
{
    TempDir dir;
    DeviceOptions o;
    o.family = "8.3";
    o.serialNumber = "REAL-SERIAL";
    o.deviceName = QString("Phone\nFAKE\tiOS 9\x1b[2J");
    o.albumTitles = {QString("Trip\r\nAlbum \"forged\" key=99")};
    const QString folder = dir.file("device");
    QString error;
    ASSERT_TRUE(DeviceGenerator::write(o, folder, &error)) << error.toStdString();
    renameFirstPicture(folder, QString("IMG\nforged.JPG\x7f"));

    const CliResult devices = cli({"devices", "--simulate", folder});
    ASSERT_EQ(devices.status, 0) << devices.err.toStdString();
    EXPECT_EQ(devices.out.count('\n'), 1) << devices.out.toStdString();
    EXPECT_TRUE(devices.out.startsWith("Phone\\nFAKE\\tiOS 9\\x1b[2J\t")) << devices.out.toStdString();

    const CliResult load = cli({"load", "--simulate", folder});
    ASSERT_EQ(load.status, 0) << load.err.toStdString();
    const CliResult library =
        cli({"library", folder + "/Media/PhotoData/Photos.sqlite", "--ios-version", "8.3"});
    ASSERT_EQ(library.status, 0) << library.err.toStdString();
    for (const CliResult *r : {&load, &library}) {
        const QByteArray &out = r->out;
        for (const char raw : {'\r', '\t', '\x1b', '\x7f'})
            EXPECT_FALSE(out.contains(raw)) << int(raw) << "\n" << out.toStdString();
        for (const QByteArray &line : out.split('\n'))
            EXPECT_FALSE(line.startsWith("forged") || line.startsWith("FAKE") || line.startsWith("Album \"forged"))
                << line.toStdString();
        EXPECT_TRUE(out.contains("IMG\\nforged.JPG\\x7f")) << out.toStdString();
        EXPECT_TRUE(out.contains("Trip\\r\\nAlbum \"forged\" key=99")) << out.toStdString();
    }
    EXPECT_TRUE(load.out.startsWith("Device: Phone\\nFAKE\\tiOS 9\\x1b[2J (")) << load.out.toStdString();
}

// What an output path may name besides a new name or a regular file.
struct Special {
    const char *label;
    QString path;
};

std::vector<Special> specialTargets(const TempDir &dir)
{
    std::vector<Special> out;
    const QString fifo = dir.file("fifo");
    EXPECT_TRUE(makeFifo(fifo));
    out.push_back({"named pipe", fifo});
    // Device nodes can only be made with the right to; the others cover the rest.
    const QString node = dir.file("null-node");
    if (::mknod(QFile::encodeName(node).constData(), S_IFCHR | 0600, makedev(1, 3)) == 0)
        out.push_back({"device node", node});
    const QString socketPath = dir.file("sock");
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(socketPath);
    if (fd >= 0 && size_t(name.size()) < sizeof addr.sun_path) {
        std::memcpy(addr.sun_path, name.constData(), size_t(name.size()));
        if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0)
            out.push_back({"socket", socketPath});
    }
    if (fd >= 0)
        ::close(fd);
    QDir().mkpath(dir.file("folder"));
    out.push_back({"folder", dir.file("folder")});
    QFile::link(fifo, dir.file("link-to-fifo"));
    out.push_back({"link to a pipe", dir.file("link-to-fifo")});
    QFile::link(dir.file("nowhere/x"), dir.file("dangling"));
    out.push_back({"dangling link", dir.file("dangling")});
    return out;
}

// The kind of what is at `path` without following a link: what must still be
// there after a refused write.
mode_t kindAt(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

// -o naming a device node, pipe or socket replaced it with a regular file and
// reported success (as root, -o /dev/null would have replaced the system's).
// Every verb that writes a file now refuses such a target and leaves it be.
TEST(CliHostileInput, OutputsThatAreNoRegularFileAreRefused)
{
    TempDir dir;
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString picture = dir.file("p.jpg");
    ASSERT_TRUE(image.save(picture, "JPEG"));
    DeviceOptions o;
    o.family = "8.3";
    const QString device = dir.file("device");
    QString error;
    ASSERT_TRUE(DeviceGenerator::write(o, device, &error)) << error.toStdString();

    TempDir targets;
    for (const Special &t : specialTargets(targets)) {
        const mode_t before = kindAt(t.path);
        const struct {
            const char *verb;
            std::function<CliResult()> run;
        } verbs[] = {
            {"make-container", [&] { return cli({"make-container", picture, "--uuid", kUUID, "-o", t.path}, 20000); }},
            {"describe-library", [&] { return cli({"describe-library", "--simulate", device, "-o", t.path}, 20000); }},
            {"simdevice library", [&] { return simdevice({"library", "--family", "8.3", "-o", t.path}); }},
            {"simdevice device", [&] { return simdevice({"device", "--photos", "2", "-o", t.path}); }},
        };
        for (const auto &v : verbs) {
            if (std::string(v.verb) == "simdevice device" && std::string(t.label) == "folder")
                continue; // its output is a folder
            SCOPED_TRACE(std::string(v.verb) + " -o " + t.label);
            const CliResult r = v.run();
            EXPECT_EQ(r.status, 1) << r.err.toStdString();
            EXPECT_FALSE(r.err.isEmpty());
            EXPECT_EQ(kindAt(t.path), before) << "the target was replaced";
        }
    }
    // A regular file and a new name are still written.
    const QString existing = dir.file("existing.bin");
    ASSERT_TRUE(QFile(existing).open(QIODevice::WriteOnly));
    for (const QString &out : {existing, dir.file("new.bin")}) {
        const CliResult r = cli({"make-container", picture, "--uuid", kUUID, "-o", out});
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_GT(QFileInfo(out).size(), 0);
    }
}

// make-container /dev/zero read until it aborted at about 4 GB, and a pipe
// as its picture held it forever: both end at once with a message now.
TEST(CliHostileInput, EndlessPicturesAreRefusedAtOnce)
{
    TempDir dir;
    const QString fifo = dir.file("pipe.jpg");
    ASSERT_TRUE(makeFifo(fifo));
    for (const QString &input : {fifo, QString("/dev/zero")}) {
        SCOPED_TRACE(input.toStdString());
        const QString out = dir.file("container.bin");
        const CliResult r = cli({"make-container", input, "--uuid", kUUID, "-o", out}, 20000);
        EXPECT_EQ(r.status, 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("could not make the container")) << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(out));
    }
}

} // namespace
