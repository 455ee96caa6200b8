#pragma once

#include "DeviceSession.h"
#include "NVXIPod.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// What the application does when a device is ready, through the same device
// session: the database presence test and the load on the session's worker
// while this thread keeps hearing device events, then every display
// thumbnail through the session's loader; then the listing of every category
// and album with each record's thumbnail and whether it exists, and the count
// lines of the main window's log block.
class DeviceLoad {
public:
    // Loads the record's library and fetches every thumbnail; false with a
    // message when another process works on the device, it has no photo
    // database, its library could not be read or it left (nothing to print
    // then: nothing is shown for a device that has left).
    bool run(const NVXIPodPtr &record, QString *error);

    const DeviceLists &lists() const { return lists_; }
    // The main window's count lines, also written to the application log.
    QStringList countLines() const;
    QByteArray toText() const;
    QByteArray toJson() const;

private:
    NVXIPodPtr record_;
    DeviceLists lists_;
};
