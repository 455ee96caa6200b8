#pragma once

#include "WaitWindow.h"

// The wait window over the model refresh that follows an import
// ("Procedure_" notifications). When the device leaves it only notes it
// (isDisconnect) and closes with DeviceLeft; nothing is posted and nothing
// is asked of the refreshing view.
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
