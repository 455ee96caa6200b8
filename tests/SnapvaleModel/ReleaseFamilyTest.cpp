// Every per-release decision, for each version string a device may report.

#include "ReleaseFamily.h"
#include "ReleaseQuerySet.h"

#include <gtest/gtest.h>

namespace {

struct ReleaseCase {
    const char *version;
    int code;
    // Also decides which expectations apply: with a table, the schema is checked; without one, the
    // schema and query set must both be null.
    const char *joinTable; // nullptr: unsupported
    bool textUuid;
    bool makesThumbnails;
    const char *firstChoice;
    int turns;
};

} // namespace

TEST(ReleaseFamily, EveryVersionPicksItsTablesAndThumbnailRules)
{
    // An empty or unknown version falls back to code 1 and is unsupported. Minor versions within
    // family 8 pick different join tables and first-choice thumbnails.
    const ReleaseCase cases[] = {
        {"4.3.5", 1, nullptr, false, false, "5003.JPG", 1},
        {"5.0", 5, "Z_6ASSETS", false, true, "5003.JPG", 1},
        {"5.1.1", 5, "Z_6ASSETS", false, true, "5003.JPG", 1},
        {"6.1.3", 6, "Z_8ASSETS", false, true, "5003.JPG", 3},
        {"7.1.2", 7, "Z_11ASSETS", false, false, "5003.JPG", 1},
        {"8.0", 8, "Z_16ASSETS", true, false, "5003.JPG", 1},
        {"8.1", 8, "Z_16ASSETS", true, false, "3505.JPG", 1},
        {"8.1.2", 8, "Z_16ASSETS", true, false, "3505.JPG", 1},
        {"8.2", 8, "Z_16ASSETS", true, false, "5005.JPG", 1},
        {"8.3", 8, "Z_17ASSETS", true, false, "5003.JPG", 1},
        {"8.4.1", 8, "Z_16ASSETS", true, false, "5003.JPG", 1},
        {"", 1, nullptr, false, false, "5003.JPG", 1},
    };
    for (const ReleaseCase &c : cases) {
        SCOPED_TRACE(c.version);
        const ReleaseFamily r{QString(c.version)};
        EXPECT_EQ(r.code(), c.code);
        EXPECT_EQ(r.isSupported(), c.joinTable != nullptr);
        if (c.joinTable) {
            ASSERT_TRUE(r.schema());
            EXPECT_EQ(r.schema()->joinTable, c.joinTable);
            // Only "8.3" uses Z_17ASSETS; "8.4.1" returns to Z_16ASSETS.
            EXPECT_EQ(r.usesIos83Tables(), QString(c.joinTable) == "Z_17ASSETS");
        } else {
            EXPECT_EQ(r.schema(), nullptr);
            // An unsupported release yields no query set, whatever path it is given.
            EXPECT_EQ(r.openQuerySet("/nonexistent/Photos.sqlite"), nullptr);
        }
        EXPECT_EQ(r.storesUuidAsText(), c.textUuid);
        EXPECT_EQ(r.makesDisplayThumbnails(), c.makesThumbnails);
        // Empty album lists are kept exactly where display thumbnails are made, which is only for
        // families 5 and 6.
        EXPECT_EQ(r.keepsEmptyAlbumLists(), c.makesThumbnails);
        EXPECT_EQ(r.thumbnailFirstChoice(), c.firstChoice);
        // Only the 6.x case expects three made-thumbnail turns; every other case expects one.
        EXPECT_EQ(r.madeThumbnailTurns(), c.turns);
        EXPECT_EQ(r.allowsCompactContainer(), c.code >= 5);
    }
    // Fallback is independent of the version, unlike the per-release first choice.
    EXPECT_EQ(ReleaseFamily::thumbnailFallback(), "3505.JPG");
}
