/*
 * Wait window for a procedure. On device departure it posts the disconnect notification, calls
 * setThreadBreak(true), ends a sync only if one was sent, and closes with DeviceLeft.
 */
#include "NVXWaitCompleteWindowController.h"

NVXWaitCompleteWindowController::NVXWaitCompleteWindowController(FeedbackOperation operation, QWidget *parent)
    : WaitWindow(QStringLiteral("Procedure_"), std::move(operation), parent)
{
}

void NVXWaitCompleteWindowController::deviceLeft()
{
    NotificationCenter::defaultCenter().post(QStringLiteral("Progress_Device_Disconnect"), nullptr,
                                             {{QStringLiteral("progress"), false}});
    if (operation().setThreadBreak)
        operation().setThreadBreak(true);
    if (operation().endSync && operation().isSynced && operation().isSynced())
        operation().endSync();
    finish(DeviceLeft);
}
