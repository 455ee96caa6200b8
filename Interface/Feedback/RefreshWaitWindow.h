#pragma once

#include "WaitWindow.h"

// The wait window over a model refresh; the view that asked for the
// refresh ends it with complete() when the session announces the outcome.
// When the device leaves it only notes it (isDisconnect) and closes with
// DeviceLeft; nothing is asked of the refreshing view.
class RefreshWaitWindow : public WaitWindow {
    Q_OBJECT
public:
    explicit RefreshWaitWindow(FeedbackOperation operation, QWidget *parent = nullptr);
    bool isDisconnect() const { return disconnected_; }

protected:
    void deviceLeft() override;

private:
    bool disconnected_ = false;
};
