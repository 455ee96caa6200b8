/*
 * Tests ProductInfo, which keeps product settings in a property-list file, seeds it from a
 * read-only resource on first use and falls back to built-in defaults. Each test builds a
 * ProductInfo over a file in a TempDir, sometimes pre-written with PropertyList. It reads values
 * through getters, changes them with setters and checks what save() writes back. The cases cover
 * value types, the thumbnail size, version comparison, non-dictionary files, an unwritable folder,
 * language codes, the singleton's paths and file dialogs' remembered start folders.
 */
#include "AppFolders.h"
#include "ProductInfo.h"
#include "PropertyList.h"
#include "TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

// A Qt resource path, marked by the leading colon, of the compiled-in seed settings.
const QString kSeed = QStringLiteral(":/seed/NVXSoftware-Info.plist");

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

class ProductInfoTest : public ::testing::Test {
protected:
    QString settings() const { return dir.file("NVXSoftware-Info.plist"); }
    void writeSettings(const QVariantMap &map)
    {
        // Writes XML, the format the save test expects ProductInfo to keep.
        ASSERT_TRUE(PropertyList::writeFile(settings(), map, PropertyList::Format::Xml));
    }

    TempDir dir;
};

TEST_F(ProductInfoTest, FirstAccessSeedsTheFileAndKeepsTheDefaults)
{
    // The arguments are the settings path, the seed resource and the app version; a missing
    // settings file gets a byte-for-byte copy of the seed.
    ProductInfo info(settings(), kSeed, "1.0.0");
    EXPECT_EQ(contents(settings()), contents(kSeed));
    EXPECT_EQ(info.productName(), "Snapvale");
    EXPECT_EQ(info.getProductTitle(), "Snapvale");
    EXPECT_EQ(info.version(), "1.0.0");
    EXPECT_EQ(info.buildDate(), "20150416");
    EXPECT_FALSE(info.mustUpdate());
    EXPECT_TRUE(info.newversion().isNull());
    EXPECT_FALSE(info.isSupportWifi());
    EXPECT_EQ(info.iTunesVersion(), "11.3");
    // The seed is compiled in read-only; the copy must take a save.
    EXPECT_TRUE(info.save());
}

TEST_F(ProductInfoTest, ReadsItsKeysAndIgnoresValuesOfAnotherType)
{
    writeSettings({{"ProductName", "Other Name"},
                   {"MustUpdate", true},
                   {"NewVersion", "2.0"},
                   {"CheckUpdatesInBackground", false}});
    ProductInfo info(settings(), kSeed, "1.0.0");
    EXPECT_EQ(info.getProductTitle(), "Other Name");
    EXPECT_TRUE(info.mustUpdate());
    EXPECT_EQ(info.newversion(), "2.0");
    EXPECT_FALSE(info.checkUpdatesInBackground());

    // Each key holds a value of another type, such as a string for a bool or a number for a
    // string; each getter falls back to its default instead of converting.
    writeSettings({{"ProductName", 5}, {"MustUpdate", "YES"}, {"NewVersion", 2}, {"CheckUpdatesInBackground", 0}});
    ProductInfo wrongTypes(settings(), kSeed, "1.0.0");
    EXPECT_EQ(wrongTypes.getProductTitle(), "Snapvale");
    EXPECT_FALSE(wrongTypes.mustUpdate());
    EXPECT_TRUE(wrongTypes.newversion().isNull());
    EXPECT_TRUE(wrongTypes.checkUpdatesInBackground()) << "the background check is on unless turned off";
}

TEST_F(ProductInfoTest, KeepsTheChosenThumbnailSizeOnlyOnceOneWasChosen)
{
    // A size of the right type is read; another type or a size no grid
    // could use leaves none chosen.
    const struct {
        QVariant stored;
        int read;
    } cases[] = {{208, 208}, {QVariant(), 0}, {"208", 0}, {0, 0}, {-96, 0}, {100000, 0}};
    for (const auto &c : cases) {
        writeSettings(c.stored.isValid() ? QVariantMap{{"ThumbnailSize", c.stored}} : QVariantMap{});
        ProductInfo info(settings(), kSeed, "1.0.0");
        EXPECT_EQ(info.thumbnailSize(), c.read) << c.stored.toString().toStdString();
    }
    // Saved only once chosen, then read back by the next start.
    writeSettings({});
    ProductInfo info(settings(), kSeed, "1.0.0");
    ASSERT_TRUE(info.save());
    // Saving with no size chosen leaves the key out of the file.
    EXPECT_FALSE(PropertyList::readFile(settings()).toMap().contains("ThumbnailSize"));
    info.setThumbnailSize(160);
    ASSERT_TRUE(info.save());
    EXPECT_EQ(ProductInfo(settings(), kSeed, "1.0.0").thumbnailSize(), 160);
}

TEST_F(ProductInfoTest, SaveRewritesTheWholeDictionaryKeepingUnknownKeys)
{
    // Nested dictionaries, mixed-type arrays and data values must survive the rewrite unchanged.
    const QVariantMap unknown = {{"Custom", QVariantMap{{"nested", 7}}},
                                 {"List", QVariantList{"a", 1.5}},
                                 {"Stamp", QByteArray("\x01\x02", 2)}};
    writeSettings(unknown);
    ProductInfo info(settings(), kSeed, "1.0.0");

    // No new version known: "NewVersion" is not added.
    ASSERT_TRUE(info.save());
    QVariantMap expected = unknown;
    // save() writes MustUpdate and CheckUpdatesInBackground, here with their defaults, on top of
    // the unknown keys.
    expected.insert("MustUpdate", false);
    expected.insert("CheckUpdatesInBackground", true);
    EXPECT_EQ(PropertyList::readFile(settings()).toMap(), expected);

    info.setMustUpdate(true);
    info.setNewversion("1.2.10");
    info.setCheckUpdatesInBackground(false);
    ASSERT_TRUE(info.save());
    expected.insert("MustUpdate", true);
    expected.insert("CheckUpdatesInBackground", false);
    expected.insert("NewVersion", "1.2.10");
    EXPECT_EQ(PropertyList::readFile(settings()).toMap(), expected);
    EXPECT_TRUE(contents(settings()).startsWith("<?xml")) << "the settings file stays an XML property list";
}

TEST_F(ProductInfoTest, CheckMustUpdateComparesVersionsNumerically)
{
    const struct {
        const char *version;
        const char *newVersion; // nullptr: none announced
        bool mustUpdate;
        bool expected;
    } cases[] = {
        {"1.0.9", "1.0.10", true, true},   {"1.0.10", "1.0.10", true, false}, {"1.0.9", "", true, false},
        {"1.0.9", nullptr, true, false},   {"1.0.9", "1.0.10", false, false}, {"1.0.10", "1.0.9", true, false},
        {"1.9", "1.10", true, true},       {"2.0", "10.0", true, true},
    };
    // Versions compare part by part as numbers, so 1.9 < 1.10 and 2.0 < 10.0. The result is true
    // only with mustUpdate set and a strictly newer announced version; an empty or absent one
    // gives false.
    for (const auto &c : cases) {
        ProductInfo info(settings(), kSeed, c.version);
        if (c.newVersion)
            info.setNewversion(c.newVersion);
        info.setMustUpdate(c.mustUpdate);
        EXPECT_EQ(info.checkMustUpdate(), c.expected)
            << c.version << " -> " << (c.newVersion ? c.newVersion : "(none)") << " must=" << c.mustUpdate;
    }
}

TEST_F(ProductInfoTest, SettingsFileThatIsNoDictionaryCountsAsAbsentAndIsNeverOverwritten)
{
    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"text", "ProductName=Other\n"},
        {"empty file", ""},
        {"truncated XML", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>MustUpdate</key><tr"},
        {"broken binary", "bplist00\x01\x02\x03"},
        {"array root", PropertyList::toXml(QVariantList{"ProductName", "Other"})},
        {"string root", PropertyList::toBinary(QString("Other"))},
    };
    for (const auto &c : cases) {
        // Each case writes bytes that do not parse as a dictionary property list.
        writeBytes(settings(), c.bytes);
        ProductInfo info(settings(), kSeed, "1.0.0");
        EXPECT_EQ(info.productName(), "Snapvale") << c.what;
        EXPECT_FALSE(info.mustUpdate()) << c.what;
        info.setMustUpdate(true);
        info.setNewversion("9.9");
        // save() refuses, so the unreadable file stays byte for byte, while the values set in
        // memory are kept.
        EXPECT_FALSE(info.save()) << c.what;
        EXPECT_EQ(contents(settings()), c.bytes) << c.what;
        EXPECT_TRUE(info.mustUpdate()) << c.what;
        EXPECT_EQ(info.newversion(), "9.9") << c.what;
    }
}

TEST_F(ProductInfoTest, UnwritableSettingsFolderFailsTheSaveAndKeepsTheValues)
{
    // A folder replaced by a regular file cannot be written by anybody, root
    // included.
    const QString folder = dir.file("Support");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + "/NVXSoftware-Info.plist";
    ASSERT_TRUE(PropertyList::writeFile(path, QVariantMap{{"NewVersion", "1.1"}}, PropertyList::Format::Xml));
    ProductInfo info(path, kSeed, "1.0.0");
    ASSERT_EQ(info.newversion(), "1.1");
    ASSERT_TRUE(QDir(folder).removeRecursively());
    // The folder is swapped for a regular file of the same name, so any write to the settings path
    // beneath it fails.
    writeBytes(folder, "not a folder");

    info.setMustUpdate(true);
    info.setNewversion("1.2");
    EXPECT_FALSE(info.save());
    EXPECT_TRUE(info.mustUpdate());
    EXPECT_EQ(info.newversion(), "1.2");
    // The in-memory values still count after the failed save: 1.0.0 against 1.2 with mustUpdate
    // set gives true.
    EXPECT_TRUE(info.checkMustUpdate());

    // Nothing can be seeded there either: the defaults hold.
    ProductInfo unseeded(path, kSeed, "1.0.0");
    EXPECT_EQ(unseeded.productName(), "Snapvale");
    EXPECT_FALSE(unseeded.save());
}

TEST(ProductInfoLanguage, FirstPreferredLanguageAsALanguageCode)
{
    const struct {
        QStringList preferred;
        const char *code;
    } cases[] = {
        {{"de-DE", "en-US"}, "de"}, {{"fr"}, "fr"},    {{"zh-Hant-TW"}, "zh"}, {{"pt_BR"}, "pt"},
        {{"EN-gb"}, "en"},          {{"haw-US"}, "haw"}, {{}, "en"},           {{""}, "en"},
        {{"C"}, "en"},
    };
    // The result is the first entry's language part, lower-cased, with both - and _ splitting off
    // region or script. Empty lists, empty strings and C fall back to en, and a three-letter code
    // such as haw is kept.
    for (const auto &c : cases)
        EXPECT_EQ(ProductInfo::languageCode(c.preferred), c.code) << c.preferred.join(',').toStdString();
}

TEST(ProductInfoSingleton, UsesTheSupportFolderAndTheBuiltInVersion)
{
    // The shared instance takes its settings from the application support folder and its version
    // from the SNAPVALE_VERSION build constant; the file must exist after first access.
    ProductInfo &info = ProductInfo::singleton();
    EXPECT_EQ(info.settingsPath(), AppFolders::supportPath() + "/NVXSoftware-Info.plist");
    EXPECT_TRUE(QFileInfo(info.settingsPath()).isFile());
    EXPECT_EQ(info.version(), SNAPVALE_VERSION);
    EXPECT_FALSE(info.version().isEmpty());
}

} // namespace

// Every file dialog starts in the folder last used for its purpose, kept in
// the settings file across runs; the Pictures folder the first time, and
// again when the remembered folder has gone.
TEST_F(ProductInfoTest, FileDialogsStartWhereTheyWereLastUsedForTheirPurpose)
{
    using Purpose = ProductInfo::FolderPurpose;
    // The person's Pictures folder, as the desktop names it.
    const QString pictures = dir.file("My Pictures");
    ASSERT_TRUE(QDir().mkpath(pictures));
    // QStandardPaths reads the Pictures folder from user-dirs.dirs under XDG_CONFIG_HOME, so the
    // test needs that variable set and writes the file there.
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    ASSERT_FALSE(config.isEmpty());
    QDir().mkpath(config);
    writeBytes(config + "/user-dirs.dirs", "XDG_PICTURES_DIR=\"" + pictures.toUtf8() + "\"\n");
    // Confirms the redirection took effect before the test relies on it.
    ASSERT_EQ(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation), pictures);

    const QString exportTo = dir.file("exports"), importFrom = dir.file("camera");
    ASSERT_TRUE(QDir().mkpath(exportTo) && QDir().mkpath(importFrom));
    {
        ProductInfo info(settings(), kSeed, "1.0.0");
        for (Purpose p : {Purpose::Export, Purpose::ImportPictures, Purpose::ImportFolder})
            EXPECT_EQ(info.startFolder(p), pictures) << int(p);
        // rememberFolder returns true here and records the folder for that purpose only.
        EXPECT_TRUE(info.rememberFolder(Purpose::Export, exportTo));
        EXPECT_TRUE(info.rememberFolder(Purpose::ImportPictures, importFrom));
        EXPECT_EQ(info.startFolder(Purpose::Export), exportTo);
        EXPECT_EQ(info.startFolder(Purpose::ImportFolder), pictures) << "each purpose keeps its own";
        EXPECT_TRUE(info.save()); // the other keys' save keeps the folders
    }
    ProductInfo again(settings(), kSeed, "1.0.0");
    EXPECT_EQ(again.startFolder(Purpose::Export), exportTo);
    EXPECT_EQ(again.startFolder(Purpose::ImportPictures), importFrom);
    // Remembered folders are stored under LastFolders, keyed by purpose name.
    const QVariantMap stored = PropertyList::readFile(settings()).toMap().value("LastFolders").toMap();
    EXPECT_EQ(stored.value("Export").toString(), exportTo);

    ASSERT_TRUE(QDir(exportTo).removeRecursively());
    // Once the remembered folder is deleted, startFolder falls back to Pictures.
    EXPECT_EQ(again.startFolder(Purpose::Export), pictures) << "a folder that has gone is not offered";
}
