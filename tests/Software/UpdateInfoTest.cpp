/*
 * Tests the parser that turns an update description property list into an UpdateInfo, and the note
 * selection on the result. Descriptions are built as variant maps and then serialized, so each
 * test sets only the keys it needs. parsePlistContent takes the data plus optional outputs for a
 * fatal error and for a list of per-field problems. The tests show that bad fields are dropped one
 * by one while the rest is kept. They also show that unreadable or hostile input yields an error
 * and an empty version, and that both the number of notes and their text are capped.
 */
#include "UpdateInfo.h"
#include "PropertyList.h"

#include <gtest/gtest.h>

namespace {

// A release-log entry; type is always "fix" here and display defaults to true.
QVariantMap note(const QString &language, const QString &content, bool display = true)
{
    return {{"language", language}, {"type", "fix"}, {"display", display}, {"content", content}};
}

// Without a software map, a default name and update time are used; the update map always goes
// under "update", and the whole under the root key "software".
QByteArray description(const QVariantMap &update, const QVariantMap &software = {})
{
    QVariantMap s = software.isEmpty()
        ? QVariantMap{{"name", "Snapvale"}, {"updatedatetime", "2015-04-16 10:20:30"}}
        : software;
    s.insert("update", update);
    return PropertyList::toXml(QVariantMap{{"software", s}});
}

TEST(UpdateInfo, ReadsEveryFieldOfADescription)
{
    const QByteArray data = description({{"version", "1.0.10"},
                                         {"mustupdate", true},
                                         {"release_date", "2015-05-02"},
                                         {"uri", "https://www.snapvale.invalid/download?v=1.0.10"},
                                         {"release_log", QVariantList{note("en", "Faster"), note("de", "Schneller", false)}},
                                         {"unknown", 5}});
    // The XML is read back and re-encoded in each format, so the same fields must come out of both
    // XML and binary property lists.
    for (const auto &format : {PropertyList::Format::Xml, PropertyList::Format::Binary}) {
        QString error;
        const auto info = UpdateInfo::parsePlistContent(
            PropertyList::toData(PropertyList::fromXml(data), format), &error);
        // The extra "unknown" key must not produce an error.
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_EQ(info->softwareName, "Snapvale");
        EXPECT_EQ(info->softwareUpdateTime, QDateTime(QDate(2015, 4, 16), QTime(10, 20, 30)));
        EXPECT_EQ(info->softwareVersion, "1.0.10");
        EXPECT_TRUE(info->mustUpdate);
        // The dashed release date comes back as eight digits with no separators.
        EXPECT_EQ(info->releaseDateString(), "20150502");
        EXPECT_EQ(info->updateURL, QUrl("https://www.snapvale.invalid/download?v=1.0.10"));
        ASSERT_EQ(info->updateLogArray.size(), 2);
        // Note order is kept, and display = false is carried as a field rather than dropping the
        // note.
        EXPECT_EQ(info->updateLogArray[1], ReleaseNote("de", "fix", false, "Schneller"));
    }
}

TEST(UpdateInfo, OnlyAnHttpsUriIsKept)
{
    // Only an absolute https address with a host is kept; every other uri is dropped and recorded
    // in the problems list.
    const struct {
        const char *uri;
        bool kept;
    } cases[] = {
        {"https://www.snapvale.invalid/download", true},
        {"http://www.snapvale.invalid/download", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://www.snapvale.invalid/x", false},
        {"/download", false},
        {"https:///no-host", false},
        {"snapvale.invalid/download", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.uri);
        QStringList problems;
        // No error output is asked for here; only the problems list and the fields are checked.
        const auto info = UpdateInfo::parsePlistContent(description({{"version", "2"}, {"uri", c.uri}}), nullptr, &problems);
        EXPECT_EQ(!info->updateURL.isEmpty(), c.kept);
        EXPECT_EQ(problems.isEmpty(), c.kept);
        EXPECT_EQ(info->softwareVersion, "2") << "a dropped uri loses nothing else";
    }
}

TEST(UpdateInfo, ValuesOfTheWrongTypeStayEmpty)
{
    // Seven bad values give seven problems: version as a number, mustupdate as a string, an
    // unreadable release date, uri as a number, a note that is not a map, name as a list and an
    // unreadable update time. Each of those fields stays empty or false, and the one well-formed
    // note is kept.
    QStringList problems;
    const auto info = UpdateInfo::parsePlistContent(
        description({{"version", 110}, {"mustupdate", "YES"}, {"release_date", "May 2nd"}, {"uri", 7},
                     {"release_log", QVariantList{"text", note("en", "Kept")}}},
                    {{"name", QVariantList{}}, {"updatedatetime", "yesterday"}}),
        nullptr, &problems);
    EXPECT_TRUE(info->softwareVersion.isNull());
    EXPECT_FALSE(info->mustUpdate);
    EXPECT_TRUE(info->releaseDateString().isNull());
    EXPECT_TRUE(info->softwareName.isNull());
    EXPECT_FALSE(info->softwareUpdateTime.isValid());
    EXPECT_TRUE(info->updateURL.isEmpty());
    ASSERT_EQ(info->updateLogArray.size(), 1);
    EXPECT_EQ(info->updateLogArray[0].content, "Kept");
    EXPECT_EQ(problems.size(), 7) << problems.join("; ").toStdString();
}

TEST(UpdateInfo, HostileDescriptionsAreRefusedOrBounded)
{
    // Not a property list, another root, nesting beyond the reader's bound.
    QByteArray deep = "<plist><dict><key>software</key>";
    // Opens kMaxDepth + 10 arrays and never closes them.
    for (int i = 0; i < PropertyList::kMaxDepth + 10; ++i)
        deep += "<array>";
    // The refused inputs are empty data, HTML, a property list whose root is a list rather than a
    // map, and the over-deep one.
    const QByteArray refused[] = {"", "<html>not a list</html>", PropertyList::toXml(QVariantList{1, 2}), deep};
    for (const QByteArray &data : refused) {
        QString error;
        const auto info = UpdateInfo::parsePlistContent(data, &error);
        EXPECT_FALSE(error.isEmpty()) << data.left(40).toStdString();
        EXPECT_TRUE(info->softwareVersion.isEmpty());
    }

    QVariantList many;
    // There are kMaxNotes + 50 notes, each kMaxTextLength + 100 characters long; the parser keeps
    // kMaxNotes of them and cuts the text to kMaxTextLength.
    for (int i = 0; i < UpdateInfo::kMaxNotes + 50; ++i)
        many << note("en", QString(UpdateInfo::kMaxTextLength + 100, QLatin1Char('x')));
    const auto info = UpdateInfo::parsePlistContent(description({{"version", "2"}, {"release_log", many}}));
    EXPECT_EQ(info->updateLogArray.size(), UpdateInfo::kMaxNotes);
    EXPECT_EQ(info->updateLogArray[0].content.size(), UpdateInfo::kMaxTextLength);
}

TEST(UpdateInfo, NotesOfTheLanguageFirstThenEnglishAtMostThree)
{
    UpdateInfo info;
    info.updateLogArray = {ReleaseNote("en", "", true, "e1"), ReleaseNote("de", "", false, "d1"),
                           ReleaseNote("en", "", true, "e2"), ReleaseNote("de", "", true, "d2"),
                           ReleaseNote("en", "", true, "e3"), ReleaseNote("en", "", true, "e4"),
                           ReleaseNote("de", "", true, "d3"), ReleaseNote("de", "", true, "d4")};
    // notesFor keeps the list's order and gives at most three notes in the requested language, or
    // failing that the first three English notes; d1 is listed although its display flag is false.
    auto contents = [&](const QString &language) {
        QStringList texts;
        for (const ReleaseNote &n : info.notesFor(language))
            texts << n.content;
        return texts;
    };
    EXPECT_EQ(contents("de"), QStringList({"d1", "d2", "d3"}));
    EXPECT_EQ(contents("fr"), QStringList({"e1", "e2", "e3"}));
    // With only a Japanese note, asking for French finds neither French nor English and returns
    // nothing.
    info.updateLogArray = {ReleaseNote("ja", "", true, "j1")};
    EXPECT_TRUE(contents("fr").isEmpty());
}

} // namespace
