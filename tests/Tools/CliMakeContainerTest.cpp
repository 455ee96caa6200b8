// `snapvale-cli make-container` end to end: the file it writes is the
// container an import would upload, of the kind the device takes, and a
// failure leaves no output file behind.

#include "CliProcess.h"
#include "PictureFiles.h"
#include "ThumbnailContainer.h"
#include "TempDir.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// Each call starts a fresh process of the built tool, so no state carries over between runs or
// cases.
CliResult cli(const QStringList &args) { return runCli(SNAPVALE_CLI_PATH, args); }

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as an empty array, so a missing output fails the size
    // assertion below instead of stopping the test.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QString kUUID = QStringLiteral("0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9");

TEST(CliMakeContainer, WritesTheContainerOfTheDevicesKind)
{
    TempDir dir;
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString picture = dir.file("p.jpg");
    ASSERT_TRUE(image.save(picture, "JPEG"));
    // S is the picture's size on disk. The expected container size is S plus a fixed amount that
    // depends only on which kind of container the device takes.
    const qint64 S = QFile(picture).size();

    // Each case holds the device arguments appended to the command and whether that device takes
    // the compact container. No arguments, or family 1003 with 4.3.5, expect the larger kind;
    // family 1003 with 6.1.3 expects the compact one.
    const struct {
        QStringList device;
        bool compact;
    } cases[] = {
        {{}, false},
        {{"--family-code", "1003", "--ios-version", "6.1.3"}, true},
        {{"--family-code", "1003", "--ios-version", "4.3.5"}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.device.join(' ').toStdString());
        // The same output path is reused for every case, so each run's output has to replace the
        // one before for the size and byte checks to hold.
        const QString out = dir.file("container.bin");
        const CliResult r = cli(QStringList{"make-container", picture, "--uuid", kUUID} << c.device << QStringList{"-o", out});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        const QByteArray written = readAll(out);
        ASSERT_EQ(written.size(), S + (c.compact ? 41368 : 150640));

        // The in-process generator is built for the kind the case expects, so the tool's bytes
        // must equal what the library itself makes for the same picture name and UUID.
        ThumbnailContainer generator(c.compact ? 1003 : 0, "6.1.3");
        SyncItemInfo record;
        record.setPhotoName(picture);
        record.setPhotoUUID(kUUID);
        EXPECT_EQ(written, generator.createImageData(record));
    }
}

TEST(CliMakeContainer, FailsWithoutLeavingAFile)
{
    TempDir dir;
    // Nothing exists at this path beforehand, so the later existence check shows the failed run
    // created no file.
    const QString out = dir.file("container.bin");
    const CliResult missing = cli({"make-container", dir.file("missing.jpg"), "--uuid", kUUID, "-o", out});
    // Exit status 1 marks a run that parsed its arguments but could not do the work.
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(missing.err.contains("could not make the container")) << missing.err.toStdString();
    EXPECT_FALSE(QFile::exists(out));

    const CliResult noOutput = cli({"make-container", dir.file("missing.jpg"), "--uuid", kUUID});
    // Leaving out -o is a usage error (status 2), reported with the usage text that names the
    // verb.
    EXPECT_EQ(noOutput.status, 2);
    EXPECT_TRUE(noOutput.err.contains("usage: snapvale-cli library")) << noOutput.err.toStdString();
    EXPECT_TRUE(noOutput.err.contains("make-container")) << noOutput.err.toStdString();
}

// make-container takes only what an import takes: a vector drawing or a
// text is refused (whatever its name says), not wrapped as if it were a
// picture.
TEST(CliMakeContainer, RefusesWhatAnImportRefuses)
{
    TempDir dir;
    const QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">"
                           "<rect width=\"10\" height=\"10\"/></svg>";
    // Each name is paired with content of another kind, so the refusal must come from the bytes
    // and not from the file extension.
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"drawing.svg", svg},
        {"drawing.jpg", svg},
        {"notes.txt", "just some words\n"},
        {"notes.png", "just some words\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString picture = dir.file(c.name);
        QFile f(picture);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        const QString out = dir.file("container.bin");
        const CliResult r = cli({"make-container", picture, "--uuid", kUUID, "-o", out});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.err.contains("not a readable picture")) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(out));
        // The tool and the import are checked to agree on the same file.
        EXPECT_FALSE(PictureFiles::isImportable(picture)); // the import's own check says the same
    }
}

}  // namespace
