/*
 * Checks a queue that runs added closures on other threads, with a settable limit on how many run
 * at once. Each test adds operations and then calls waitUntilAllOperationsAreFinished, or lets the
 * queue leave scope, before it reads shared counters. Separate tests check the limit, the order on
 * a serial queue, cancelling and the destructor's wait.
 */
#include "OperationQueue.h"

#include <QSemaphore>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

TEST(OperationQueue, RunsEveryOperationWithoutExceedingTheMaximum)
{
    // Each limit gets a fresh queue, so no count carries over from one round to the next.
    for (int max : {1, 2, 3}) {
        OperationQueue queue;
        queue.setMaxConcurrentOperationCount(max);
        ASSERT_EQ(queue.maxConcurrentOperationCount(), max);
        std::atomic<int> running{0}, peak{0}, done{0}, onCallingThread{0};
        const auto caller = std::this_thread::get_id();
        constexpr int kOperations = 24;
        for (int i = 0; i < kOperations; ++i) {
            queue.addOperation([&] {
                const int now = ++running;
                // peak is raised to now only if now is larger; on failure compare_exchange_weak
                // reloads seen, so a higher value from another thread ends the loop.
                int seen = peak.load();
                while (now > seen && !peak.compare_exchange_weak(seen, now)) {
                }
                if (std::this_thread::get_id() == caller)
                    ++onCallingThread;
                std::this_thread::sleep_for(3ms); // let operations overlap
                --running;
                ++done;
            });
        }
        queue.waitUntilAllOperationsAreFinished();
        EXPECT_EQ(done.load(), kOperations) << "max " << max;
        EXPECT_LE(peak.load(), max) << "max " << max;
        // Zero shows that addOperation never ran a closure inline on the test's own thread.
        EXPECT_EQ(onCallingThread.load(), 0) << "max " << max;
        // With 24 operations of 3 ms each and a limit of 2 or 3, a peak of 1 would keep the limit
        // but show that nothing ever ran side by side.
        if (max > 1) {
            EXPECT_GT(peak.load(), 1) << "max " << max << ": operations never overlapped";
        }
        EXPECT_EQ(queue.operationCount(), 0);
    }
}

TEST(OperationQueue, SerialQueueRunsOperationsInTheOrderAdded)
{
    OperationQueue queue;
    queue.setMaxConcurrentOperationCount(1);
    std::mutex m;
    std::vector<int> order;
    for (int i = 0; i < 50; ++i) {
        // i is captured by value, so each closure pushes its own index, and the mutex guards the
        // shared vector.
        queue.addOperation([&, i] {
            std::lock_guard lock(m);
            order.push_back(i);
        });
    }
    queue.waitUntilAllOperationsAreFinished();
    std::vector<int> expected(50);
    for (int i = 0; i < 50; ++i)
        expected[std::size_t(i)] = i;
    EXPECT_EQ(order, expected);
}

TEST(OperationQueue, CancelDropsOnlyOperationsNotYetStarted)
{
    OperationQueue queue;
    queue.setMaxConcurrentOperationCount(1);
    QSemaphore started, release;
    std::atomic<int> ran{0};
    // This first operation holds the only slot until release is given, so the ten added next stay
    // queued and unstarted.
    queue.addOperation([&] {
        started.release();
        ASSERT_TRUE(release.tryAcquire(1, 5000));
        ++ran;
    });
    // Waiting here makes sure the first operation has started before the cancel, so the cancel
    // must leave it alone.
    ASSERT_TRUE(started.tryAcquire(1, 5000));
    for (int i = 0; i < 10; ++i)
        queue.addOperation([&] { ++ran; });
    // 11 is the running operation plus the ten waiting: operationCount includes the one in
    // progress.
    EXPECT_EQ(queue.operationCount(), 11);

    queue.cancelAllOperations();
    EXPECT_EQ(queue.operationCount(), 1); // the running one
    release.release();
    queue.waitUntilAllOperationsAreFinished();
    // Only the first closure ran; the ten that were cancelled never did.
    EXPECT_EQ(ran.load(), 1);
    EXPECT_EQ(queue.operationCount(), 0);

    // The queue stays usable after a cancel.
    queue.addOperation([&] { ++ran; });
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(ran.load(), 2);
}

TEST(OperationQueue, DestroyingTheQueueWaitsForItsOperations)
{
    std::atomic<int> done{0};
    {
        // No wait call here: leaving the block runs the destructor, and done reaches 6 only if it
        // waits for both the running and the queued operations.
        OperationQueue queue;
        queue.setMaxConcurrentOperationCount(2);
        for (int i = 0; i < 6; ++i) {
            queue.addOperation([&] {
                std::this_thread::sleep_for(2ms);
                ++done;
            });
        }
    }
    EXPECT_EQ(done.load(), 6);
}

} // namespace
