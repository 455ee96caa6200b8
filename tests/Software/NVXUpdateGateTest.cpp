/*
 * Tests NVXUpdateGate, which decides what happens to a background update-check result: show it
 * now, hold it until no transfer or user-started check runs, or drop it. backgroundResult()
 * decides from the check status and the running flags set beforehand. hasDeferred() and
 * takeDeferredIfIdle() expose the held result, and starting a manual check discards it.
 */
#include "NVXCheckUpdater.h"
#include "NVXUpdateGate.h"

#include <gtest/gtest.h>

namespace {

using Decision = NVXUpdateGate::Decision;

NVXUpdateInfoPtr announcing(const QString &version)
{
    // Returns a shared pointer so a test can compare it with the one takeDeferredIfIdle() hands
    // back.
    auto info = std::make_shared<NVXUpdateInfo>();
    info->softwareVersion = version;
    info->mustUpdate = true; // changes nothing below
    return info;
}

TEST(NVXUpdateGate, BackgroundResultsOpenAWindowOnlyForANewerVersionWhenIdle)
{
    const struct {
        const char *what;
        bool enabled;
        int status;
        bool transfer;
        bool manualCheck;
        Decision decision;
    } cases[] = {
        {"newer, idle", true, NVXCheckUpdater::NewerVersion, false, false, Decision::ShowNow},
        {"newer, during a transfer", true, NVXCheckUpdater::NewerVersion, true, false, Decision::DeferredUntilIdle},
        {"newer, during a user-started check", true, NVXCheckUpdater::NewerVersion, false, true, Decision::DeferredUntilIdle},
        {"up to date", true, NVXCheckUpdater::UpToDate, false, false, Decision::Ignore},
        {"failed", true, NVXCheckUpdater::Failed, false, false, Decision::Ignore},
        {"background check turned off", false, NVXCheckUpdater::NewerVersion, false, false, Decision::Ignore},
    };
    // Each case uses a fresh gate. Only NewerVersion with checks enabled and nothing running
    // yields ShowNow, and hasDeferred() must be true exactly for the deferred cases.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        NVXUpdateGate gate(c.enabled);
        EXPECT_EQ(gate.shouldStartBackgroundCheck(), c.enabled);
        gate.setTransferRunning(c.transfer);
        gate.setManualCheckRunning(c.manualCheck);
        EXPECT_EQ(gate.backgroundResult(c.status, announcing("2.0")), c.decision);
        EXPECT_EQ(gate.hasDeferred(), c.decision == Decision::DeferredUntilIdle);
    }
}

TEST(NVXUpdateGate, ADeferredResultIsShownOnceWhenNothingRunsAnyMore)
{
    NVXUpdateGate gate(true);
    gate.setTransferRunning(true);
    const NVXUpdateInfoPtr info = announcing("2.0");
    ASSERT_EQ(gate.backgroundResult(NVXCheckUpdater::NewerVersion, info), Decision::DeferredUntilIdle);
    // Returns nullptr while a transfer runs, the held pointer once idle, and nullptr afterwards
    // because taking clears it.
    EXPECT_EQ(gate.takeDeferredIfIdle(), nullptr) << "still transferring";
    gate.setTransferRunning(false);
    EXPECT_EQ(gate.takeDeferredIfIdle(), info);
    EXPECT_EQ(gate.takeDeferredIfIdle(), nullptr) << "handed out once";
}

TEST(NVXUpdateGate, AUserStartedCheckSupersedesADeferredResult)
{
    NVXUpdateGate gate(true);
    gate.setTransferRunning(true);
    gate.backgroundResult(NVXCheckUpdater::NewerVersion, announcing("2.0"));
    // Starting the manual check drops the held result, so once everything stops there is nothing
    // left to show.
    gate.setManualCheckRunning(true);
    gate.setManualCheckRunning(false);
    gate.setTransferRunning(false);
    EXPECT_EQ(gate.takeDeferredIfIdle(), nullptr);
}

} // namespace
