#pragma once

#include "ICCameraDeviceDelegate.h"
#include "ICDeviceBrowserDelegate.h"
#include "DeviceRecord.h"
#include "OperationEvents.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

class ICDevice;
class ICDeviceBrowser;
class WorkerLane;

// Deletes Camera Roll pictures (files under the device's camera folders,
// which no sync description can remove) through the image-capture browser:
// it finds the camera that is the selected device (by its identifier),
// opens a session, matches each chosen picture by folder and name against
// the camera's media files, asks the camera to delete the matches and counts
// the reported removals and failures until every request is answered.
//
// Reports through events():
//   statusChanged  on start, the text of "MSG_COM_Deleting"
//   finished       once, at the end of every way: the text of
//                  "MSG_COM_Deleted" when every chosen picture was deleted,
//                  empty otherwise (failureReason() and failedItems() then
//                  say what happened)
//
// Ends at once for an empty choice and for a selected device that is no
// camera here (a device of another backend: the reason says so); after a
// bounded wait (Limits::answerMs without any answer) when the device is
// never seen as a camera or stops answering; when the device leaves. The
// browser runs on its own thread and holds the deleter weakly; the browser
// is stopped before the deleter's work ends, so no report reaches a freed
// object.
class CameraRollDeleter : public ICDeviceBrowserDelegate,
                                  public ICCameraDeviceDelegate,
                                  public std::enable_shared_from_this<CameraRollDeleter> {
public:
    using Ptr = std::shared_ptr<CameraRollDeleter>;

    struct Limits {
        int answerMs = 30000; // the longest wait for any answer of the device
    };

    // `deleteArray`: the chosen pictures as device paths relative to the
    // media area ("DCIM/100APPLE/IMG_0001.JPG"), in order.
    static Ptr initWithArray(const QStringList &deleteArray, DeviceRecordPtr deviceRecord);
    ~CameraRollDeleter() override;
    CameraRollDeleter(const CameraRollDeleter &) = delete;
    CameraRollDeleter &operator=(const CameraRollDeleter &) = delete;

    void setLimits(const Limits &limits) { limits_ = limits; }

    // Announces the start and runs the deletion on the deleter lane
    // (at most 3 at once). Called once.
    void startDeviceBrowser();

    // The deleter's announcements (emitted on its worker).
    const OperationEvents *events() const { return &events_; }

    // ---- Outcome (complete once finished was announced) ----------------------
    bool isFinished() const;
    QStringList deletedItems() const;
    // "path: why" for every chosen picture that was not deleted.
    QStringList failedItems() const;
    // Why the deletion ended early; empty when every request was answered.
    QString failureReason() const;

    // ---- Browser and camera reports ----------------------------------------
    void didAddDevice(ICDeviceBrowser &browser, const std::shared_ptr<ICDevice> &device, bool moreComing) override;
    void didRemoveDevice(ICDeviceBrowser &browser, const std::shared_ptr<ICDevice> &device, bool moreGoing) override;
    void didRemoveDevice(ICDevice &device) override;
    void didOpenSessionWithError(ICDevice &device, const QString &error) override;
    void didCloseSessionWithError(ICDevice &device, const QString &error) override;
    void deviceDidBecomeReady(ICDevice &camera) override;
    void didRemoveItems(ICDevice &camera, const QList<ICCameraItem> &items) override;
    void didFailToDeleteItem(ICDevice &camera, const ICCameraItem &item, const QString &error) override;
    void didEncounterError(ICDevice &device, const QString &error) override;

    static WorkerLane &lane();

private:
    CameraRollDeleter(QStringList deleteArray, DeviceRecordPtr deviceRecord);
    void run();
    // Ends the wait (under mutex_); `reason` empty for a normal end.
    void finishLocked(const QString &reason);
    void touchLocked() { lastAnswer_ = std::chrono::steady_clock::now(); }
    bool isMine(const ICDevice &device) const;
    void log(const QString &line) const;

    QStringList deleteArray_;
    DeviceRecordPtr _deviceRecord;
    QString serial_;
    Limits limits_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::shared_ptr<ICDevice> mDevice_;
    int requested_ = 0;
    int answered_ = 0;
    bool finished_ = false;
    bool completed_ = false; // finished announced
    QString reason_;
    QStringList deleted_;
    QStringList failed_;
    std::chrono::steady_clock::time_point lastAnswer_;
    OperationEvents events_;
};
