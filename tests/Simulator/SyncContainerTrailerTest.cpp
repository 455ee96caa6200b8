// The device's check of an uploaded thumbnail container.

#include "ThumbnailContainer.h"
#include "SampleJpeg.h"
#include "SyncContainerTrailer.h"
#include "TempDir.h"

#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The asset UUID written into each container's trailer and passed back to the check.
const QString kUuid = QStringLiteral("0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9");

// Each test gets a 200x150 JPEG at quality 85, written to p.jpg in its own TempDir, and a record
// naming that file and kUuid.
class SyncContainerTrailerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        picture = SampleJpeg::encode(SampleJpeg::scene(QSize(200, 150), 120), 85);
        QFile f(dir.file("p.jpg"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(picture);
        f.close();
        record.setPhotoName(dir.file("p.jpg"));
        record.setPhotoUUID(kUuid);
    }
    // Builds a container of either kind from the record: the compact kind passes 1003 to the maker
    // and uses writeiPod3Image, the other passes 0 and uses writeImage.
    QByteArray container(bool compact)
    {
        ThumbnailContainer maker(compact ? 1003 : 0, "8.3");
        return compact ? maker.writeiPod3Image(record) : maker.writeImage(record);
    }
    TempDir dir;
    QByteArray picture;
    SyncItemInfo record;
};

// Overwrites four bytes at `at` with v in big-endian order; the caller keeps `at` inside the
// array.
void put32(QByteArray &b, qsizetype at, quint32 v) { qToBigEndian(v, b.data() + at); }

TEST_F(SyncContainerTrailerTest, BothKindsAreTakenAndGiveThePicturePart)
{
    for (bool compact : {false, true}) {
        const QByteArray c = container(compact);
        QString why;
        const auto length = SyncContainerTrailer::pictureLength(c, kUuid, &why);
        ASSERT_TRUE(length.has_value()) << why.toStdString();
        // The reported length covers exactly the JPEG bytes at the front of the container.
        EXPECT_EQ(c.left(*length), picture);
        // Lower-case UUID text names the same asset.
        EXPECT_TRUE(SyncContainerTrailer::pictureLength(c, kUuid.toLower()).has_value());
    }
}

TEST_F(SyncContainerTrailerTest, EveryDamagedTrailerIsRefused)
{
    // Offsets count from the end: c.size() - 124 is where the 124-byte trailer starts, as the
    // trailer-only case shows, and the damages change fields at +8, +20, +28, +92 and +96 from
    // there.
    const struct {
        const char *what;
        std::function<void(QByteArray &)> damage;
    } cases[] = {
        {"signature", [](QByteArray &c) { c[c.size() - 1] = 'x'; }},
        {"version", [](QByteArray &c) { put32(c, c.size() - 8, 3); }},
        {"whole length", [](QByteArray &c) { put32(c, c.size() - 12, quint32(c.size() + 1)); }},
        {"kind", [](QByteArray &c) { put32(c, c.size() - 124, 4099); }},
        {"thumbnail end", [](QByteArray &c) { put32(c, c.size() - 124 + 92, 10); }},
        {"picture length past the end", [](QByteArray &c) { put32(c, c.size() - 124 + 8, quint32(c.size())); }},
        {"picture length 0", [](QByteArray &c) { put32(c, c.size() - 124 + 8, 0); }},
        {"thumbnail offset past the end", [](QByteArray &c) { put32(c, c.size() - 124 + 28, 0x7FFFFFFF); }},
        {"thumbnail length past the end", [](QByteArray &c) { put32(c, c.size() - 124 + 20, 0x7FFFFFFF); }},
        {"another asset's UUID", [](QByteArray &c) { c[c.size() - 124 + 96] = char(0xEE); }},
        {"one byte short", [](QByteArray &c) { c.remove(0, 1); }},
        {"trailer only", [](QByteArray &c) { c = c.right(124); }},
        {"nothing", [](QByteArray &c) { c.clear(); }},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        QByteArray c = container(false);
        k.damage(c);
        QString why;
        EXPECT_FALSE(SyncContainerTrailer::pictureLength(c, kUuid, &why).has_value());
        // Every refusal also gives a reason.
        EXPECT_FALSE(why.isEmpty());
    }
    // Text that is not a UUID is refused, even for an undamaged compact container.
    EXPECT_FALSE(SyncContainerTrailer::pictureLength(container(true), "not-a-uuid").has_value());
}

} // namespace
