#pragma once

#include "NVXGetAllPhotoData.h"
#include "NVXIPod.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// What the application does when a device is ready: the database presence
// test, then the photo data service's full load on a worker thread while
// this thread keeps hearing device events; then the listing of every
// category and album with each record's thumbnail and whether it exists, and
// the count lines of the main window's log block.
class DeviceLoad {
public:
    // Loads the record's library; false with a message when the device has
    // no photo database, its library could not be read (no service then:
    // nothing to print) or it left during the load (what was loaded stays
    // available to print).
    bool run(const NVXIPodPtr &record, const std::function<bool()> &hasLeft, QString *error);

    const std::shared_ptr<NVXGetAllPhotoData> &service() const { return service_; }
    // The main window's count lines, also written to the application log.
    QStringList countLines() const;
    QByteArray toText() const;
    QByteArray toJson() const;

private:
    NVXIPodPtr record_;
    std::shared_ptr<NVXGetAllPhotoData> service_;
};
