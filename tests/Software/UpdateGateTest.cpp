/*
 * Checks the gate that decides what happens to a background update result. The decision depends on
 * whether background checks are on and whether a transfer or a user-started check is running. A
 * result is shown now, deferred until idle, or ignored. A deferred result is handed out by
 * takeDeferredIfIdle at most once, and nothing is handed out after a user-started check has run in
 * the meantime.
 */
#include "UpdateChecker.h"
#include "UpdateGate.h"

#include <gtest/gtest.h>

namespace {

using Decision = UpdateGate::Decision;

UpdateInfoPtr announcing(const QString &version)
{
    auto info = std::make_shared<UpdateInfo>();
    info->softwareVersion = version;
    info->mustUpdate = true; // changes nothing below
    return info;
}

TEST(UpdateGate, BackgroundResultsOpenAWindowOnlyForANewerVersionWhenIdle)
{
    // Only a newer version reaches ShowNow, and only when neither a transfer nor a manual check is
    // running; either activity defers it. Up-to-date, failed and disabled results are ignored even
    // when idle, and hasDeferred is true exactly for the deferred cases.
    const struct {
        const char *what;
        bool enabled;
        int status;
        bool transfer;
        bool manualCheck;
        Decision decision;
    } cases[] = {
        {"newer, idle", true, UpdateChecker::NewerVersion, false, false, Decision::ShowNow},
        {"newer, during a transfer", true, UpdateChecker::NewerVersion, true, false, Decision::DeferredUntilIdle},
        {"newer, during a user-started check", true, UpdateChecker::NewerVersion, false, true, Decision::DeferredUntilIdle},
        {"up to date", true, UpdateChecker::UpToDate, false, false, Decision::Ignore},
        {"failed", true, UpdateChecker::Failed, false, false, Decision::Ignore},
        {"background check turned off", false, UpdateChecker::NewerVersion, false, false, Decision::Ignore},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        UpdateGate gate(c.enabled);
        EXPECT_EQ(gate.shouldStartBackgroundCheck(), c.enabled);
        gate.setTransferRunning(c.transfer);
        gate.setManualCheckRunning(c.manualCheck);
        EXPECT_EQ(gate.backgroundResult(c.status, announcing("2.0")), c.decision);
        EXPECT_EQ(gate.hasDeferred(), c.decision == Decision::DeferredUntilIdle);
    }
}

TEST(UpdateGate, ADeferredResultIsShownOnceWhenNothingRunsAnyMore)
{
    UpdateGate gate(true);
    gate.setTransferRunning(true);
    const UpdateInfoPtr info = announcing("2.0");
    ASSERT_EQ(gate.backgroundResult(UpdateChecker::NewerVersion, info), Decision::DeferredUntilIdle);
    // While still busy it returns null and keeps the stored result for a later call.
    EXPECT_EQ(gate.takeDeferredIfIdle(), nullptr) << "still transferring";
    gate.setTransferRunning(false);
    EXPECT_EQ(gate.takeDeferredIfIdle(), info);
    EXPECT_EQ(gate.takeDeferredIfIdle(), nullptr) << "handed out once";
}

TEST(UpdateGate, AUserStartedCheckSupersedesADeferredResult)
{
    UpdateGate gate(true);
    gate.setTransferRunning(true);
    gate.backgroundResult(UpdateChecker::NewerVersion, announcing("2.0"));
    // A user-started check that starts and ends while the result waits leaves nothing to show once
    // everything is idle.
    gate.setManualCheckRunning(true);
    gate.setManualCheckRunning(false);
    gate.setTransferRunning(false);
    EXPECT_EQ(gate.takeDeferredIfIdle(), nullptr);
}

} // namespace
