/*
 * Logs each alert as a warning, title then message, and returns.
 */
#include "ImmediateSyncPrompt.h"

#include "LogManager.h"

void ImmediateSyncPrompt::showAlert(const Alert &alert)
{
    LogManager::singleton().writeWarnLog(QStringLiteral("%1: %2").arg(alert.title, alert.message));
}
