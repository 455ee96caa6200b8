#pragma once

#include "WaitWindow.h"

// The wait window of an album edit (rename, add to album, deletion). When
// the device leaves it asks the operation to stop, ends its sync and closes
// with DeviceLeft.
class EditWaitWindow : public WaitWindow {
    Q_OBJECT
public:
    explicit EditWaitWindow(FeedbackOperation operation, QWidget *parent = nullptr);

protected:
    void deviceLeft() override;
};
