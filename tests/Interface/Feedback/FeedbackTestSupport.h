#pragma once

#include "FeedbackOperation.h"
#include "FeedbackWindow.h"
#include "NotificationCenter.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <thread>

// An operation whose work runs on a worker thread and posts what the test
// tells it to post, as the transfer driver does.
struct FakeOperation {
    std::atomic<int> starts{0};
    std::atomic<bool> threadBreak{false};
    std::atomic<bool> isProgress{false};
    std::atomic<bool> synced{true};
    std::atomic<int> syncEnds{0};

    FeedbackOperation hooks()
    {
        FeedbackOperation op;
        op.start = [this] { ++starts; };
        op.setThreadBreak = [this](bool on) { threadBreak = on; };
        op.setIsProgress = [this](bool on) { isProgress = on; };
        op.isSynced = [this] { return synced.load(); };
        op.endSync = [this] { ++syncEnds; };
        return op;
    }
};

// Posts from a worker thread and waits for the post to return.
inline void postFromWorker(const QString &name, const QVariant &value = {}, const QVariantMap &info = {})
{
    std::thread([&] {
        if (value.isValid())
            NotificationCenter::defaultCenter().postValue(name, value, info);
        else
            NotificationCenter::defaultCenter().post(name, nullptr, info);
    }).join();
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

// Counts the posts of one name.
struct PostCounter {
    explicit PostCounter(const QString &name)
    {
        NotificationCenter::defaultCenter().addObserver(this, name, nullptr, [this](const Notification &n) {
            ++count;
            last = n.userInfo;
        });
    }
    ~PostCounter() { NotificationCenter::defaultCenter().removeObserver(this); }
    std::atomic<int> count{0};
    QVariantMap last;
};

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
