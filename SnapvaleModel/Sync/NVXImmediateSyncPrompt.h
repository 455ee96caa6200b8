#pragma once

#include "NVXSyncPrompt.h"

// The prompt of headless callers (command line, tests): logs the alert and
// answers at once.
class NVXImmediateSyncPrompt : public NVXSyncPrompt {
public:
    void showAlert(const Alert &alert) override;
};
