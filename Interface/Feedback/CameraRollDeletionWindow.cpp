#include "CameraRollDeletionWindow.h"

CameraRollDeletionWindow::CameraRollDeletionWindow(FeedbackOperation operation,
                                                                                 QWidget *parent)
    : WaitWindow(QStringLiteral("Cameraroll_"), std::move(operation), parent)
{
    setTimeLimit(kDefaultTimeLimitMs);
}

void CameraRollDeletionWindow::deviceLeft()
{
    NotificationCenter::defaultCenter().post(QStringLiteral("Progress_Device_Disconnect"), nullptr,
                                             {{QStringLiteral("progress"), false}});
    finish(DeviceLeft);
}
