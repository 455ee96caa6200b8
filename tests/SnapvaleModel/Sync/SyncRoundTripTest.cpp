// An import round-trips: after the sync, loading the device shows the new
// pictures and album, with their thumbnails, in every release family.

#include "CliProcess.h"
#include "MyHelper.h"
#include "SyncFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

QJsonObject load(const QString &device)
{
    const CliResult r = runCli(SNAPVALE_CLI_PATH, {"load", "--simulate", device, "--json"});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    return QJsonDocument::fromJson(r.out).object();
}

QStringList uuids(const QJsonArray &photos)
{
    QStringList out;
    for (const QJsonValue &p : photos)
        out << p.toObject().value("uuid").toString();
    return out;
}

class SyncRoundTrip : public ::testing::TestWithParam<const char *> {};

TEST_P(SyncRoundTrip, TwoNewPicturesAndANewAlbumAppearAfterTheSync)
{
    SyncFixture f(QString::fromLatin1(GetParam()));
    ASSERT_TRUE(f.ok()) << f.error().toStdString();
    const QStringList before = uuids(load(f.device()).value("photoLibrary").toArray());
    ASSERT_FALSE(before.isEmpty());

    const auto pictures = f.pictures(2);
    const QString plist = f.describe(pictures, "Trip");
    ASSERT_FALSE(plist.isEmpty());
    auto s = f.session();
    ASSERT_TRUE(f.sync(*s, plist, pictures)) << s->lastError().toStdString();

    const QJsonObject after = load(f.device());
    const QJsonArray library = after.value("photoLibrary").toArray();
    const QStringList libraryUuids = uuids(library);
    for (const QString &u : before)
        EXPECT_TRUE(libraryUuids.contains(u)) << u.toStdString();
    for (const auto &p : pictures) {
        ASSERT_TRUE(libraryUuids.contains(p->photoUUID())) << p->photoUUID().toStdString();
        const QJsonObject photo = library.at(libraryUuids.indexOf(p->photoUUID())).toObject();
        EXPECT_EQ(photo.value("path").toString(), "PhotoData/Sync/100SYNCD");
        EXPECT_EQ(photo.value("width").toInt(), 96);
        EXPECT_EQ(photo.value("height").toInt(), 64);
        EXPECT_EQ(photo.value("orientation").toInt(), 1);
        EXPECT_EQ(photo.value("modified").toString(),
                  MyHelper::dateToString(quint64(p->photoDate() - MyCreatePlist::kDateOffset)));
        EXPECT_TRUE(photo.value("thumbExists").toBool()) << photo.value("thumbPath").toString().toStdString();
    }
    QJsonObject trip;
    for (const QJsonValue &a : after.value("albums").toArray())
        if (a.toObject().value("title") == "Trip")
            trip = a.toObject();
    ASSERT_FALSE(trip.isEmpty());
    EXPECT_EQ(trip.value("kind").toInt(), 1550);
    QStringList inTrip = uuids(trip.value("photos").toArray());
    inTrip.sort();
    EXPECT_EQ(inTrip, (QStringList{pictures[0]->photoUUID(), pictures[1]->photoUUID()}));
}

INSTANTIATE_TEST_SUITE_P(Families, SyncRoundTrip, ::testing::Values("5", "6", "7", "8.0", "8.3"),
                         [](const auto &info) { return QString(info.param).replace('.', '_').toStdString(); });

} // namespace
