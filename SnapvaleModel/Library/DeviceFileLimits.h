#pragma once

#include <QtGlobal>

// The largest device files copied to the computer, by kind: far above what a
// device really keeps, small enough that a crafted device cannot fill the
// computer's disk with one file.
struct DeviceFileLimits {
    static constexpr qint64 kMaxThumbnailFileBytes = qint64(16) << 20;
    static constexpr qint64 kMaxPictureFileBytes = qint64(1) << 30;
    static constexpr qint64 kMaxDatabaseFileBytes = qint64(4) << 30;
};
