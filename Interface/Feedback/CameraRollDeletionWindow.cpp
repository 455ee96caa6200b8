/*
 * Wait window for a Camera Roll deletion that gives up after the default time limit and ends with
 * DeviceLeft.
 */
#include "CameraRollDeletionWindow.h"

CameraRollDeletionWindow::CameraRollDeletionWindow(FeedbackOperation operation, QWidget *parent)
    : WaitWindow(std::move(operation), parent)
{
    setTimeLimit(kDefaultTimeLimitMs);
}

void CameraRollDeletionWindow::deviceLeft()
{
    finish(DeviceLeft);
}
