/*
 * Logs each alert as a warning through NVXLogManager and returns at once.
 */
#include "NVXImmediateSyncPrompt.h"

#include "NVXLogManager.h"

void NVXImmediateSyncPrompt::showAlert(const Alert &alert)
{
    NVXLogManager::singleton().writeWarnLog(QStringLiteral("%1: %2").arg(alert.title, alert.message));
}
