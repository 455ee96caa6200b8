// An import round-trips: after the sync, loading the device shows the new
// pictures and album, with their thumbnails, in every release family.

#include "DeviceTime.h"
#include "UuidText.h"
#include "PhotoLibrary.h"
#include "PngKinds.h"
#include "RasterPictureReader.h"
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
QJsonObject load(const DeviceRecordPtr &record)
{
    // The library view is built on the same device record the fixture holds. A failed load is only
    // reported, so the arrays below come out empty and the caller's own assertions fail.
    PhotoLibrary service(record);
    EXPECT_TRUE(service.getAllPhotos()) << service.loadError().toStdString();
    // The release family decides how UuidText::ofRecord reads a record's UUID fields, so the text
    // here can be compared with the UUIDs the fixture's pictures report, whatever the family.
    const bool textUuid = ReleaseFamily(record->deviceInfo()->productVersion()).storesUuidAsText();
    // A null list yields an empty array. A negative date is clamped to 0 before the unsigned
    // conversion, which would otherwise wrap it to a huge value. thumbExists is false both for an
    // empty path and for a path with no file.
    const auto photos = [&](const PhotoList &list) {
        QJsonArray out;
        for (const PhotoRecordPtr &p : list ? *list : PhotoArray())
            out.append(QJsonObject{{"uuid", UuidText::ofRecord(p->photoUUID, p->photoUUIDString, textUuid)},
                                   {"path", p->photoPath},
                                   {"width", p->photoWidth},
                                   {"height", p->photoHeight},
                                   {"orientation", p->photoOrientation},
                                   {"modified", DeviceTime::text(quint64(qMax(0, p->photoDateData)))},
                                   {"thumbPath", p->thumbPath},
                                   {"thumbExists", !p->thumbPath.isEmpty() && QFileInfo::exists(p->thumbPath)}});
        return out;
    };
    QJsonArray albums;
    // Each album's pictures are looked up by its album key, so an album with no entry in that map
    // gets an empty "photos" array.
    for (const PhotoRecordPtr &a : service.myAlbums() ? *service.myAlbums() : PhotoArray())
        albums.append(QJsonObject{{"title", a->albumTitle},
                                  {"kind", a->albumKind},
                                  {"photos", photos(service.myAlbumsPhotos()->value(a->albumZpk))}});
    return QJsonObject{{"photoLibrary", photos(service.photoLibPhotos())}, {"albums", albums}};
}

// Keeps the order of the array, which the callers rely on to index the array by a UUID's position
// in this list. An item without "uuid" gives an empty string.
QStringList uuids(const QJsonArray &photos)
{
    QStringList out;
    for (const QJsonValue &p : photos)
        out << p.toObject().value("uuid").toString();
    return out;
}

// The parameter is the generator family passed to SyncFixture, for example "8.3".
class SyncRoundTrip : public ::testing::TestWithParam<const char *> {};

TEST_P(SyncRoundTrip, TwoNewPicturesAndANewAlbumAppearAfterTheSync)
{
    SyncFixture f(QString::fromLatin1(GetParam()));
    ASSERT_TRUE(f.ok()) << f.error().toStdString();
    const QStringList before = uuids(load(f.record()).value("photoLibrary").toArray());
    // An empty library before the sync would make the check that every earlier picture survives
    // pass vacuously.
    ASSERT_FALSE(before.isEmpty());

    const auto pictures = f.pictures(2);
    // An empty path means no description was written, so there would be nothing to sync.
    const QString plist = f.describe(pictures, "Trip");
    ASSERT_FALSE(plist.isEmpty());
    auto s = f.session();
    ASSERT_TRUE(f.sync(*s, plist, pictures)) << s->lastError().toStdString();

    const QJsonObject after = load(f.record());
    const QJsonArray library = after.value("photoLibrary").toArray();
    const QStringList libraryUuids = uuids(library);
    // The sync adds pictures; every picture the device had before must still be listed.
    for (const QString &u : before)
        EXPECT_TRUE(libraryUuids.contains(u)) << u.toStdString();
    for (const auto &p : pictures) {
        ASSERT_TRUE(libraryUuids.contains(p->photoUUID())) << p->photoUUID().toStdString();
        // libraryUuids was built from library in the same order, so the index found in one
        // addresses the other.
        const QJsonObject photo = library.at(libraryUuids.indexOf(p->photoUUID())).toObject();
        EXPECT_EQ(photo.value("path").toString(), "PhotoData/Sync/100SYNCD");
        EXPECT_EQ(photo.value("width").toInt(), 96);
        EXPECT_EQ(photo.value("height").toInt(), 64);
        EXPECT_EQ(photo.value("orientation").toInt(), 1);
        // The device shows the picture's date less SyncDescriptionBuilder::kDateOffset.
        EXPECT_EQ(photo.value("modified").toString(),
                  DeviceTime::text(quint64(p->photoDate() - SyncDescriptionBuilder::kDateOffset)));
        EXPECT_TRUE(photo.value("thumbExists").toBool()) << photo.value("thumbPath").toString().toStdString();
    }
    QJsonObject trip;
    // If several albums are titled "Trip", the last one wins. An empty object afterwards means
    // none was found.
    for (const QJsonValue &a : after.value("albums").toArray())
        if (a.toObject().value("title") == "Trip")
            trip = a.toObject();
    ASSERT_FALSE(trip.isEmpty());
    // This is the same kind the description-builder tests give to synced albums such as Holiday
    // and Trip.
    EXPECT_EQ(trip.value("kind").toInt(), 1550);
    QStringList inTrip = uuids(trip.value("photos").toArray());
    // Sorting makes the album's member order irrelevant. The expected list is not sorted, so this
    // holds only while the fixture hands out its two pictures in ascending UUID order.
    inTrip.sort();
    EXPECT_EQ(inTrip, (QStringList{pictures[0]->photoUUID(), pictures[1]->photoUUID()}));
}

// Imported PNG pictures of every kind (a 1-bit palette one above all, as
// common image tools write a single-colour picture) show their own colour in
// the display thumbnail the device keeps for them, not noise.
TEST(SyncRoundTripPng, EveryPngKindGetsADisplayThumbnailOfItsColour)
{
    // PNG decoding does not depend on the family, so one family suffices.
    SyncFixture f(QStringLiteral("8.3"));
    ASSERT_TRUE(f.ok()) << f.error().toStdString();
    QList<SyncFixture::Record> records;
    QList<QColor> colours;
    int number = 0;
    // records and colours are filled in the order of PngKinds::kinds(), which the checking loop
    // below indexes by the same position.
    for (const PngKinds::Kind &kind : PngKinds::kinds()) {
        ++number;
        const QString path = f.work() + QStringLiteral("/kind_%1.png").arg(number);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(PngKinds::png(kind, 600, 600));
        file.close();
        auto r = std::make_shared<SyncItemInfo>();
        r->setPhotoName(path);
        // The last UUID group is the kind's 1-based number padded to twelve digits, so the third
        // kind gets BBBBBBBB-0000-4000-8000-000000000003.
        r->setPhotoUUID(QStringLiteral("BBBBBBBB-0000-4000-8000-%1").arg(number, 12, 10, QChar('0')));
        // Adding the number gives every picture its own date.
        r->setPhotoDate(SyncDescriptionBuilder::kDateOffset + 450000000 + number);
        records << r;
        colours << kind.colour;
    }
    // No album name is given, so the pictures go only to the library.
    const QString plist = f.describe(records);
    ASSERT_FALSE(plist.isEmpty());
    auto s = f.session();
    ASSERT_TRUE(f.sync(*s, plist, records)) << s->lastError().toStdString();

    const QJsonArray library = load(f.record()).value("photoLibrary").toArray();
    const QStringList libraryUuids = uuids(library);
    for (int i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(PngKinds::kinds().at(i).name);
        // indexOf returns -1 for a UUID the device does not list, which the next assertion
        // rejects.
        const int at = int(libraryUuids.indexOf(records[i]->photoUUID()));
        ASSERT_GE(at, 0);
        const QString thumb = library.at(at).toObject().value("thumbPath").toString();
        const QImage image = RasterPictureReader(thumb).read();
        ASSERT_FALSE(image.isNull()) << thumb.toStdString();
        // Every second pixel in both directions is sampled. worst keeps the largest single-channel
        // distance from the kind's colour; a pixel (130,40,40) against the colour (128,40,44)
        // gives 4.
        int worst = 0;
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2) {
                const QRgb p = image.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(p) - colours[i].red()),
                                  std::abs(qGreen(p) - colours[i].green()), std::abs(qBlue(p) - colours[i].blue())});
            }
        EXPECT_LE(worst, 8); // a JPEG of one colour
    }
}

// Test names may not contain dots, so "8.3" becomes "8_3".
INSTANTIATE_TEST_SUITE_P(Families, SyncRoundTrip, ::testing::Values("5", "6", "7", "8.0", "8.3"),
                         [](const auto &info) { return QString(info.param).replace('.', '_').toStdString(); });

} // namespace
