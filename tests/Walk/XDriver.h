#pragma once

#include <QList>
#include <QRect>
#include <QString>

struct _XDisplay;

// Real input for the X server in DISPLAY through the XTEST extension:
// pointer moves, button clicks, the wheel and key presses the server treats
// as a person's; and the top-level windows of a process with their frames.
// No window manager is assumed: windows are sized, raised and given the
// input focus directly. Errors about windows that went away meanwhile are
// ignored.
class XDriver {
public:
    struct Window {
        unsigned long id = 0;
        QRect frame;
    };

    XDriver();
    ~XDriver();
    XDriver(const XDriver &) = delete;
    XDriver &operator=(const XDriver &) = delete;

    // False with the reason when the display cannot be opened or has no
    // XTEST.
    bool open(QString *why);

    void moveTo(const QPoint &point);
    // Button 1 left, 3 right, 4 and 5 the wheel; `count` clicks in a row
    // (2: a double click).
    void click(int button, int count = 1);
    // A key or a chord: key names as X names them, "+" between them, with
    // ctrl, alt and shift for the modifiers ("ctrl+a", "alt+Left", "F5").
    // False when a name is not a key.
    bool key(const QString &keys);
    void resize(unsigned long window, const QSize &size);
    void move(unsigned long window, const QPoint &origin);
    // Gives the window the input focus, raised above the others first when
    // `raise`.
    void focus(unsigned long window, bool raise);
    // The process's viewable top-level windows, bottom of the stack first.
    QList<Window> windowsOf(qint64 pid);

private:
    void sync();

    _XDisplay *display_ = nullptr;
};
