/*
 * Wait window whose device departure first asks the work to stop, ends a sync only if one was
 * sent, then ends with DeviceLeft.
 */
#include "EditWaitWindow.h"

EditWaitWindow::EditWaitWindow(FeedbackOperation operation, QWidget *parent)
    : WaitWindow(std::move(operation), parent)
{
}

void EditWaitWindow::deviceLeft()
{
    if (operation().setCancelled)
        operation().setCancelled(true);
    if (operation().endSync && operation().isSynced && operation().isSynced())
        operation().endSync();
    finish(DeviceLeft);
}
