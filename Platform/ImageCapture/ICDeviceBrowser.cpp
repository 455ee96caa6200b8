/*
 * Runs the browser's thread and turns backend attach and detach events into ICDevice objects and
 * delegate reports. A Channel holding a context object on that thread is shared with every
 * device's reporter; work is queued there only while the context is set, which is how stop() cuts
 * off later reports. start() subscribes on the thread so backend events arrive there; stop()
 * unsubscribes there, clears the context, then joins the thread and drops every device.
 */
#include "ICDeviceBrowser.h"

#include "ImageCapture.h"
#include "MobileDevice.h"

#include <QObject>
#include <QThread>

#include <chrono>
#include <condition_variable>

// The browser's thread as far as reports go: while `context` is set, work
// can be queued to it; stop() clears it before the thread ends.
struct ICDeviceBrowser::Channel {
    std::mutex mutex;
    QObject *context = nullptr;

    void run(std::function<void()> fn)
    {
        // Queued under the mutex, so stop() clearing the context cannot overlap a post in
        // progress; once it is cleared, work is dropped silently.
        std::lock_guard lock(mutex);
        if (context)
            QMetaObject::invokeMethod(context, std::move(fn), Qt::QueuedConnection);
    }
};

ICDeviceBrowser::ICDeviceBrowser() : channel_(std::make_shared<Channel>()) {}

ICDeviceBrowser::~ICDeviceBrowser() { stop(); }

void ICDeviceBrowser::setDelegate(std::weak_ptr<ICDeviceBrowserDelegate> delegate)
{
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
}

QList<std::shared_ptr<ICDevice>> ICDeviceBrowser::devices() const
{
    std::lock_guard lock(mutex_);
    QList<std::shared_ptr<ICDevice>> out;
    for (const auto &p : devices_)
        out.append(p.second);
    return out;
}

bool ICDeviceBrowser::start()
{
    // A second start while running does nothing and reports success.
    if (thread_)
        return true;
    backend_ = MobileDevice::backend();
    if (!backend_)
        return false;
    thread_ = new QThread;
    thread_->setObjectName(QStringLiteral("ImageCapture"));
    auto *context = new QObject;
    context->moveToThread(thread_);
    // The context is deleted on the thread once its loop has finished.
    QObject::connect(thread_, &QThread::finished, context, &QObject::deleteLater);
    {
        std::lock_guard lock(channel_->mutex);
        channel_->context = context;
    }
    thread_->start();
    // Subscribed on the browser's thread, so the device events arrive there.
    channel_->run([this] {
        subscription_ = backend_->subscribe([this](const std::shared_ptr<BackendDevice> &device,
                                                   DeviceBackend::Message message) {
            if (message == DeviceBackend::Attached)
                attached(device);
            else
                detached(device);
        });
    });
    return true;
}

void ICDeviceBrowser::stop()
{
    if (!thread_)
        return;
    // Unsubscribed on the browser's thread, after the events already there.
    std::mutex doneMutex;
    std::condition_variable doneCv;
    bool done = false;
    channel_->run([&] {
        if (subscription_)
            backend_->unsubscribe(subscription_);
        subscription_ = 0;
        std::lock_guard lock(doneMutex);
        done = true;
        doneCv.notify_all();
    });
    {
        std::unique_lock lock(doneMutex);
        // Waits at most 10 seconds for the unsubscribe to run behind the events already queued.
        doneCv.wait_for(lock, std::chrono::seconds(10), [&] { return done; });
    }
    {
        std::lock_guard lock(channel_->mutex);
        channel_->context = nullptr; // nothing more is queued to the thread
    }
    thread_->quit();
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
    std::lock_guard lock(mutex_);
    // Reporters are cleared so devices still held elsewhere stop queuing through this browser's
    // channel.
    for (const auto &p : devices_)
        p.second->setReporter(nullptr);
    for (const auto &d : gone_)
        d->setReporter(nullptr);
    devices_.clear();
    gone_.clear();
}

void ICDeviceBrowser::attached(const std::shared_ptr<BackendDevice> &backendDevice)
{
    std::shared_ptr<ICDevice> device = ImageCapture::deviceFor(backendDevice);
    if (!device || !device->isBrowsable())
        return;
    // A device is reported when it is of a browsed kind: cameras when the
    // mask asks for them, others always (they answer why they are no camera).
    if (device->isCamera() && (mask_ & ICDevice::kTypeCamera) == 0)
        return;
    // The reporter holds the channel weakly, so a device outliving the browser keeps no channel
    // alive and its reports are dropped.
    std::weak_ptr<Channel> channel = channel_;
    device->setReporter([channel](std::function<void()> fn) {
        if (auto c = channel.lock())
            c->run(std::move(fn));
    });
    std::shared_ptr<ICDeviceBrowserDelegate> delegate;
    {
        std::lock_guard lock(mutex_);
        // Keyed by the backend device's address, which detached() matches again.
        devices_.append({backendDevice.get(), device});
        delegate = delegate_.lock();
    }
    if (delegate)
        delegate->didAddDevice(*this, device, false);
}

void ICDeviceBrowser::detached(const std::shared_ptr<BackendDevice> &backendDevice)
{
    std::shared_ptr<ICDevice> device;
    std::shared_ptr<ICDeviceBrowserDelegate> delegate;
    {
        std::lock_guard lock(mutex_);
        for (qsizetype i = 0; i < devices_.size(); ++i)
            if (devices_[i].first == backendDevice.get()) {
                device = devices_[i].second;
                devices_.removeAt(i);
                gone_.append(device);
                break;
            }
        delegate = delegate_.lock();
    }
    // A detach for a device never reported (unbrowsable or filtered out) ends here with no report.
    if (!device)
        return;
    if (delegate)
        delegate->didRemoveDevice(*this, device, false);
    // The device's own delegate also hears of the removal, after the browser's delegate.
    if (auto d = device->delegate())
        d->didRemoveDevice(*device);
}
