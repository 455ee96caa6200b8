/*
 * Checks TransferResult's bookkeeping and TransferWording's texts. The lists are null after reInit
 * and become empty or filled once an entry exists. Entries keep their order and duplicates, failed
 * and cancelled entries both count as skipped, and a writer taken before reInit stops writing. The
 * wording joins a message's localized text with its detail, and localized texts are compared
 * against Localization::text rather than fixed strings.
 */
#include "Localization.h"
#include "TransferResult.h"
#include "TransferWording.h"

#include <gtest/gtest.h>

namespace {

// A null list and an empty one both give an empty result here, so the null checks use has_value
// directly.
QStringList names(const std::optional<QList<TransferResultEntryPtr>> &list)
{
    QStringList out;
    for (const auto &e : list.value_or(QList<TransferResultEntryPtr>()))
        out << e->itemName();
    return out;
}

} // namespace

TEST(TransferResult, AfterAResetBothListsAreNullNotEmpty)
{
    TransferResult r;
    r.recordPhotoResult("a.jpg", 1, "MSG_TranResult_Success");
    r.setPhotoSuccessCount(3);
    // reInit clears the entries and counts, leaving every list null.
    r.reInit();
    EXPECT_FALSE(r.photoSucceedArray().has_value());
    EXPECT_FALSE(r.photoSkippedArray().has_value());
    EXPECT_FALSE(r.photoFailedArray().has_value());
    EXPECT_EQ(r.photoSuccessCount(), 0);
    // One entry of the other kind: the empty kind answers an empty list.
    r.recordPhotoResult("b.jpg", 2, "MSG_TranResult_Cancelled");
    ASSERT_TRUE(r.photoSucceedArray().has_value());
    EXPECT_TRUE(r.photoSucceedArray()->isEmpty());
    // The state-2 cancelled entry is listed as skipped.
    EXPECT_EQ(names(r.photoSkippedArray()), QStringList{"b.jpg"});
}

TEST(TransferResult, KeepsEveryEntryInOrderAndSplitsFailedFromCancelled)
{
    TransferResult r;
    const auto w = r.writer();
    w.transferred("IMG_1.JPG");
    w.failed("IMG_2.JPG", "the device left");
    w.cancelled("IMG_3.JPG");
    w.transferred("IMG_1.JPG"); // the same name twice: two entries
    EXPECT_EQ(names(r.photoSucceedArray()), (QStringList{"IMG_1.JPG", "IMG_1.JPG"}));
    // Skipped holds the failed and cancelled entries in the order they were written.
    EXPECT_EQ(names(r.photoSkippedArray()), (QStringList{"IMG_2.JPG", "IMG_3.JPG"}));
    EXPECT_EQ(names(r.photoFailedArray()), QStringList{"IMG_2.JPG"});
    EXPECT_EQ(names(r.photoCancelledArray()), QStringList{"IMG_3.JPG"});
    EXPECT_EQ(r.photoSuccessCount(), 2);
    EXPECT_EQ(r.photoFailedCount(), 1);
    // photoIgnoreCount counts only the cancelled entry; the failed one is counted by
    // photoFailedCount.
    EXPECT_EQ(r.photoIgnoreCount(), 1);
    const auto failed = r.photoFailedArray()->first();
    // failed() records state 2 with the failure message id and keeps the given text as the detail.
    EXPECT_EQ(failed->messageID(), "MSG_COM_Transfer_Failed");
    EXPECT_EQ(failed->resultState(), 2);
    EXPECT_EQ(failed->detail(), "the device left");
}

// The record keeps ids and details; the wording puts the message's text
// first and the detail in brackets, or the detail alone for a message
// without text.
TEST(TransferWording, TheReasonIsTheMessagesTextWithTheDetail)
{
    const QString failedText = Localization::text("MSG_COM_Transfer_Failed");
    ASSERT_FALSE(failedText.isEmpty());
    EXPECT_EQ(TransferWording::reasonOf(TransferResultEntry("a", 2, "MSG_COM_Transfer_Failed", "the device left")),
              failedText + " (the device left)");
    EXPECT_EQ(TransferWording::reasonOf(TransferResultEntry("a", 2, "MSG_COM_Transfer_Failed")), failedText);
    EXPECT_EQ(TransferWording::reasonOf(TransferResultEntry("a", 1, "MSG_TranResult_Success")),
              Localization::text("MSG_TranResult_Success"));
    // An id without localized text leaves the detail alone, without brackets.
    EXPECT_EQ(TransferWording::reasonOf(TransferResultEntry("a", 2, "NO_SUCH_MESSAGE", "disk full")), "disk full");
}

TEST(TransferResult, AWriterTakenBeforeAResetNoLongerWrites)
{
    TransferResult r;
    const auto old = r.writer();
    old.transferred("old.jpg");
    r.reInit();
    const auto current = r.writer();
    // Writes through the old writer after reInit are dropped, including a failure, so the counts
    // reflect only current's entry.
    old.transferred("late.jpg");
    old.failed("late2.jpg");
    current.transferred("new.jpg");
    EXPECT_FALSE(old.isCurrent());
    EXPECT_EQ(names(r.photoSucceedArray()), QStringList{"new.jpg"});
    EXPECT_EQ(r.photoSuccessCount(), 1);
    EXPECT_EQ(r.photoFailedCount(), 0);
}

TEST(TransferResultEntry, StateTextForEachKnownCodeAndNullOtherwise)
{
    const struct {
        int code;
        const char *key;
    } cases[] = {{1, "TransResDetail_State_Success"},  {2, "TransResDetail_State_Failed"},
                 {3, "TransResDetail_State_Error"},    {4, "TransResDetail_State_Ignore"},
                 {5, "TransResDetail_State_Exist"},    {6, "TransResDetail_State_NotExist"},
                 {7, "TransResDetail_State_TransNotSupport"}};
    for (const auto &c : cases) {
        EXPECT_EQ(TransferWording::stateTextOf(c.code), Localization::text(c.key)) << c.code;
        EXPECT_FALSE(TransferWording::stateTextOf(c.code).isEmpty()) << c.code;
    }
    // Codes outside 1 to 7 give a null QString, not merely an empty one.
    for (int code : {0, 8, -1})
        EXPECT_TRUE(TransferWording::stateTextOf(code).isNull()) << code;
}
