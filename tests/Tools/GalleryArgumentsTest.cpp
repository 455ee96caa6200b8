// snapvale-gallery refuses, at once and with the reason, what it cannot
// render or write: an output path that is not a folder, a scale outside 1 to
// 4, a window size it does not render. Before, a device node or a plain
// file as -o was reported as success with nothing written, and a scale of
// 99 crashed the program.

#include "CliProcess.h"
#include "TempDir.h"

#include <QFile>

#include <gtest/gtest.h>
#include <sys/stat.h>

TEST(GalleryArguments, RefusesWhatItCannotRenderOrWrite)
{
    TempDir dir;
    const QString fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString plain = dir.file("plain.png");
    {
        QFile f(plain);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("kept");
    }
    const QString folder = dir.file("out");
    struct Case {
        const char *what;
        QStringList args;
        const char *says;
    } cases[] = {
        {"a device node", {"-o", "/dev/null", "--scale", "1"}, "is not a folder"},
        {"a FIFO", {"-o", fifo, "--scale", "1"}, "is not a folder"},
        {"a plain file", {"-o", plain, "--scale", "1"}, "is not a folder"},
        {"a plain file, both scales", {"-o", plain}, "is not a folder"},
        {"a folder below a plain file", {"-o", plain + "/sub"}, "could not make the folder"},
        {"scale 99", {"-o", folder, "--scale", "99"}, "--scale takes a number from 1 to 4"},
        {"scale 0", {"-o", folder, "--scale", "0"}, "--scale takes a number from 1 to 4"},
        {"scale not a number", {"-o", folder, "--scale", "big"}, "--scale takes a number from 1 to 4"},
        {"size too small", {"-o", folder, "--scale", "1", "--size", "100x80"}, "--size takes"},
        {"size not a size", {"-o", folder, "--scale", "1", "--size", "1000"}, "--size takes"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const CliResult r = runCli(SNAPVALE_GALLERY_PATH, c.args, 30000);
        EXPECT_EQ(r.status, 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains("wrote ")) << r.err.toStdString();
    }
    QFile kept(plain);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "kept");
    EXPECT_FALSE(QFileInfo::exists(folder)) << "nothing is made for a refused run";
}
