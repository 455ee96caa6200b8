/*
 * Checks that a PhotoRow's check mark starts as the constructor argument, follows each set, and
 * defaults to unchecked.
 */
#include "PhotoRow.h"

#include <gtest/gtest.h>

namespace {

TEST(PhotoRow, CheckMarkStartsAsGivenAndFollowsEverySet)
{
    PhotoRow row(true);
    EXPECT_TRUE(row.isChecked());
    // Setting the value it already holds keeps the row checked.
    row.setIsChecked(true);
    EXPECT_TRUE(row.isChecked());
    row.setIsChecked(false);
    EXPECT_FALSE(row.isChecked());
    EXPECT_FALSE(PhotoRow().isChecked());
}

} // namespace
