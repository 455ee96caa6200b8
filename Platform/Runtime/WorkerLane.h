#pragma once

#include "OperationQueue.h"

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

class QObject;

// Runs work on worker threads and hands what it made back to the thread of
// the QObject that asked for it, its owner.
//
// A lane of width 1 runs its work one piece after another, first in first
// out; a wider lane runs up to `width` pieces at once, started in the order
// they were added. A lane may serve many owners: each piece of work names
// its own.
//
// The owner is watched, never kept alive. Once it is destroyed nothing more
// reaches it: a piece of work whose owner is gone before it starts does not
// run; one already running finishes (it must not touch the owner itself:
// capture by value what it needs, or let the owner wait for it), and what it
// hands back is dropped. An optional guard says whether the work is still
// wanted (the device has not left, the window is still open): it is asked
// on the worker before the work starts and before each call is queued, and
// again on the owner's thread right before each call runs; a "no" drops the
// work or the call. The guard therefore runs on both threads: it may read
// only what outlives the owner (an atomic in shared state) or what the
// owner keeps alive until its work has ended (a member of an owner whose
// destructor waits for the lane).
//
// Destroying the lane drops the work not started yet and waits for the work
// running. An owner that holds a lane and whose work touches its members
// must drop and wait before those members go: cancelPending() then
// waitForIdle() in its destructor (waiting for the step in flight); code
// that must never wait (a device that has gone) calls cancelPending() only,
// and the guard drops what the running step hands back.
//
// Typical uses:
//   - a serial lane per device: lane.run(this, [..] { return readLists(); },
//     [this](Lists lists) { show(lists); }, [this] { return !left_; });
//   - "run this job on the device's lane, tell me on my thread when it
//     ended": deviceLane.run(operation, job, [operation] { operation->ended(); })
//     (a job returning void gives a then() without arguments);
//   - work that reports on the way (progress, a first rough picture): runLinked(),
//     whose work posts any number of calls through the OwnerLink it is given.
class WorkerLane {
public:
    // Whether the work and its calls are still wanted.
    using Guard = std::function<bool()>;

    // The work's way back to its owner's thread (copyable; used on the worker).
    class OwnerLink {
    public:
        // Queues `call` on the owner's thread. It runs there unless the owner
        // has been destroyed or the guard says no by then. Answers false when
        // the call was dropped at once (the owner is gone, or the guard said
        // no). Calls posted by one piece of work run in the order posted.
        bool post(std::function<void()> call) const;
        // Whether the owner still lives and the guard says yes: long work
        // asks between its steps to stop early.
        bool wanted() const;

    private:
        friend class WorkerLane;
        struct Link;
        explicit OwnerLink(std::shared_ptr<Link> link) : link_(std::move(link)) {}
        std::shared_ptr<Link> link_;
    };

    // `width`: how many pieces of work run at once (values below 1 mean 1).
    explicit WorkerLane(int width = 1);
    ~WorkerLane();
    WorkerLane(const WorkerLane &) = delete;
    WorkerLane &operator=(const WorkerLane &) = delete;

    int width() const { return queue_.maxConcurrentOperationCount(); }

    // Runs `work()` on the lane, then `then(result)` on the owner's thread
    // (`then()` when work returns void). Called where the owner is alive
    // (usually on its thread). Work and then must be copyable; the result
    // only movable.
    template <class Work, class Then>
    void run(QObject *owner, Work work, Then then, Guard wanted = {})
    {
        runLinked(
            owner,
            [work = std::move(work), then = std::move(then)](const OwnerLink &link) mutable {
                using Result = std::invoke_result_t<Work &>;
                if constexpr (std::is_void_v<Result>) {
                    work();
                    link.post([then]() mutable { then(); });
                } else {
                    auto result = std::make_shared<Result>(work());
                    link.post([then, result]() mutable { then(std::move(*result)); });
                }
            },
            std::move(wanted));
    }

    // Runs `work(link)` on the lane; the work hands things back by posting
    // calls through `link`, as often as it likes. A null owner counts as
    // gone: nothing runs.
    void runLinked(QObject *owner, std::function<void(const OwnerLink &)> work, Guard wanted = {});

    // Runs `work` on the lane with nobody to tell (preparing a connection
    // the later work uses).
    void run(std::function<void()> work);

    // Drops the work not started yet (nothing of it runs, no call is made);
    // running work goes on. Never waits.
    void cancelPending();
    // Blocks until every piece of work added so far has run or been dropped.
    // Never from work on this lane.
    void waitForIdle();
    // Pieces of work added and not yet finished or dropped (running ones too).
    int pendingCount() const { return queue_.operationCount(); }

private:
    OperationQueue queue_;
};
