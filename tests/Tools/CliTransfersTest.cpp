// `snapvale-cli export` and `snapvale-cli delete-camera-roll` on generated simulated devices.

#include "CliProcess.h"
#include "DeviceGenerator.h"
#include "TempDir.h"

#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

CliResult cli(const QStringList &args) { return runCli(SNAPVALE_CLI_PATH, args); }

class CliTransfers : public ::testing::Test {
protected:
    void SetUp() override
    {
        DeviceOptions o;
        o.cameraRoll = 4;
        o.library = 4;
        o.stream = 0;
        o.albums = 3;
        o.albumTitles = {"Trip", "Trip", "Flag"};
        o.pictureSize = {32, 24};
        QString error;
        ASSERT_TRUE(DeviceGenerator::write(o, device(), &error)) << error.toStdString();
        QDir().mkpath(target());
    }
    QString device() const { return dir.file("device"); }
    QString target() const { return dir.file("out"); }
    QStringList exported() const
    {
        QStringList out;
        const QString root = target() + "/Snapvale export";
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << QDir(root).relativeFilePath(it.next());
        out.sort();
        return out;
    }
    QJsonArray cameraRoll() const
    {
        const CliResult r = cli({"load", "--simulate", device(), "--json"});
        return QJsonDocument::fromJson(r.out).object().value("cameraRoll").toArray();
    }
    TempDir dir;
};

} // namespace

TEST_F(CliTransfers, ExportsAlbumsOfOneTitleSideBySideWithProgressAndResults)
{
    const CliResult r = cli({"export", "--simulate", device(), "--to", target(), "--album", "Trip", "--album", "Flag",
                             "--json"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QJsonObject result = QJsonDocument::fromJson(r.out).object();
    const int transferred = result.value("transferred").toInt();
    EXPECT_GT(transferred, 0);
    EXPECT_EQ(result.value("failed").toInt(), 0);
    EXPECT_EQ(result.value("items").toArray().size(), transferred);
    QStringList folders;
    for (const QString &f : exported())
        folders << f.section('/', 0, 0);
    folders.removeDuplicates();
    folders.sort();
    EXPECT_EQ(folders, (QStringList{"Flag", "Trip", "Trip (2)"}));
    EXPECT_EQ(exported().size(), transferred);
    // Not a terminal: one plain progress line per picture.
    EXPECT_TRUE(r.err.contains(QStringLiteral("copying 1 of %1: ").arg(transferred).toUtf8())) << r.err.toStdString();
}

TEST_F(CliTransfers, APictureThatFailsMakesTheExitStatusNonZero)
{
    const QJsonArray roll = cameraRoll();
    ASSERT_GE(roll.size(), 2);
    const QJsonObject broken = roll.at(0).toObject(), fine = roll.at(1).toObject();
    // The device holds something unreadable where the picture should be.
    const QString path = device() + "/Media/" + broken.value("path").toString() + '/' + broken.value("name").toString();
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkpath(path));
    const CliResult r = cli({"export", "--simulate", device(), "--to", target(), "--photo",
                             QString::number(broken.value("key").toInt()), "--photo",
                             QString::number(fine.value("key").toInt())});
    EXPECT_EQ(r.status, 1) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith("failed\t" + broken.value("name").toString().toUtf8())) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("transferred\t" + fine.value("name").toString().toUtf8()));
    EXPECT_TRUE(r.out.contains("1 transferred, 1 failed, 0 cancelled"));
}

TEST_F(CliTransfers, UsageErrors)
{
    const QList<QStringList> cases = {
        {"export", "--simulate", device(), "--to", target()},                                  // nothing chosen
        {"export", "--simulate", device(), "--to", target(), "--category", "x"},               // unknown category
        {"export", "--simulate", device(), "--to", target(), "--category", "library", "--album", "Trip"}, // two kinds
        {"export", "--simulate", device(), "--category", "library"},                           // no target
        {"delete-camera-roll", "--simulate", device(), "--yes"},                               // nothing chosen
    };
    for (const QStringList &args : cases)
        EXPECT_EQ(cli(args).status, 2) << args.join(' ').toStdString();
}

TEST_F(CliTransfers, DeleteCameraRollNeedsYesAndDeletesOnlyTheChosenPicture)
{
    const QJsonArray before = cameraRoll();
    ASSERT_GE(before.size(), 2);
    const QJsonObject chosen = before.at(0).toObject();
    const QString key = QString::number(chosen.value("key").toInt());
    const QString file = device() + "/Media/" + chosen.value("path").toString() + '/' + chosen.value("name").toString();

    const CliResult refused = cli({"delete-camera-roll", "--simulate", device(), "--photo", key});
    EXPECT_EQ(refused.status, 2);
    EXPECT_TRUE(refused.err.contains("--yes"));
    EXPECT_TRUE(QFileInfo::exists(file));

    const CliResult r = cli({"delete-camera-roll", "--simulate", device(), "--photo", key, "--yes"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "deleted\t" + chosen.value("path").toString().toUtf8() + '/' +
                         chosen.value("name").toString().toUtf8() + '\n');
    EXPECT_FALSE(QFileInfo::exists(file));
    const QJsonArray after = cameraRoll();
    EXPECT_EQ(after.size(), before.size() - 1);
    for (const QJsonValue &p : after)
        EXPECT_NE(p.toObject().value("key").toInt(), chosen.value("key").toInt());
}
