/*
 * Packs test folder trees with ZipWriter and reads the results back with readZip. The tests check
 * which files become entries, how they are compressed and dated, that write failures surface as
 * errors, and that a failed packing leaves an existing archive unchanged. Source builds one shared
 * layout with regular files, Finder metadata, links pointing outside the tree and a named pipe.
 * Tests either pack a path into a file or pack a list of entries into a device.
 */
#include "FailAfterFile.h"
#include "ZipWriter.h"
#include "NonRegularFiles.h"
#include "TempDir.h"
#include "ZipReading.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

// Creates the parent folders first; a failed assertion returns from this helper only, not from the
// calling test.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray noise(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // A fixed seed makes the bytes the same on every run while keeping them random, and so close
    // to incompressible.
    QRandomGenerator rng(7);
    for (char &c : bytes)
        c = char(rng.bounded(256));
    return bytes;
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A folder to pack: files at two depths, a name in UTF-8, a ".DS_Store", and
// symbolic links to a file and a folder outside it.
struct Source {
    TempDir dir;
    TempDir outside;
    QString root() const { return dir.file("src"); }
    // The links point outside the packed folder, so following one would put secret.txt or
    // inner.txt into the archive.
    Source()
    {
        writeFile(root() + "/a.txt", QByteArray(5000, 'a'));
        writeFile(root() + "/sub/deeper/b.bin", noise(200000));
        writeFile(root() + "/Bilder \u00e4/c.txt", "c");
        writeFile(root() + "/.DS_Store", "finder");
        writeFile(root() + "/sub/.DS_Store", "finder");
        writeFile(outside.file("secret.txt"), "secret");
        writeFile(outside.file("folder/inner.txt"), "inner");
        QFile::link(outside.file("secret.txt"), root() + "/link-to-file");
        QFile::link(outside.file("folder"), root() + "/sub/link-to-folder");
        makeFifo(root() + "/pipe");
    }
};

TEST(ZipWriter, PacksRegularFilesOnlyNeverFollowingLinks)
{
    Source src;
    QStringList skipped;
    const QString zip = src.dir.file("out.zip");
    ASSERT_TRUE(ZipWriter::zipByPath(zip, src.root(), nullptr, &skipped));
    const ZipContents read = readZip(zip);
    ASSERT_TRUE(read.ok);
    // The keys are sorted, so "Bilder ä" comes before "a.txt" because uppercase sorts first.
    // Neither .DS_Store file, neither link and not the pipe becomes an entry.
    EXPECT_EQ(read.entries.keys(), QStringList({"Bilder \u00e4/c.txt", "a.txt", "sub/deeper/b.bin"}));
    EXPECT_EQ(read.entries["sub/deeper/b.bin"].content, fileBytes(src.root() + "/sub/deeper/b.bin"));
    EXPECT_EQ(read.entries["a.txt"].content, QByteArray(5000, 'a'));
    // Of the five items left out, three are reported as skipped.
    EXPECT_EQ(skipped.size(), 3) << skipped.join("; ").toStdString();

    // A single file is one entry named by its file name; a link alone is nothing.
    ASSERT_TRUE(ZipWriter::zipByPath(zip, src.root() + "/sub/deeper/b.bin"));
    EXPECT_EQ(readZip(zip).entries.keys(), QStringList({"b.bin"}));
    skipped.clear();
    // Packing a lone link succeeds with an empty archive and reports the link as skipped; a
    // missing path fails.
    ASSERT_TRUE(ZipWriter::zipByPath(zip, src.root() + "/link-to-file", nullptr, &skipped));
    EXPECT_TRUE(readZip(zip).entries.isEmpty());
    EXPECT_EQ(skipped.size(), 1);
    EXPECT_FALSE(ZipWriter::zipByPath(zip, src.dir.file("missing")));
}

TEST(ZipWriter, EntriesAreDeflatedAtLevelNineAndDatedADayBack)
{
    Source src;
    const QDateTime packed(QDate(2026, 3, 1), QTime(0, 30, 10)); // a day back crosses a month
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    // entryTimeFor turns the packing moment into the stored entry time, one day earlier.
    ASSERT_TRUE(ZipWriter::zipToDevice(&buffer, ZipWriter::entriesFor(src.root()),
                                          ZipWriter::entryTimeFor(packed)));
    writeFile(src.dir.file("mem.zip"), buffer.data());
    const ZipContents read = readZip(src.dir.file("mem.zip"));
    ASSERT_TRUE(read.ok);
    for (const ZipEntry &entry : read.entries) {
        // In the flag word, bits 1 and 2 hold the deflate option, where 2 stands for maximum;
        // 0x800 is bit 11.
        EXPECT_EQ(entry.method, 8); // deflate
        EXPECT_EQ(entry.flags & 0x6, 0x2u) << "maximum compression";
        EXPECT_EQ(entry.flags & 0x800, 0x800u) << "names in UTF-8";
        // Going a day back from the first of a month lands on the last day of the previous month,
        // with the time of day unchanged.
        EXPECT_EQ(entry.time, QDateTime(QDate(2026, 2, 28), QTime(0, 30, 10)));
    }
}

TEST(ZipWriter, AFailingWriteIsAFailureAtEveryPoint)
{
    Source src;
    // The same entry list is written once whole to learn the archive's size, then again into files
    // that fail at chosen byte counts.
    const QList<ZipWriter::Entry> entries = ZipWriter::entriesFor(src.root());
    QBuffer whole;
    whole.open(QIODevice::ReadWrite);
    ASSERT_TRUE(ZipWriter::zipToDevice(&whole, entries, QDateTime::currentDateTime()));
    const qint64 size = whole.size();
    // In the first entry's header, inside the compressed data, in the central
    // directory, one byte short of the end.
    for (const qint64 limit : {qint64(0), qint64(10), size / 2, size - 30, size - 1}) {
        SCOPED_TRACE(limit);
        // FailAfterFile lets limit bytes through before writes fail; every limit must give false
        // with an error.
        FailAfterFile out(src.dir.file("failing.zip"), limit);
        ASSERT_TRUE(out.open(QIODevice::ReadWrite | QIODevice::Truncate));
        QString error;
        EXPECT_FALSE(ZipWriter::zipToDevice(&out, entries, QDateTime::currentDateTime(), &error));
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(ZipWriter, AnExistingArchiveIsReplacedOnlyByACompleteOne)
{
    Source src;
    const QString zip = src.dir.file("out.zip");
    writeFile(zip, "previous archive");
    // A source that cannot be read: a link put where the walk saw a file.
    ZipWriter::Entry swapped{"swapped.txt", src.root() + "/link-to-file"};
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    QString error;
    // The error names the source path that could not be read.
    EXPECT_FALSE(ZipWriter::zipToDevice(&buffer, {swapped}, QDateTime::currentDateTime(), &error));
    EXPECT_TRUE(error.contains("link-to-file")) << error.toStdString();

    // A failed packing must leave the previous bytes in place, and a successful one replaces them
    // with a readable archive.
    EXPECT_FALSE(ZipWriter::zipByPath(zip, src.dir.file("missing")));
    EXPECT_EQ(fileBytes(zip), "previous archive");
    ASSERT_TRUE(ZipWriter::zipByPath(zip, src.root()));
    EXPECT_TRUE(readZip(zip).ok);
    // Hidden files are listed too, so any leftover file matching out.zip* would show up here.
    EXPECT_EQ(QDir(src.dir.path()).entryList({"out.zip*"}, QDir::Files | QDir::Hidden), QStringList({"out.zip"}))
        << "no temporary file left beside the archive";
}

} // namespace
