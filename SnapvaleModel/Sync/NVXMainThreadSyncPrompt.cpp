/*
 * Runs the show function on the UI thread and waits; without one, nothing happens.
 */
#include "NVXMainThreadSyncPrompt.h"

#include "MainThread.h"

void NVXMainThreadSyncPrompt::showAlert(const Alert &alert)
{
    if (show_)
        MainThread::performAndWait([&] { show_(alert); });
}
