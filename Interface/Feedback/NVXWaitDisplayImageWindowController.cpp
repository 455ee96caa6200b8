/*
 * Wait window that, when the device leaves, records the departure in disconnected_ and ends with
 * DeviceLeft.
 */
#include "NVXWaitDisplayImageWindowController.h"

#include "Localization.h"

NVXWaitDisplayImageWindowController::NVXWaitDisplayImageWindowController(FeedbackOperation operation, QWidget *parent)
    : WaitWindow(QStringLiteral("Procedure_"), std::move(operation), parent)
{
}

void NVXWaitDisplayImageWindowController::deviceLeft()
{
    disconnected_ = true;
    finish(DeviceLeft);
}
