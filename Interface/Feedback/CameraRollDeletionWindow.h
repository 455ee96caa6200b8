#pragma once

#include "WaitWindow.h"

// The wait window of a Camera Roll deletion: "Cameraroll_" notifications.
// A deletion that never completes does not hold the window for ever: it
// ends after the time limit (two minutes unless told) with TimedOut, and
// on a "Cameraroll_Error" (the deleter's own time-out among them) with
// Failed, the reason shown. When the device leaves it posts
// "Progress_Device_Disconnect" and closes with DeviceLeft.
class CameraRollDeletionWindow : public WaitWindow {
    Q_OBJECT
public:
    static constexpr int kDefaultTimeLimitMs = 120000;

    explicit CameraRollDeletionWindow(FeedbackOperation operation, QWidget *parent = nullptr);

protected:
    void deviceLeft() override;
};
