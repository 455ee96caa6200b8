#pragma once

#include <QApplication>
#include <QPointer>
#include <QWidget>

// A window that belongs to the device being shown: a dialog that edits its
// library, a preview of its pictures, the progress or result of a transfer.
// When that device leaves, the main window tells every such window once
// (deviceHasLeft, on the UI thread) and each one ends in its own way.
class DeviceBoundWindow {
public:
    virtual ~DeviceBoundWindow() = default;
    virtual void deviceHasLeft() = 0;

    // Tells every open device window that the device left. A window may
    // close or delete others while it handles this: each one is looked up
    // again before it is told.
    static void tellAllDeviceLeft()
    {
        QList<QPointer<QWidget>> windows;
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (dynamic_cast<DeviceBoundWindow *>(widget))
                windows.append(widget);
        for (const QPointer<QWidget> &window : std::as_const(windows))
            if (auto *bound = dynamic_cast<DeviceBoundWindow *>(window.data()))
                bound->deviceHasLeft();
    }
};
