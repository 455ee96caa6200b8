#pragma once

#include <QTest>
#include <QWidget>

// Shows a top-level window and makes it the active one, as a person's click
// would: keyboard focus and shortcuts need an active window. Under the
// offscreen platform a shown window is active at once; under a real X server
// without a window manager it becomes active only once asked (the X input
// focus) and the server has answered, so this waits for both exposure and
// activation.
inline bool showActive(QWidget *window)
{
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        return false;
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}
