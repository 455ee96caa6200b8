#pragma once

#include <memory>

class ICDevice;
class ICDeviceBrowser;

// What the browser reports, on its own thread.
class ICDeviceBrowserDelegate {
public:
    virtual ~ICDeviceBrowserDelegate() = default;
    virtual void didAddDevice(ICDeviceBrowser &browser, const std::shared_ptr<ICDevice> &device, bool moreComing) = 0;
    virtual void didRemoveDevice(ICDeviceBrowser &browser, const std::shared_ptr<ICDevice> &device, bool moreGoing) = 0;
};
