/*
 * Checks WorkerLane, which runs work on worker threads and delivers each result to a callback on
 * the thread of the owning QObject. Owner sets a shared flag in its destructor, so callbacks can
 * count any call that arrives after the owner was deleted. waitForIdle only covers the work.
 * Callbacks arrive later on the owner's thread, so the tests run events or poll before they read
 * counters. Further tests check that guards, linked posting and the lane's destructor each drop
 * unstarted work, or its callback, once it is no longer wanted.
 */
#include "WorkerLane.h"
#include "RuntimeTestSupport.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// An owner that says when it is gone, so a call arriving later is seen.
class Owner : public QObject {
public:
    // The flag is shared so it outlives the Owner and can still be read in callbacks after delete.
    explicit Owner(std::shared_ptr<std::atomic<bool>> gone) : gone_(std::move(gone)) {}
    ~Owner() override { gone_->store(true); }

private:
    std::shared_ptr<std::atomic<bool>> gone_;
};

TEST(WorkerLane, ResultsReachTheOwnersOwnThreadInTheOrderAsked)
{
    // The owner lives on a thread of its own, neither the caller's nor a worker.
    QThread ownerThread;
    ownerThread.start();
    // owner lives on the heap and is moved to ownerThread, so every callback must arrive there.
    auto *owner = new QObject;
    owner->moveToThread(&ownerThread);

    WorkerLane lane; // serial
    std::mutex m;
    std::vector<int> order;
    std::atomic<int> onWrongThread{0}, workOnCaller{0}, ended{0};
    const auto caller = QThread::currentThread();
    constexpr int kPieces = 20;
    for (int i = 0; i < kPieces; ++i) {
        lane.run(
            owner,
            [i, caller, &workOnCaller] {
                if (QThread::currentThread() == caller)
                    ++workOnCaller;
                // The sleeps vary between pieces, for example (20-1)%4 = 3 ms for i 1 and 2 ms for
                // i 2; the delivered order must still follow i.
                std::this_thread::sleep_for(std::chrono::milliseconds((kPieces - i) % 4)); // later ones quicker
                return i;
            },
            [&, owner](int value) {
                // The owner's thread affinity and the thread started here must both match the
                // thread the callback runs on.
                if (QThread::currentThread() != owner->thread() || QThread::currentThread() != &ownerThread)
                    ++onWrongThread;
                std::lock_guard lock(m);
                order.push_back(value);
            });
    }
    // A job without a result: "tell me on my thread when it ended".
    lane.run(owner, [] {}, [&] {
        if (QThread::currentThread() != &ownerThread)
            ++onWrongThread;
        ++ended;
    });
    // Only the work is waited for; the last callback runs later on ownerThread, so ended is polled
    // for up to 500 × 5 ms = 2.5 s.
    lane.waitForIdle();
    for (int i = 0; i < 500 && ended.load() == 0; ++i)
        std::this_thread::sleep_for(5ms);

    EXPECT_EQ(ended.load(), 1);
    EXPECT_EQ(onWrongThread.load(), 0);
    EXPECT_EQ(workOnCaller.load(), 0);
    std::vector<int> expected;
    for (int i = 0; i < kPieces; ++i)
        expected.push_back(i);
    // order was filled on ownerThread, so it is read under the same mutex.
    std::lock_guard lock(m);
    EXPECT_EQ(order, expected);
    // The owner is deleted through its own thread's event loop, and then that thread is stopped
    // and joined before it leaves scope.
    owner->deleteLater();
    ownerThread.quit();
    ownerThread.wait();
}

TEST(WorkerLane, AWiderLaneRunsAtMostItsWidthAtOnce)
{
    // A width of 0 is raised to 1, as expectedWidth shows; widths 1 and 3 are kept as given.
    for (int width : {0, 1, 3}) {
        WorkerLane lane(width);
        const int expectedWidth = width < 1 ? 1 : width;
        EXPECT_EQ(lane.width(), expectedWidth);
        std::atomic<int> running{0}, peak{0};
        for (int i = 0; i < 12; ++i) {
            lane.run([&] {
                const int now = ++running;
                int seen = peak.load();
                // peak keeps the largest running count that any job saw.
                while (now > seen && !peak.compare_exchange_weak(seen, now)) {
                }
                std::this_thread::sleep_for(4ms);
                --running;
            });
        }
        lane.waitForIdle();
        EXPECT_LE(peak.load(), expectedWidth) << "width " << width;
        // 12 jobs of 4 ms give a width of 3 ample room to overlap, so a peak of 1 would mean the
        // workers never ran side by side.
        if (expectedWidth > 1) {
            EXPECT_GT(peak.load(), 1) << "width " << width << ": never ran side by side";
        }
    }
}

TEST(WorkerLane, AnOwnerDestroyedWhileItsWorkRunsGetsNothingAndLaterWorkDoesNotRun)
{
    auto gone = std::make_shared<std::atomic<bool>>(false);
    // The owner is created with new because the test deletes it itself while its first job is
    // held.
    auto *owner = new Owner(gone);
    WorkerLane lane;
    QSemaphore started, release;
    std::atomic<bool> finished{false}, laterRan{false};
    std::atomic<int> calls{0}, late{0};
    const auto then = [&, gone] {
        ++calls;
        if (gone->load())
            ++late;
    };
    lane.run(
        owner,
        [&] {
            started.release();
            // The job blocks until release, so the owner is deleted while this work is running.
            EXPECT_TRUE(release.tryAcquire(1, 5000));
            finished = true;
            return 7;
        },
        [then](int) { then(); });
    // On the serial lane this second job waits behind the first, so it has not started when the
    // owner goes.
    lane.run(owner, [&] { laterRan = true; }, then);
    ASSERT_TRUE(started.tryAcquire(1, 5000));

    // Deleting before release means the first result finds no owner: calls must stay 0, and the
    // second job must never run.
    delete owner;
    release.release();
    lane.waitForIdle();
    // Events are run so that any callback queued by mistake would get the chance to arrive and be
    // counted.
    processEventsFor(50);

    EXPECT_TRUE(finished.load()) << "the running work is let finish";
    EXPECT_FALSE(laterRan.load()) << "work of an owner already gone still ran";
    EXPECT_EQ(calls.load(), 0);
    EXPECT_EQ(late.load(), 0);
}

TEST(WorkerLane, OwnersDestroyedWhileTheirWorkKeepsPostingAreNeverCalledAfterwards)
{
    // The owner goes on its own thread while the worker posts to it: the
    // queueing and the destruction race each round.
    WorkerLane lane(4);
    std::atomic<int> late{0}, delivered{0}, unstopped{0};
    for (int round = 0; round < 40; ++round) {
        auto gone = std::make_shared<std::atomic<bool>>(false);
        auto *owner = new Owner(gone);
        // The linked work keeps posting while wanted() holds, and it must see wanted() turn false
        // once its owner is deleted.
        lane.runLinked(owner, [&, gone](const WorkerLane::OwnerLink &link) {
            const auto deadline = std::chrono::steady_clock::now() + 3s;
            while (link.wanted()) {
                link.post([&, gone] {
                    if (gone->load())
                        ++late;
                    ++delivered;
                });
                // The 3 s deadline ends a loop whose wanted() never turns false; it is counted in
                // unstopped instead of hanging the test.
                if (std::chrono::steady_clock::now() > deadline) {
                    ++unstopped;
                    return;
                }
            }
            EXPECT_TRUE(gone->load()) << "wanted() said no while the owner lived";
            // Once wanted() is false, post must return false and queue nothing.
            EXPECT_FALSE(link.post([] {})) << "a call was queued to a destroyed owner";
        });
        // round % 3 varies how long events run before the delete, which shifts where the
        // destruction lands among the posts.
        processEventsFor(round % 3);
        delete owner;
    }
    lane.waitForIdle();
    processEventsFor(20);
    EXPECT_EQ(late.load(), 0);
    EXPECT_EQ(unstopped.load(), 0) << "wanted() still said yes after the owner was destroyed";
    // A count above zero shows that posts did reach owners that were still alive.
    EXPECT_GT(delivered.load(), 0);
}

TEST(WorkerLane, AGuardThatSaysNoDropsTheWorkOrItsCall)
{
    // When the guard turns to no: before the work starts, while it runs, or
    // after its call was queued but before it ran on the owner's thread.
    enum class Turn { BeforeStart, WhileRunning, AfterQueued };
    for (Turn turn : {Turn::BeforeStart, Turn::WhileRunning, Turn::AfterQueued}) {
        QObject owner;
        WorkerLane lane;
        // wanted starts false only for BeforeStart, so only that case must skip the work itself.
        std::atomic<bool> wanted{turn != Turn::BeforeStart}, ran{false};
        int calls = 0;
        lane.run(
            &owner,
            [&] {
                ran = true;
                if (turn == Turn::WhileRunning)
                    wanted = false;
            },
            [&] { ++calls; }, [&] { return wanted.load(); });
        lane.waitForIdle(); // the call is queued (or dropped) by now
        // Turning it off only now means the guard must be asked again just before the queued call
        // runs on this thread.
        if (turn == Turn::AfterQueued)
            wanted = false;
        processEventsFor(30);
        EXPECT_EQ(ran.load(), turn != Turn::BeforeStart) << int(turn);
        // In all three cases the callback is dropped, whether or not the work ran.
        EXPECT_EQ(calls, 0) << int(turn);
    }
    // And a guard that says yes lets the call through.
    QObject owner;
    WorkerLane lane;
    int calls = 0;
    lane.run(&owner, [] { return 1; }, [&](int) { ++calls; }, [] { return true; });
    ASSERT_TRUE(processEventsUntil([&] { return calls == 1; }));
}

TEST(WorkerLane, DestroyingTheLaneDropsWorkNotStartedAndWaitsForTheRunningOne)
{
    QObject owner;
    std::atomic<bool> runningDone{false};
    std::atomic<int> laterRan{0};
    int calls = 0;
    {
        WorkerLane lane;
        QSemaphore started;
        lane.run(&owner, [&] {
            started.release();
            // 30 ms keeps this job running while the other five are queued and the lane is
            // destroyed.
            std::this_thread::sleep_for(30ms);
            runningDone = true;
        }, [&] { ++calls; });
        for (int i = 0; i < 5; ++i)
            lane.run(&owner, [&] { ++laterRan; }, [&] { ++calls; });
        ASSERT_TRUE(started.tryAcquire(1, 5000));
        // 6 is the running job plus the five waiting ones.
        EXPECT_EQ(lane.pendingCount(), 6);
    }
    EXPECT_TRUE(runningDone.load()) << "the destructor did not wait for the running work";
    EXPECT_EQ(laterRan.load(), 0);
    // The running work's call was queued before the lane went: it still
    // arrives, the owner being alive.
    ASSERT_TRUE(processEventsUntil([&] { return calls == 1; }));
    // Running events a while longer shows that no second call turns up.
    processEventsFor(20);
    EXPECT_EQ(calls, 1);
}

} // namespace
