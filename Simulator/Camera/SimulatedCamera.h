#pragma once

#include "ConfinedFolder.h"
#include "ICDevice.h"
#include "SimulatedCameraFaults.h"

#include <QString>

#include <atomic>
#include <memory>

class SimulatedDevice;

// The camera of a simulated device: its media files are the files in the
// folders of Media/DCIM (hidden folders such as .THMB left out). Deleting
// a file removes it, the thumbnails and edited version the device keeps for
// it, and its rows in Media/PhotoData/Photos.sqlite, then reports the
// removal; a file that is not (or no longer) among the media files, or a
// device that has left, is reported as a failure. Every path is resolved
// inside the device's media area (see ConfinedFolder): a link leading out of
// it is never followed, so nothing outside the device folder is listed,
// removed or changed.
class SimulatedCamera : public ICDevice {
public:
    SimulatedCamera(std::shared_ptr<SimulatedDevice> device, std::shared_ptr<SimulatedCameraFaults> faults);

    QString name() const override { return name_; }
    QString serialNumberString() const override { return serial_; }
    unsigned type() const override { return faults_->noCamera.load() ? 0u : kTypeCamera; }
    QString unavailableReason() const override;
    bool hasOpenSession() const override { return open_.load(); }
    void requestOpenSession() override;
    void requestCloseSession() override;
    QList<ICCameraItem> mediaFiles() const override;
    void requestDeleteFiles(const QList<ICCameraItem> &items) override;

    bool isBrowsable() const override { return !faults_->invisible.load(); }

private:
    // Removes one file with what belongs to it; false with `why`.
    bool remove(const ICCameraItem &item, QString *why);
    bool removeRows(const ICCameraItem &item, QString *why);

    std::shared_ptr<SimulatedDevice> device_;
    std::shared_ptr<SimulatedCameraFaults> faults_;
    ConfinedFolder media_;
    QString name_, serial_, productVersion_;
    std::atomic<bool> open_{false};
};
