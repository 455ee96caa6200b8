#pragma once

#include "SyncPrompt.h"

// The prompt of headless callers (command line, tests): logs the alert and
// answers at once.
class ImmediateSyncPrompt : public SyncPrompt {
public:
    void showAlert(const Alert &alert) override;
};
