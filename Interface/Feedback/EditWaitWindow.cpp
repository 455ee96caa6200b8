#include "EditWaitWindow.h"

EditWaitWindow::EditWaitWindow(FeedbackOperation operation, QWidget *parent)
    : WaitWindow(QStringLiteral("Procedure_"), std::move(operation), parent)
{
}

void EditWaitWindow::deviceLeft()
{
    NotificationCenter::defaultCenter().post(QStringLiteral("Progress_Device_Disconnect"), nullptr,
                                             {{QStringLiteral("progress"), false}});
    if (operation().setThreadBreak)
        operation().setThreadBreak(true);
    if (operation().endSync && operation().isSynced && operation().isSynced())
        operation().endSync();
    finish(DeviceLeft);
}
