// The start window's decision from the events of the start: which one loads
// a taken device, and when the no-device view opens.

#include "StartPhase.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using D = StartPhase::Decision;

// The four events a case can feed. GraceOverSettled and GraceOverBusy reach the same call,
// graceOver, and differ only in passing true or false.
enum class E { Taken, Settled, GraceOverSettled, GraceOverBusy };

struct Case {
    const char *name;
    std::vector<E> events;
    std::vector<D> expected;
};

// Turns one event into the matching StartPhase call and returns that call's decision. The closing
// Wait is reached only by a value outside the four listed.
D feed(StartPhase &phase, E e)
{
    switch (e) {
    case E::Taken:
        return phase.deviceTaken();
    case E::Settled:
        return phase.arrivalsSettled();
    case E::GraceOverSettled:
        return phase.graceOver(true);
    case E::GraceOverBusy:
        return phase.graceOver(false);
    }
    return D::Wait;
}

} // namespace

TEST(StartPhase, DecidesOnTheEventsOfTheStart)
{
    // Each case lists its events in order, with the decision expected after each one, so the two
    // vectors must be of equal length.
    const Case cases[] = {
        {"no device: the grace after the report opens the no-device view",
         {E::Settled, E::GraceOverSettled}, {D::StartGrace, D::NoDevice}},
        {"a device present is loaded as soon as it is taken, before the report ends",
         {E::Taken, E::Settled}, {D::Load, D::Load}},
        {"a device reported within the grace is loaded",
         {E::Settled, E::Taken, E::GraceOverSettled}, {D::StartGrace, D::Load, D::Load}},
        {"an arrival running when the grace ends is waited for, then nothing usable",
         {E::Settled, E::GraceOverBusy, E::Settled}, {D::StartGrace, D::Wait, D::NoDevice}},
        {"an arrival running when the grace ends turns out usable",
         {E::Settled, E::GraceOverBusy, E::Taken}, {D::StartGrace, D::Wait, D::Load}},
        {"settling again within the grace starts no second grace",
         {E::Settled, E::Settled, E::GraceOverSettled}, {D::StartGrace, D::Wait, D::NoDevice}},
        {"the no-device decision holds when a device comes later", {E::Settled, E::GraceOverSettled, E::Taken},
         {D::StartGrace, D::NoDevice, D::NoDevice}},
    };
    for (const Case &c : cases) {
        // A fresh StartPhase for every case, so no decision or started grace carries over from the
        // case before.
        StartPhase phase;
        for (size_t i = 0; i < c.events.size(); ++i)
            EXPECT_EQ(feed(phase, c.events[i]), c.expected[i]) << c.name << ", event " << i + 1;
        // The phase counts as finished exactly when the last decision was Load or NoDevice. A case
        // ending in Wait or StartGrace would leave it unfinished.
        EXPECT_EQ(phase.isFinished(), c.expected.back() == D::Load || c.expected.back() == D::NoDevice) << c.name;
    }
}
