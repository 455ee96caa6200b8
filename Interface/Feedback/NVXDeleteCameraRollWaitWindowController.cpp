/*
 * Camera Roll deletion wait window with the default time limit. When the device leaves, it posts a
 * Progress_Device_Disconnect notification with progress false and then ends with DeviceLeft.
 */
#include "NVXDeleteCameraRollWaitWindowController.h"

NVXDeleteCameraRollWaitWindowController::NVXDeleteCameraRollWaitWindowController(FeedbackOperation operation,
                                                                                 QWidget *parent)
    : WaitWindow(QStringLiteral("Cameraroll_"), std::move(operation), parent)
{
    setTimeLimit(kDefaultTimeLimitMs);
}

void NVXDeleteCameraRollWaitWindowController::deviceLeft()
{
    NotificationCenter::defaultCenter().post(QStringLiteral("Progress_Device_Disconnect"), nullptr,
                                             {{QStringLiteral("progress"), false}});
    finish(DeviceLeft);
}
