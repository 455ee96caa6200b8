// An import round-trips: after the sync, loading the device shows the new
// pictures and album, with their thumbnails, in every release family.

#include "MyHelper.h"
#include "NVXGetAllPhotoData.h"
#include "ReleaseFamily.h"
#include "SyncFixture.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// The device read again as the load does (this process holds the device,
// so another process could not), in the shape of `snapvale-cli load --json`.
QJsonObject load(const NVXIPodPtr &record)
{
    NVXGetAllPhotoData service(record);
    EXPECT_TRUE(service.getAllPhotos()) << service.loadError().toStdString();
    const bool textUuid = ReleaseFamily(record->deviceInfo()->productVersion()).storesUuidAsText();
    const auto photos = [&](const NVXPhotoList &list) {
        QJsonArray out;
        for (const NVXPhotoDataPtr &p : list ? *list : NVXPhotoArray())
            out.append(QJsonObject{{"uuid", MyHelper::recordUuidText(p->photoUUID, p->photoUUIDString, textUuid)},
                                   {"path", p->photoPath},
                                   {"width", p->photoWidth},
                                   {"height", p->photoHeight},
                                   {"orientation", p->photoRiginal},
                                   {"modified", MyHelper::dateToString(quint64(qMax(0, p->photoDateData)))},
                                   {"thumbPath", p->thumbPath},
                                   {"thumbExists", !p->thumbPath.isEmpty() && QFileInfo::exists(p->thumbPath)}});
        return out;
    };
    QJsonArray albums;
    for (const NVXPhotoDataPtr &a : service.myAlbums() ? *service.myAlbums() : NVXPhotoArray())
        albums.append(QJsonObject{{"title", a->albumTitle},
                                  {"kind", a->albumKind},
                                  {"photos", photos(service.myAlbumsPhotos()->value(a->albumZpk))}});
    return QJsonObject{{"photoLibrary", photos(service.photoLibPhotos())}, {"albums", albums}};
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
    const QStringList before = uuids(load(f.record()).value("photoLibrary").toArray());
    ASSERT_FALSE(before.isEmpty());

    const auto pictures = f.pictures(2);
    const QString plist = f.describe(pictures, "Trip");
    ASSERT_FALSE(plist.isEmpty());
    auto s = f.session();
    ASSERT_TRUE(f.sync(*s, plist, pictures)) << s->lastError().toStdString();

    const QJsonObject after = load(f.record());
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
