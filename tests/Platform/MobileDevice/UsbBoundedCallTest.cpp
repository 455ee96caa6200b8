// Library calls run on threads of their own with a deadline: a call that
// outlives its deadline is given up but still counted until its thread has
// finished, so the end of the process can wait for it.

#include "UsbBoundedCall.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

using namespace std::chrono_literals;

TEST(UsbBoundedCall, AnAnsweredCallReturnsItsResultAndAGivenUpOneIsCountedUntilItEnds)
{
    ASSERT_TRUE(UsbBoundedCall::waitForRunning(2s));
    const auto answered = UsbBoundedCall::run<int>([] { return 7; }, {}, std::chrono::steady_clock::now() + 5s);
    ASSERT_TRUE(answered.has_value());
    EXPECT_EQ(*answered, 7);

    std::atomic<bool> release{false};
    std::atomic<int> discarded{0};
    const auto late = UsbBoundedCall::run<int>(
        [&release] {
            while (!release.load())
                std::this_thread::sleep_for(1ms);
            return 8;
        },
        [&discarded](int &value) { discarded = value; }, std::chrono::steady_clock::now() + 50ms);
    EXPECT_FALSE(late.has_value()) << "given up at the deadline";
    EXPECT_EQ(UsbBoundedCall::running(), 1);
    EXPECT_FALSE(UsbBoundedCall::waitForRunning(50ms));
    release = true;
    EXPECT_TRUE(UsbBoundedCall::waitForRunning(5s));
    EXPECT_EQ(UsbBoundedCall::running(), 0);
    EXPECT_EQ(discarded.load(), 8) << "the late result went to its disposal";
}
