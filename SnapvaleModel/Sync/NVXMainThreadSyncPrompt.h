#pragma once

#include "NVXSyncPrompt.h"

#include <functional>

// Shows the alert on the UI thread with the given function (a modal message
// box in the application) and keeps the calling worker waiting until that
// function returns. Called on the UI thread itself, it shows it directly.
class NVXMainThreadSyncPrompt : public NVXSyncPrompt {
public:
    explicit NVXMainThreadSyncPrompt(std::function<void(const Alert &)> show) : show_(std::move(show)) {}
    void showAlert(const Alert &alert) override;

private:
    std::function<void(const Alert &)> show_;
};
