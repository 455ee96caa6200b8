#pragma once

#include "DeviceBoundWindow.h"
#include "FeedbackOperation.h"
#include "FeedbackWindow.h"
#include "OperationEvents.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <thread>

// An operation whose work runs on a worker thread and announces what the
// test tells it to, from a worker thread, as the transfer driver does.
struct FakeOperation {
    OperationEvents events;
    std::atomic<int> starts{0};
    std::atomic<bool> isCancelled{false};
    std::atomic<bool> deviceLeft{false};
    std::atomic<bool> synced{true};
    std::atomic<int> syncEnds{0};

    FeedbackOperation hooks()
    {
        FeedbackOperation op;
        op.start = [this] { ++starts; };
        op.setCancelled = [this](bool on) { isCancelled = on; };
        op.setDeviceLeft = [this](bool on) { deviceLeft = on; };
        op.isSynced = [this] { return synced.load(); };
        op.endSync = [this] { ++syncEnds; };
        op.events = &events;
        return op;
    }

    // Each announces from a worker thread and returns once it was emitted.
    void status(const QString &text) { fromWorker([&] { emit events.statusChanged(text); }); }
    void item(int index, int total, const QString &name = {})
    {
        fromWorker([&] { emit events.itemStarted(index, total, name); });
    }
    void progress(double percent) { fromWorker([&] { emit events.progressChanged(percent); }); }
    void fail(const QString &reason) { fromWorker([&] { emit events.failed(reason); }); }
    void finish(const QString &text = {}) { fromWorker([&] { emit events.finished(text); }); }

private:
    static void fromWorker(const std::function<void()> &announce) { std::thread(announce).join(); }
};

// The shown device leaves, as the main window tells it.
inline void deviceLeaves()
{
    DeviceBoundWindow::tellAllDeviceLeft();
}

inline bool waitUntil(const std::function<bool()> &done, int ms = 3000)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Opens a window the way a view runs it (once) and waits for its end code.
struct WindowRun {
    explicit WindowRun(FeedbackWindow &w) : window(w), spy(&w, &QDialog::finished)
    {
        FeedbackWindow::setClosePause(30);
        w.open();
    }
    // The end code, or -1 when the window did not end in time.
    int waitForEnd(int ms = 3000)
    {
        if (spy.isEmpty() && !spy.wait(ms))
            return -1;
        return spy.takeFirst().at(0).toInt();
    }
    bool stillOpen(int ms = 100)
    {
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return spy.isEmpty() && window.isVisible();
    }
    FeedbackWindow &window;
    QSignalSpy spy;
};
