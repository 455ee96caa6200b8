// A write-ahead log that SQLite cannot use is dropped by it without a word;
// the load must say the library may be incomplete, and why, and still list
// the rest.

#include "DeviceGenerator.h"
#include "PhotoLibrary.h"
#include "SimulatedDeviceSession.h"
#include "TempDir.h"
#include "WriteAheadLogCheck.h"

#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Reads the whole file, lets edit change the bytes, then truncates the file and rewrites it. A
// failed ASSERT leaves only this helper, and the calling test goes on.
void change(const QString &path, const std::function<void(QByteArray &)> &edit)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    f.close();
    edit(bytes);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// A fixed byte pattern: the same n always gives the same bytes, each below 251, so failures repeat
// exactly.
QByteArray noise(qsizetype n)
{
    QByteArray b(n, 0);
    for (qsizetype i = 0; i < n; ++i)
        b[i] = char((i * 7919 + 13) % 251);
    return b;
}

} // namespace

TEST(WriteAheadLog, ADamagedLogIsToldAndTheRestOfTheLibraryIsStillRead)
{
    // Offsets follow the SQLite log layout: a 32-byte file header, then frames of a 24-byte header
    // and one page. "first change" flips a bit at offset 100 of the first frame's page, "header
    // checksum" flips one inside the file header, and "cut short" leaves 20 bytes, less than a
    // header.
    const struct Case {
        const char *name;
        std::function<void(QByteArray &)> damage;
        const char *says; // empty: nothing to tell
    } cases[] = {
        {"intact", [](QByteArray &) {}, ""},
        {"empty", [](QByteArray &b) { b.clear(); }, ""},
        {"garbage header", [](QByteArray &b) { b.replace(0, 32, noise(32)); }, "has no valid header"},
        {"random bytes", [](QByteArray &b) { b = noise(b.size()); }, "has no valid header"},
        {"header checksum", [](QByteArray &b) { b[17] = char(b[17] ^ 0x40); }, "has a damaged header"},
        {"first change", [](QByteArray &b) { b[32 + 24 + 100] = char(b[32 + 24 + 100] ^ 0x01); }, "is damaged"},
        {"cut short", [](QByteArray &b) { b.truncate(20); }, "is cut short"},
    };
    // Taken from the first case, "intact", so that case must stay first; the damaged cases must
    // then list fewer photos.
    int intactCount = -1;
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        DeviceOptions options;
        // A distinct serial per case keeps each generated device apart.
        options.serialNumber = QStringLiteral("WAL%1").arg(++n);
        ASSERT_TRUE(DeviceGenerator::write(options, dir.file("device")));
        const QString wal = dir.file("device") + "/Media/PhotoData/Photos.sqlite-wal";
        ASSERT_GT(QFile(wal).size(), 32) << "the generated library keeps rows in its log";
        change(wal, c.damage);

        SimulatedDeviceSession session(dir.file("device"));
        ASSERT_TRUE(session.record);
        PhotoLibrary service(session.record);
        const PhotoList all = service.getAllPhotos();
        // The load must succeed in every case; a damaged log only adds a notice.
        ASSERT_TRUE(all) << service.loadError().toStdString(); // what could be read is a library
        if (intactCount < 0)
            intactCount = int(all->size());
        // An empty says means the case expects no notice at all, and that includes an empty log.
        if (*c.says == 0) {
            EXPECT_TRUE(service.libraryNotice().isEmpty()) << service.libraryNotice().toStdString();
            continue;
        }
        EXPECT_TRUE(service.libraryNotice().contains("Photos.sqlite-wal")) << service.libraryNotice().toStdString();
        EXPECT_TRUE(service.libraryNotice().contains(c.says)) << service.libraryNotice().toStdString();
        EXPECT_LT(int(all->size()), intactCount) << "the log's rows are not there, which is why it is told";
    }
}

// A log whose last transaction never finished: SQLite leaves that change
// out, and the check says so.
TEST(WriteAheadLog, ALogEndingInTheMiddleOfAChangeIsTold)
{
    TempDir dir;
    ASSERT_TRUE(DeviceGenerator::write(DeviceOptions{}, dir.file("device")));
    const QString db = dir.file("device") + "/Media/PhotoData/Photos.sqlite";
    // The untouched generated log must raise no problem before it is cut.
    ASSERT_TRUE(WriteAheadLogCheck::problem(db).isEmpty());
    QFile f(db + "-wal");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    f.close();
    // The page size is the big-endian 32-bit value at offset 8 of the log header.
    const quint32 pageSize = qFromBigEndian<quint32>(bytes.constData() + 8);
    const qsizetype frame = 24 + qsizetype(pageSize);
    // Cut right after the first frame that does not end a transaction.
    qsizetype cut = -1;
    // Frames start after the 32-byte header, and the loop stops before a frame the file does not
    // fully hold.
    for (qsizetype at = 32; at + frame <= bytes.size(); at += frame) {
        // Bytes 4 to 7 of a frame header hold the database size after a commit, and they are zero
        // in a frame that does not end a transaction.
        if (qFromBigEndian<quint32>(bytes.constData() + at + 4) == 0) {
            cut = at + frame;
            break;
        }
    }
    // A log in which every frame commits cannot be cut in the middle of a change, so the test is
    // skipped.
    if (cut < 0)
        GTEST_SKIP() << "every change of this log is a single page";
    change(db + "-wal", [cut](QByteArray &b) { b.truncate(cut); });
    EXPECT_TRUE(WriteAheadLogCheck::problem(db).contains("ends in the middle of a change"))
        << WriteAheadLogCheck::problem(db).toStdString();
}
