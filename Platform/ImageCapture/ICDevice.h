#pragma once

#include "ICCameraDeviceDelegate.h"
#include "ICCameraItem.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

// A device as the image-capture browser sees it. Devices whose backend
// offers a camera have the camera bit in type(); the others answer why not
// (unavailableReason()) and do nothing when asked for a session.
//
// Requests return at once; the outcome is reported to the delegate on the
// browser's thread. The delegate is held weakly: a delegate that is gone
// hears nothing, and a report never reaches a freed object.
class ICDevice {
public:
    static constexpr unsigned kTypeCamera = 0x1;

    virtual ~ICDevice() = default;

    virtual QString name() const = 0;
    // The identifier the device is known by (the one the device record
    // keeps as serialNumberForHashing).
    virtual QString serialNumberString() const = 0;
    virtual unsigned type() const = 0;
    bool isCamera() const { return (type() & kTypeCamera) != 0; }
    // Whether the browser reports the device at all.
    virtual bool isBrowsable() const { return true; }
    // Why the device is no camera here; empty for a camera.
    virtual QString unavailableReason() const = 0;

    virtual bool hasOpenSession() const = 0;
    virtual void requestOpenSession() = 0;
    virtual void requestCloseSession() = 0;
    // The camera's media files (empty without an open session).
    virtual QList<ICCameraItem> mediaFiles() const = 0;
    // Deletes the files; each removal or failure is reported.
    virtual void requestDeleteFiles(const QList<ICCameraItem> &items) = 0;

    void setDelegate(std::weak_ptr<ICCameraDeviceDelegate> delegate)
    {
        std::lock_guard lock(delegateMutex_);
        delegate_ = std::move(delegate);
    }
    std::shared_ptr<ICCameraDeviceDelegate> delegate() const
    {
        std::lock_guard lock(delegateMutex_);
        return delegate_.lock();
    }

    // Set by the browser: runs a report on the browser's thread.
    void setReporter(std::function<void(std::function<void()>)> reporter) { reporter_ = std::move(reporter); }

protected:
    // Runs `fn` with the delegate on the browser's thread, when there still is one.
    void report(std::function<void(ICCameraDeviceDelegate &)> fn)
    {
        auto run = [this, fn = std::move(fn)] {
            if (auto d = delegate())
                fn(*d);
        };
        if (reporter_)
            reporter_(run);
        else
            run();
    }

private:
    mutable std::mutex delegateMutex_;
    std::weak_ptr<ICCameraDeviceDelegate> delegate_;
    std::function<void(std::function<void()>)> reporter_;
};
