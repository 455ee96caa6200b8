// Sizes as the person reads them: the number in the locale's form, the unit
// from the text table.

#include "SizeText.h"

#include <QLocale>

#include <gtest/gtest.h>

TEST(SizeText, FileSizeString)
{
    const qint64 GB = 1073741824;
    const struct {
        qint64 size;
        int decimals;
        const char *text;
    } cases[] = {
        {0, 2, "0 bytes"},
        {1, 2, "1 byte"},
        {28, 2, "28 bytes"},
        {1023, 2, "1023 bytes"},
        {-5, 2, "-5 bytes"},
        {1024, 2, "1.00 KB"},
        {1024, 0, "1.00 KB"},           // unsupported decimals fall back to 2
        {1536, 1, "1.5 KB"},
        {1048576, 2, "1024.00 KB"},     // the unit changes only above 1024
        {1048577, 2, "1.00 MB"},
        {1258291, 1, "1.2 MB"},
        {1500000, 3, "1.431 MB"},
        {2621440, 4, "2.5000 MB"},
        {GB, 2, "1024.00 MB"},
        {GB + GB / 2, 0, "1.50 GB"},    // gigabytes always show 2 decimals
        {GB + GB / 2, 4, "1.50 GB"},
    };
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    for (const auto &c : cases)
        EXPECT_EQ(SizeText::of(c.size, c.decimals), c.text) << c.size << "/" << c.decimals;
    // The number follows the person's locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(SizeText::of(1536, 1), "1,5 KB");
    EXPECT_EQ(SizeText::of(GB + GB / 2, 2), "1,50 GB");
    QLocale::setDefault(before);
}
