#include "WorkerLane.h"

#include <QMetaObject>
#include <QObject>

#include <mutex>

// What one piece of work shares with its owner's thread.
//
// Calls are queued to the owner itself, so Qt discards those still queued
// when the owner is destroyed. Queueing needs the owner's QObject part alive,
// so it happens under `mutex` while `owner` is set, and the owner's
// destroyed() (emitted on its thread before that part goes) clears `owner`
// under the same mutex: a worker either queues before it, or sees null.
struct WorkerLane::OwnerLink::Link {
    Link(QObject *o, Guard g) : owner(o), wanted(std::move(g)) {}
    ~Link() { QObject::disconnect(watch); }

    bool wantedLocked() const { return owner && (!wanted || wanted()); }

    std::mutex mutex;
    QObject *owner;
    const Guard wanted;
    QMetaObject::Connection watch;
};

bool WorkerLane::OwnerLink::post(std::function<void()> call) const
{
    std::lock_guard lock(link_->mutex);
    if (!link_->wantedLocked())
        return false;
    QMetaObject::invokeMethod(
        link_->owner,
        [link = link_, call = std::move(call)]() mutable {
            // On the owner's thread, with the owner alive (a call queued to a
            // destroyed object is discarded): only the guard is left to ask.
            if (link->wanted && !link->wanted())
                return;
            call();
        },
        Qt::QueuedConnection);
    return true;
}

bool WorkerLane::OwnerLink::wanted() const
{
    std::lock_guard lock(link_->mutex);
    return link_->wantedLocked();
}

WorkerLane::WorkerLane(int width)
{
    queue_.setMaxConcurrentOperationCount(width > 1 ? width : 1);
}

WorkerLane::~WorkerLane()
{
    queue_.cancelAllOperations();
    queue_.waitUntilAllOperationsAreFinished();
}

void WorkerLane::runLinked(QObject *owner, std::function<void(const OwnerLink &)> work, Guard wanted)
{
    if (!owner || !work)
        return;
    auto link = std::make_shared<OwnerLink::Link>(owner, std::move(wanted));
    // Direct: runs on the destroying thread, before the owner's QObject part
    // goes. Weak: the connection must not keep the link (and so itself) alive.
    link->watch = QObject::connect(owner, &QObject::destroyed, [weak = std::weak_ptr<OwnerLink::Link>(link)] {
        if (const auto l = weak.lock()) {
            std::lock_guard lock(l->mutex);
            l->owner = nullptr;
        }
    });
    queue_.addOperation([link = OwnerLink(std::move(link)), work = std::move(work)] {
        if (link.wanted())
            work(link);
    });
}

void WorkerLane::run(std::function<void()> work)
{
    if (work)
        queue_.addOperation(std::move(work));
}

void WorkerLane::cancelPending()
{
    queue_.cancelAllOperations();
}

void WorkerLane::waitForIdle()
{
    queue_.waitUntilAllOperationsAreFinished();
}
