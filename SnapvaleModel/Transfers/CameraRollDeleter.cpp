/*
 * Deletes chosen Camera Roll items from one device through an ICDeviceBrowser, on a shared
 * WorkerLane. startDeviceBrowser() hands run() to the lane while holding a shared pointer, so the
 * object lives until run() ends. run() starts the browser and blocks on changed_ until
 * finishLocked() is called. On the browser's thread, didAddDevice() takes the device whose serial
 * matches, deviceDidBecomeReady() asks for the deletions, and the removal and failure reports
 * count answers; run() then accounts for every chosen path and emits finished().
 */
#include "CameraRollDeleter.h"

#include "ICDeviceBrowser.h"
#include "LogManager.h"
#include "WorkerLane.h"

WorkerLane &CameraRollDeleter::lane()
{
    // Never destroyed: a deletion may still be ending while the process exits.
    static auto *deletions = new WorkerLane(3);
    return *deletions;
}

CameraRollDeleter::Ptr CameraRollDeleter::initWithArray(const QStringList &deleteArray,
                                                                        DeviceRecordPtr deviceRecord)
{
    // The object is owned by a shared pointer from the start, which shared_from_this() in
    // startDeviceBrowser() and weak_from_this() for the delegates need.
    return Ptr(new CameraRollDeleter(deleteArray, std::move(deviceRecord)));
}

CameraRollDeleter::CameraRollDeleter(QStringList deleteArray, DeviceRecordPtr deviceRecord)
    : deleteArray_(std::move(deleteArray)), _deviceRecord(std::move(deviceRecord))
{
    if (_deviceRecord && _deviceRecord->deviceInfo())
        serial_ = _deviceRecord->deviceInfo()->serialNumberForHashing();
}

CameraRollDeleter::~CameraRollDeleter() = default;

void CameraRollDeleter::log(const QString &line) const { LogManager::singleton().writeInfoLog(line); }

void CameraRollDeleter::startDeviceBrowser()
{
    emit events_.statusChanged(QStringLiteral("MSG_COM_Deleting"));
    Ptr self = shared_from_this();
    lane().run([self] { self->run(); });
}

bool CameraRollDeleter::isMine(const ICDevice &device) const
{
    return !serial_.isEmpty() && device.serialNumberString() == serial_;
}

void CameraRollDeleter::finishLocked(const QString &reason)
{
    // Only the first call sets the reason; later ones, such as a device leaving after the
    // deletions ended, change nothing.
    if (finished_)
        return;
    finished_ = true;
    reason_ = reason;
    changed_.notify_all();
}

void CameraRollDeleter::run()
{
    std::unique_ptr<ICDeviceBrowser> browser;
    // With nothing chosen no browser starts and no reason is set, so finished() carries an empty
    // value.
    if (deleteArray_.isEmpty()) {
        log(QStringLiteral("Camera Roll deletion: nothing chosen"));
    } else if (serial_.isEmpty()) {
        std::lock_guard lock(mutex_);
        finishLocked(QStringLiteral("the device has no identifier to find its camera by"));
    } else {
        browser = std::make_unique<ICDeviceBrowser>();
        browser->setDelegate(weak_from_this());
        browser->setBrowsedDeviceTypeMask(browser->browsedDeviceTypeMask() | ICDeviceBrowser::kCameraMask);
        {
            std::lock_guard lock(mutex_);
            touchLocked();
        }
        if (!browser->start()) {
            std::lock_guard lock(mutex_);
            finishLocked(QStringLiteral("no device service is running"));
        }
        // Wait for the end, as long as the device keeps answering.
        std::unique_lock lock(mutex_);
        while (!finished_) {
            // The deadline is recomputed from lastAnswer_ on every pass, so a report that moves
            // lastAnswer_ forward lengthens the wait; with answerMs 30000 a timeout reason reads
            // 30 s.
            const auto deadline = lastAnswer_ + std::chrono::milliseconds(limits_.answerMs);
            // A timeout ends the work only when the clock is still past the current deadline. The
            // reason names a silent device when mDevice_ is set, and otherwise a camera that was
            // never seen.
            if (changed_.wait_until(lock, deadline) == std::cv_status::timeout &&
                std::chrono::steady_clock::now() >= lastAnswer_ + std::chrono::milliseconds(limits_.answerMs))
                finishLocked(mDevice_ ? QStringLiteral("the device stopped answering for %1 s").arg(limits_.answerMs / 1000.0)
                                      : QStringLiteral("the device was not seen as a camera within %1 s")
                                            .arg(limits_.answerMs / 1000.0));
        }
    }

    // Tear down: no report reaches this object once the browser has stopped.
    std::shared_ptr<ICDevice> device;
    {
        std::lock_guard lock(mutex_);
        device = mDevice_;
    }
    if (browser) {
        // Delegates are cleared before the stop so that no report arrives during tear-down; the
        // session close is asked for while the device is still held.
        browser->setDelegate({});
        if (device) {
            device->setDelegate({});
            device->requestCloseSession();
        }
        browser->stop();
        browser.reset();
    }

    QString value;
    {
        std::lock_guard lock(mutex_);
        // Set here also for the nothing-chosen path, which never called finishLocked(), so late
        // reports see the work as ended.
        finished_ = true;
        // Chosen pictures that were neither deleted nor reported failed.
        for (const QString &path : std::as_const(deleteArray_)) {
            // A path counts as answered when it was deleted or when a failed_ entry starts with it
            // plus a colon and space. With reason_ "the device has left", an unanswered
            // "DCIM/IMG_1.JPG" gets "DCIM/IMG_1.JPG: the device has left".
            bool accounted = deleted_.contains(path);
            for (const QString &f : std::as_const(failed_))
                accounted = accounted || f.startsWith(path + QStringLiteral(": "));
            if (!accounted)
                failed_.append(path + QStringLiteral(": ") +
                               (reason_.isEmpty() ? QStringLiteral("not deleted") : reason_));
        }
        if (!reason_.isEmpty())
            LogManager::singleton().writeErrorLog(QStringLiteral("Camera Roll deletion ended: %1").arg(reason_));
        for (const QString &f : std::as_const(failed_))
            LogManager::singleton().writeWarnLog(QStringLiteral("Camera Roll deletion: %1").arg(f));
        // Success needs every chosen path deleted, no overall reason and a nonempty choice; any
        // other outcome emits an empty value.
        if (failed_.isEmpty() && reason_.isEmpty() && !deleteArray_.isEmpty())
            value = QStringLiteral("MSG_COM_Deleted");
        // completed_, unlike finished_, turns true only after the accounting, so isFinished()
        // never reports half-built lists.
        completed_ = true;
    }
    emit events_.finished(value);
}

bool CameraRollDeleter::isFinished() const
{
    std::lock_guard lock(mutex_);
    return completed_;
}

QStringList CameraRollDeleter::deletedItems() const
{
    std::lock_guard lock(mutex_);
    return deleted_;
}

QStringList CameraRollDeleter::failedItems() const
{
    std::lock_guard lock(mutex_);
    return failed_;
}

QString CameraRollDeleter::failureReason() const
{
    std::lock_guard lock(mutex_);
    return reason_;
}

// ---- Reports (on the browser's thread) ------------------------------------------

void CameraRollDeleter::didAddDevice(ICDeviceBrowser &, const std::shared_ptr<ICDevice> &device, bool)
{
    if (!isMine(*device))
        return;
    log(QStringLiteral("Add device, device serialNumberForHashing: %1").arg(device->serialNumberString()));
    {
        std::lock_guard lock(mutex_);
        touchLocked();
        // Once one matching device is taken, a second one with the same serial is ignored.
        if (finished_ || mDevice_)
            return;
        // A matching device that is no camera ends the work, with the device's own unavailable
        // reason when it gives one.
        if (!device->isCamera()) {
            // A device of a backend that offers no camera: nothing to wait for.
            finishLocked(device->unavailableReason().isEmpty() ? QStringLiteral("the device is no camera")
                                                               : device->unavailableReason());
            return;
        }
        mDevice_ = device;
    }
    device->setDelegate(weak_from_this());
    device->requestOpenSession();
}

void CameraRollDeleter::didRemoveDevice(ICDeviceBrowser &, const std::shared_ptr<ICDevice> &device, bool)
{
    if (!isMine(*device))
        return;
    log(QStringLiteral("Remove device, device serialNumberForHashing: %1").arg(device->serialNumberString()));
    std::lock_guard lock(mutex_);
    finishLocked(QStringLiteral("the device has left"));
}

void CameraRollDeleter::didRemoveDevice(ICDevice &device)
{
    if (!isMine(device))
        return;
    log(QStringLiteral("The camera left"));
    std::lock_guard lock(mutex_);
    finishLocked(QStringLiteral("the device has left"));
}

void CameraRollDeleter::didOpenSessionWithError(ICDevice &device, const QString &error)
{
    std::lock_guard lock(mutex_);
    if (mDevice_.get() != &device)
        return;
    log(QStringLiteral("Camera open session error is %1").arg(error.isEmpty() ? QStringLiteral("(null)") : error));
    touchLocked();
    // An empty error means the session opened; the work then waits for deviceDidBecomeReady().
    if (!error.isEmpty())
        finishLocked(QStringLiteral("the camera session did not open: %1").arg(error));
}

void CameraRollDeleter::didCloseSessionWithError(ICDevice &, const QString &error)
{
    log(QStringLiteral("Camera close session error is %1").arg(error.isEmpty() ? QStringLiteral("(null)") : error));
}

void CameraRollDeleter::deviceDidBecomeReady(ICDevice &camera)
{
    std::shared_ptr<ICDevice> device;
    QList<ICCameraItem> requests;
    {
        std::lock_guard lock(mutex_);
        if (mDevice_.get() != &camera || finished_)
            return;
        touchLocked();
        device = mDevice_;
        const QList<ICCameraItem> files = camera.mediaFiles();
        // Folder and name: the same name in two camera folders is two pictures.
        for (const QString &path : std::as_const(deleteArray_)) {
            bool found = false;
            for (const ICCameraItem &item : files)
                if (item.path() == path) {
                    // A path chosen twice yields one request, so requested_ counts distinct items
                    // and the answers can reach it.
                    if (!requests.contains(item))
                        requests.append(item);
                    found = true;
                    break;
                }
            if (!found)
                failed_.append(path + QStringLiteral(": not on the device"));
        }
        requested_ = int(requests.size());
        log(QStringLiteral("Request Delete Files, Remove files count: %1").arg(requested_));
        // With no match at all the work ends with no reason; each unmatched path already carries
        // "not on the device" in failed_, so finished() carries an empty value.
        if (requests.isEmpty()) {
            finishLocked(QString());
            return;
        }
    }
    device->requestDeleteFiles(requests);
}

void CameraRollDeleter::didRemoveItems(ICDevice &camera, const QList<ICCameraItem> &items)
{
    std::lock_guard lock(mutex_);
    if (mDevice_.get() != &camera)
        return;
    touchLocked();
    for (const ICCameraItem &item : items) {
        deleted_.append(item.path());
        ++answered_;
    }
    // Each removed item counts as one answer; the work ends once the answers reach the requested
    // count, so with 3 requested it ends on the third removal or failure.
    if (answered_ >= requested_)
        finishLocked(QString());
}

void CameraRollDeleter::didFailToDeleteItem(ICDevice &camera, const ICCameraItem &item, const QString &error)
{
    std::lock_guard lock(mutex_);
    if (mDevice_.get() != &camera)
        return;
    touchLocked();
    failed_.append(item.path() + QStringLiteral(": ") + error);
    ++answered_;
    if (answered_ >= requested_)
        finishLocked(QString());
}

void CameraRollDeleter::didEncounterError(ICDevice &device, const QString &error)
{
    // Only logged; a device error ends nothing, and the answer timeout in run() still applies.
    LogManager::singleton().writeErrorLog(QStringLiteral("camera %1: %2").arg(device.name(), error));
}
