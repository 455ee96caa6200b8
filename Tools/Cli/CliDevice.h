#pragma once

#include "DeviceArrivals.h"
#include "DeviceSession.h"
#include "DeviceRecord.h"

#include <QString>

#include <memory>

// The device a command works on: the simulated one in `folder`, or, when no
// folder is given, a real one (the one with `udid`, or the first attached):
// attached, registered and loaded through its device session (the database
// only, no thumbnails), with its departure heard while the command runs.
// A simulated device offers its camera and its sync service, as in the
// application.
class CliDevice {
public:
    CliDevice();
    ~CliDevice();
    CliDevice(const CliDevice &) = delete;
    CliDevice &operator=(const CliDevice &) = delete;

    // False with a message when the folder is no device, the device is
    // locked or cannot be reached, or its library cannot be read.
    bool open(const QString &folder, const QString &udid, QString *error);

    const DeviceRecordPtr &record() const { return record_; }
    const DeviceLists &lists() const { return lists_; }
    // Whether the device left since it was opened (events are heard while
    // the caller runs the event loop).
    bool hasLeft() const;
    // The device's session, after a successful open(): runs the command's
    // job and announces the device's departure (left()).
    DeviceSession *session() const { return session_.get(); }

private:
    DeviceArrivals arrivals_;
    DeviceRecordPtr record_;
    QString serial_;
    DeviceLists lists_;
    std::unique_ptr<DeviceSession> session_;
};
