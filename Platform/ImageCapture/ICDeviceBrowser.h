#pragma once

#include "DeviceBackend.h"
#include "ICDevice.h"
#include "ICDeviceBrowserDelegate.h"

#include <QList>

#include <memory>
#include <mutex>

class QThread;

// Watches the attached devices and reports each as an image-capture device
// (a camera where the device's backend offers one), and each departure. The
// browser runs its own thread with an event loop; every report, of the
// browser and of its devices, comes on that thread.
//
// The delegate is held weakly; stop() (also run by the destructor) ends the
// thread after the reports already under way, and no report comes after it
// returns. stop() and the destructor must not be called from a report.
class ICDeviceBrowser {
public:
    // Cameras at every location (local, shared, remote, ...).
    static constexpr unsigned kCameraMask = 0xFF01;

    ICDeviceBrowser();
    ~ICDeviceBrowser();
    ICDeviceBrowser(const ICDeviceBrowser &) = delete;
    ICDeviceBrowser &operator=(const ICDeviceBrowser &) = delete;

    void setDelegate(std::weak_ptr<ICDeviceBrowserDelegate> delegate);
    unsigned browsedDeviceTypeMask() const { return mask_; }
    void setBrowsedDeviceTypeMask(unsigned mask) { mask_ = mask; }

    // Starts browsing; every device already attached is reported first.
    // False when no device backend is installed.
    bool start();
    void stop();

    // The devices reported so far and not gone.
    QList<std::shared_ptr<ICDevice>> devices() const;

private:
    struct Channel;
    void attached(const std::shared_ptr<BackendDevice> &device);
    void detached(const std::shared_ptr<BackendDevice> &device);

    unsigned mask_ = 0;
    std::shared_ptr<Channel> channel_;
    QThread *thread_ = nullptr;
    DeviceBackend::Subscription subscription_ = 0;
    DeviceBackend *backend_ = nullptr;
    mutable std::mutex mutex_;
    std::weak_ptr<ICDeviceBrowserDelegate> delegate_;
    QList<QPair<const BackendDevice *, std::shared_ptr<ICDevice>>> devices_;
    // Devices that left: kept until the browser stops, since reports about
    // them may still be queued.
    QList<std::shared_ptr<ICDevice>> gone_;
};
