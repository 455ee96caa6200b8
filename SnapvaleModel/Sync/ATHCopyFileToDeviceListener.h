#pragma once

#include <QString>

// What the sync session tells the operation that owns it while it uploads
// pictures. Every call is optional (the defaults do nothing) and comes on the
// session's worker thread.
class ATHCopyFileToDeviceListener {
public:
    virtual ~ATHCopyFileToDeviceListener() = default;
    // Upload `index` (1 the first) of `total` pictures begins; `fileName` is
    // the picture's file name.
    virtual void beginCopyFileToDevice(int index, int total, const QString &fileName)
    {
        (void)index;
        (void)total;
        (void)fileName;
    }
    // The container of one picture is on the device at `devicePath`.
    virtual void completedCopyThumbInfo(const QString &devicePath) { (void)devicePath; }
};
