// The start window's countdown: which tick loads a taken device and when the
// no-device view opens.

#include "StartPhase.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using D = StartPhase::Decision;

struct Case {
    const char *name;
    std::vector<bool> taken; // whether a device is taken at each tick
    std::vector<D> expected;
};

} // namespace

TEST(StartPhase, DecidesAtTheSecondTickOrGivesUpAtTheFifth)
{
    const Case cases[] = {
        {"no device: the fifth tick opens the no-device view", {false, false, false, false, false},
         {D::Wait, D::Wait, D::Wait, D::Wait, D::NoDevice}},
        {"device there from the start: loaded at the second tick", {true, true}, {D::Wait, D::Load}},
        {"device by the second tick", {false, true}, {D::Wait, D::Load}},
        // A device that arrives after the second tick is the no-device
        // view's to take: the countdown does not load it.
        {"device from the third tick", {false, false, true, true, true}, {D::Wait, D::Wait, D::Wait, D::Wait, D::NoDevice}},
        {"device gone again before the second tick", {true, false, false, false, false},
         {D::Wait, D::Wait, D::Wait, D::Wait, D::NoDevice}},
        {"a decision holds for later ticks", {true, true, true, false}, {D::Wait, D::Load, D::Load, D::Load}},
        {"no device after the end stays no-device", {false, false, false, false, false, true},
         {D::Wait, D::Wait, D::Wait, D::Wait, D::NoDevice, D::NoDevice}},
    };
    for (const Case &c : cases) {
        StartPhase phase;
        for (size_t i = 0; i < c.taken.size(); ++i)
            EXPECT_EQ(phase.tick(c.taken[i]), c.expected[i]) << c.name << ", tick " << i + 1;
        EXPECT_TRUE(phase.isFinished() == (c.expected.back() != D::Wait)) << c.name;
    }
}
