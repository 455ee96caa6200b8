#pragma once

#include "SyncPrompt.h"

#include <functional>

// Shows the alert on the UI thread with the given function (a modal message
// box in the application) and keeps the calling worker waiting until that
// function returns. Called on the UI thread itself, it shows it directly.
class UiThreadSyncPrompt : public SyncPrompt {
public:
    explicit UiThreadSyncPrompt(std::function<void(const Alert &)> show) : show_(std::move(show)) {}
    void showAlert(const Alert &alert) override;

private:
    std::function<void(const Alert &)> show_;
};
