/*
 * Shows the alert through the stored function on the main thread, waiting until it returns.
 */
#include "UiThreadSyncPrompt.h"

#include "MainThread.h"

void UiThreadSyncPrompt::showAlert(const Alert &alert)
{
    if (show_)
        MainThread::performAndWait([&] { show_(alert); });
}
