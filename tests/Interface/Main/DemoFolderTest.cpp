// The demo device's temporary folder: removed with its owner, and when its
// owner ended without removing it (a crash), removed at the next start;
// everything else under the temporary folder is left alone.

#include "DemoFolder.h"
#include "TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSysInfo>

#include <gtest/gtest.h>

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// An owner lock as a process that has ended leaves it: its process number
// is one no process has.
void writeEndedOwner(const QString &folder)
{
    writeFile(folder + "/owner.lock", "2147483646\n" + QCoreApplication::applicationName().toUtf8() + "\n" +
                                          QSysInfo::machineHostName().toUtf8() + "\n");
}

} // namespace

TEST(DemoFolder, LivesWithItsOwnerAndMarksItself)
{
    TempDir root;
    QString path;
    {
        DemoFolder folder(root.path());
        ASSERT_TRUE(folder.isValid());
        path = folder.path();
        EXPECT_TRUE(QFileInfo(path).fileName().startsWith("snapvale-demo-"));
        EXPECT_TRUE(QFileInfo::exists(path + "/owner.lock"));
        writeFile(path + "/device/device.plist", "x");
        // A running owner keeps its folder.
        EXPECT_TRUE(DemoFolder::removeLeftovers(root.path()).isEmpty());
        EXPECT_TRUE(QFileInfo::exists(path + "/device/device.plist"));
    }
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(DemoFolder, LeftoversOfEndedOwnersAreRemovedAndNothingElse)
{
    TempDir root;
    TempDir elsewhere;
    const QString ended = root.file("snapvale-demo-ended1");
    writeEndedOwner(ended);
    writeFile(ended + "/device/Photos.sqlite", "x");
    const QString endedEmpty = root.file("snapvale-demo-ended2");
    writeEndedOwner(endedEmpty);
    // Without an owner lock: an older build's folder, maybe still in use.
    const QString unmarked = root.file("snapvale-demo-unmarked");
    writeFile(unmarked + "/device/device.plist", "x");
    // Not a demo folder, though its lock is stale.
    const QString other = root.file("someone-else");
    writeEndedOwner(other);
    // A link to a folder with a stale lock is neither followed nor removed.
    writeEndedOwner(elsewhere.path());
    ASSERT_TRUE(QFile::link(elsewhere.path(), root.file("snapvale-demo-link")));
    writeFile(root.file("snapvale-demo-file"), "x");
    DemoFolder live(root.path());
    ASSERT_TRUE(live.isValid());

    QStringList removed = DemoFolder::removeLeftovers(root.path());
    removed.sort();
    EXPECT_EQ(removed, QStringList({QFileInfo(ended).absoluteFilePath(), QFileInfo(endedEmpty).absoluteFilePath()}));
    EXPECT_FALSE(QFileInfo::exists(ended));
    EXPECT_FALSE(QFileInfo::exists(endedEmpty));
    for (const QString &kept : {unmarked + "/device/device.plist", other + "/owner.lock",
                                elsewhere.file("owner.lock"), root.file("snapvale-demo-file"),
                                live.path() + "/owner.lock"})
        EXPECT_TRUE(QFileInfo::exists(kept)) << kept.toStdString();
    EXPECT_TRUE(QFileInfo(root.file("snapvale-demo-link")).isSymLink());
}
