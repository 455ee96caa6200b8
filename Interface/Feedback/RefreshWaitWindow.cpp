/*
 * Refresh wait window. A departing device is noted for isDisconnect() before the window ends with
 * DeviceLeft.
 */
#include "RefreshWaitWindow.h"

#include "Localization.h"

RefreshWaitWindow::RefreshWaitWindow(FeedbackOperation operation, QWidget *parent)
    : WaitWindow(std::move(operation), parent)
{
}

void RefreshWaitWindow::deviceLeft()
{
    disconnected_ = true;
    finish(DeviceLeft);
}
