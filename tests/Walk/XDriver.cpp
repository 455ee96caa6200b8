/*
 * Drives an X server over one Xlib connection. open connects with retries, requires XTEST and
 * installs a handler that swallows X errors. The input calls then fake pointer, button and key
 * events through XTEST, and the window calls move, resize, raise and focus windows directly. Every
 * call ends with an XSync, so the server has handled the request before the walk goes on.
 * windowsOf finds a process's windows by reading _NET_WM_PID on each child of the root, keeping
 * the viewable ones with their geometry.
 */
#include "XDriver.h"

#include <QStringList>
#include <QThread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

// Windows come and go while the walk looks at them: a request about one
// that has gone is answered with an error, which is no fault of the walk.
int ignoreErrors(Display *, XErrorEvent *) { return 0; }

} // namespace

XDriver::XDriver() = default;

// Also closes a connection that open made before failing on XTEST.
XDriver::~XDriver()
{
    if (display_)
        XCloseDisplay(display_);
}

bool XDriver::open(QString *why)
{
    // A busy server now and then refuses a connection right after another
    // one closed: a few tries.
    for (int attempt = 0; attempt < 20 && !display_; ++attempt) {
        if (attempt > 0)
            QThread::msleep(250);
        display_ = XOpenDisplay(nullptr);
    }
    if (!display_) {
        *why = QStringLiteral("cannot open the X display \"%1\"").arg(qEnvironmentVariable("DISPLAY"));
        return false;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display_, &event, &error, &major, &minor)) {
        *why = QStringLiteral("the X server has no XTEST extension");
        return false;
    }
    // Set last, so it hides no failure above; Xlib's handler is process-wide and covers every
    // later request.
    XSetErrorHandler(ignoreErrors);
    return true;
}

void XDriver::sync()
{
    // False keeps queued events; the round trip ensures the request has reached the server before
    // the caller's next step.
    XSync(display_, False);
}

void XDriver::moveTo(const QPoint &point)
{
    // Screen -1 means the current screen.
    XTestFakeMotionEvent(display_, -1, point.x(), point.y(), CurrentTime);
    sync();
}

void XDriver::click(int button, int count)
{
    for (int i = 0; i < count; ++i) {
        // Count 2 gives two press-release pairs 60 ms apart, each held 15 ms.
        if (i > 0)
            QThread::msleep(60);
        XTestFakeButtonEvent(display_, unsigned(button), True, CurrentTime);
        sync();
        QThread::msleep(15);
        XTestFakeButtonEvent(display_, unsigned(button), False, CurrentTime);
        sync();
    }
}

bool XDriver::key(const QString &keys)
{
    QList<KeyCode> codes;
    for (const QString &name : keys.split(QLatin1Char('+'))) {
        QString x = name;
        if (name == QLatin1String("ctrl"))
            x = QStringLiteral("Control_L");
        else if (name == QLatin1String("alt"))
            x = QStringLiteral("Alt_L");
        else if (name == QLatin1String("shift"))
            x = QStringLiteral("Shift_L");
        const KeySym sym = XStringToKeysym(x.toLatin1().constData());
        const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display_, sym);
        // An unknown name, or one with no key in the current keymap, returns before anything is
        // pressed, so no modifier is left held.
        if (code == 0)
            return false;
        codes << code;
    }
    // Keys go down in order and come up in reverse: for ctrl+a, Control_L is pressed first and
    // released last.
    for (KeyCode code : std::as_const(codes))
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
    sync();
    QThread::msleep(15);
    for (auto it = codes.crbegin(); it != codes.crend(); ++it)
        XTestFakeKeyEvent(display_, *it, False, CurrentTime);
    sync();
    return true;
}

void XDriver::resize(unsigned long window, const QSize &size)
{
    XResizeWindow(display_, window, unsigned(size.width()), unsigned(size.height()));
    sync();
}

void XDriver::move(unsigned long window, const QPoint &origin)
{
    XMoveWindow(display_, window, origin.x(), origin.y());
    sync();
}

void XDriver::focus(unsigned long window, bool raise)
{
    if (raise)
        XRaiseWindow(display_, window);
    XSetInputFocus(display_, window, RevertToPointerRoot, CurrentTime);
    sync();
}

QList<XDriver::Window> XDriver::windowsOf(qint64 pid)
{
    QList<Window> windows;
    // False creates the atom when the server does not have it yet.
    const Atom pidAtom = XInternAtom(display_, "_NET_WM_PID", False);
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count))
        return windows;
    // Without a window manager the top-level windows are the root's
    // children, listed bottom of the stack first.
    for (unsigned int i = 0; i < count; ++i) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char *data = nullptr;
        // Reads one CARDINAL; windows without the property, or whose read fails, are skipped.
        if (XGetWindowProperty(display_, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                               &after, &data) != Success || !data)
            continue;
        // Xlib returns format-32 items as longs, hence the unsigned long read.
        const qint64 owner = items == 1 && format == 32 ? qint64(*reinterpret_cast<unsigned long *>(data)) : -1;
        XFree(data);
        if (owner != pid)
            continue;
        XWindowAttributes a;
        // Only viewable windows count; as direct children of the root, their x and y are screen
        // positions.
        if (!XGetWindowAttributes(display_, children[i], &a) || a.map_state != IsViewable)
            continue;
        windows.append({children[i], QRect(a.x, a.y, a.width, a.height)});
    }
    if (children)
        XFree(children);
    return windows;
}
