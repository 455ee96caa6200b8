/*
 * Checks that PrintableText::escaped keeps ordinary and non-ASCII text unchanged but writes
 * control codes, line separators, direction marks and backslashes as escapes, so a logged name
 * cannot start or fake a line.
 */
#include "PrintableText.h"

#include <gtest/gtest.h>

namespace {

TEST(PrintableText, EscapesEveryCharacterThatCouldBreakOrForgeALine)
{
    const struct {
        QString in;
        const char *out;
    } cases[] = {
        {"IMG_0001.JPG", "IMG_0001.JPG"},
        {QString::fromUtf8("Fotos – 写真"), "Fotos – 写真"},
        {"a\nb\rc\td", "a\\nb\\rc\\td"},
        {"\x1b[2Jgone", "\\x1b[2Jgone"},
        {QString("nul") + QChar(0) + "x\x7f", "nul\\x00x\\x7f"},
        {QString(QChar(0x85)) + QChar(0x9b), "\\x85\\x9b"},
        {QString("x") + QChar(0x2028) + QChar(0x202e) + QChar(0x2066), "x\\u2028\\u202e\\u2066"},
        {"C:\\n", "C:\\\\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PrintableText::escaped(c.in).toUtf8(), QByteArray(c.out)) << c.out;
}

} // namespace
