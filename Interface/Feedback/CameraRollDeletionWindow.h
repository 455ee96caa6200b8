#pragma once

#include "WaitWindow.h"

// The wait window of a Camera Roll deletion. A deletion that never
// completes does not hold the window for ever: it ends after the time limit
// (two minutes unless told) with TimedOut, and on an announced failure with
// Failed, the reason shown. When the device leaves it closes with
// DeviceLeft.
class CameraRollDeletionWindow : public WaitWindow {
    Q_OBJECT
public:
    static constexpr int kDefaultTimeLimitMs = 120000;

    explicit CameraRollDeletionWindow(FeedbackOperation operation, QWidget *parent = nullptr);

protected:
    void deviceLeft() override;
};
