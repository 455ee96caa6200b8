#include "Walk.h"

#include "WalkedProgram.h"

#include <QCoreApplication>
#include <QThread>

namespace {

// Keys for the main window, shortcuts among them.
const char *const kKeys[] = {"Tab",   "shift+Tab", "Left",   "Right", "Up",     "Down",     "Return", "Escape",
                             "ctrl+a", "Delete",   "alt+Left", "F5",   "space",  "Home",     "End",    "Next",
                             "Prior",  "ctrl+a",   "Delete",  "alt+Left", "F5", "Return"};

// The window sizes the walk sets, within 640x480 to 1920x1200.
constexpr int kMinWidth = 640, kMaxWidth = 1920, kMinHeight = 480, kMaxHeight = 1200;

} // namespace

Walk::Walk(WalkedProgram &program, const Options &options)
    : program_(program), options_(options), random_(options.seed), stepsFile_(options.stepsFile)
{
    if (!options.stepsFile.isEmpty())
        stepsFile_.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

int Walk::uniform(int from, int to)
{
    return std::uniform_int_distribution<int>(from, to)(random_);
}

void Walk::moveTo(const QPoint &point)
{
    pointer_ = point;
    x_.moveTo(point);
}

QPoint Walk::pointIn(const QRect &r)
{
    return QPoint(uniform(r.left(), r.right()), uniform(r.top(), r.bottom()));
}

void Walk::note(const QString &what)
{
    log_.append({clock_.elapsed(), what});
    if (stepsFile_.isOpen())
        stepsFile_.write(QStringLiteral("%1 s  %2\n").arg(clock_.elapsed() / 1000.0, 7, 'f', 2).arg(what).toUtf8());
    // The report shows the last few seconds; older steps are dropped.
    while (log_.size() > 400)
        log_.removeFirst();
}

void Walk::pause(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(5);
    }
}

QString Walk::report(const QString &fault, const QString &details)
{
    QString text = QStringLiteral("walk: FAULT after %1 s (step %2): %3\n")
                       .arg(clock_.elapsed() / 1000.0, 0, 'f', 1)
                       .arg(steps_)
                       .arg(fault);
    text += QStringLiteral("walk: replay with --seed %1 (--seconds %2)\n").arg(options_.seed).arg(options_.seconds);
    text += QStringLiteral("walk: the steps of the last seconds:\n");
    const qint64 from = clock_.elapsed() - 8000;
    for (const Logged &l : std::as_const(log_))
        if (l.ms >= from)
            text += QStringLiteral("  %1 s  %2\n").arg(l.ms / 1000.0, 7, 'f', 2).arg(l.what);
    if (!details.isEmpty())
        text += details + (details.endsWith(QLatin1Char('\n')) ? QString() : QStringLiteral("\n"));
    return text;
}

bool Walk::waitForMainWindow(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms && program_.isRunning()) {
        // The main window is the program's largest window (the start
        // window, shown first, is smaller).
        const QList<XDriver::Window> windows = x_.windowsOf(program_.pid());
        for (const XDriver::Window &w : windows)
            if (w.frame.width() >= 600 && w.frame.height() >= 400) {
                main_ = w;
                x_.move(main_.id, QPoint(0, 0));
                return true;
            }
        pause(200);
    }
    return false;
}

bool Walk::restart(QString *failure)
{
    QString why;
    if (!program_.start(&why)) {
        *failure = report(why);
        return false;
    }
    if (!program_.waitForFirstBeat(180000)) {
        *failure = report(program_.isRunning() ? QStringLiteral("no heartbeat within 180 s of the start")
                                               : QStringLiteral("it ended while starting: ") + program_.howItEnded());
        return false;
    }
    if (!waitForMainWindow(120000)) {
        *failure = report(QStringLiteral("no main window within 120 s of the start"));
        return false;
    }
    note(QStringLiteral("program started (pid %1), main window %2x%3")
             .arg(program_.pid())
             .arg(main_.frame.width())
             .arg(main_.frame.height()));
    return true;
}

// The program's state after a step: ended (a quit is restarted, anything
// else is a fault), hung, or faults on its standard error.
bool Walk::checkProgram(QString *failure)
{
    QCoreApplication::processEvents();
    const QStringList faults = program_.newFaults();
    if (!faults.isEmpty()) {
        *failure = report(QStringLiteral("it wrote:\n    ") + faults.join(QStringLiteral("\n    ")));
        return false;
    }
    if (!program_.isRunning()) {
        if (!program_.endedCleanly()) {
            *failure = report(program_.howItEnded(), QStringLiteral("walk: its standard error ended with:\n") +
                                                             program_.stderrTail(3000));
            return false;
        }
        // A quit chosen from a menu: the walk goes on with a new start.
        note(QStringLiteral("program quit on its own (a quit action); starting it again"));
        ++restarts_;
        return restart(failure);
    }
    const qint64 still = program_.sinceLastBeat();
    if (still > options_.hangSeconds * 1000LL) {
        const QString trace = program_.backtrace();
        *failure = report(QStringLiteral("it hangs: no heartbeat for %1 s").arg(still / 1000.0, 0, 'f', 1),
                          trace.isEmpty() ? QString() : QStringLiteral("walk: its threads:\n") + trace);
        program_.kill();
        return false;
    }
    return true;
}

bool Walk::step(QString *failure)
{
    ++steps_;
    const QList<XDriver::Window> windows = x_.windowsOf(program_.pid());
    others_.clear();
    bool mainShown = false;
    for (const XDriver::Window &w : windows) {
        if (w.id == main_.id) {
            main_ = w;
            mainShown = true;
        } else {
            others_ << w;
        }
    }
    if (!mainShown && !waitForMainWindow(5000))
        return checkProgram(failure);

    // Another window is open over the main one (a dialog, a menu, a file
    // dialog): usually it is answered first, with Escape or Enter, after a
    // look with the pointer. A small window (a question or an alert, never
    // a file dialog) may also get a click, on its buttons now and then.
    if (!others_.isEmpty() && uniform(0, 99) < 80) {
        const XDriver::Window &top = others_.last();
        const QString which = QStringLiteral("window %1 (%2x%3)")
                                  .arg(top.id)
                                  .arg(top.frame.width())
                                  .arg(top.frame.height());
        if (uniform(0, 2) == 0) {
            const QPoint p = pointIn(top.frame);
            note(QStringLiteral("move to %1,%2 in %3").arg(p.x()).arg(p.y()).arg(which));
            moveTo(p);
        }
        x_.focus(top.id, true);
        const int answer = uniform(0, 99);
        const bool small = top.frame.width() <= 480 && top.frame.height() <= 260;
        if (small && answer < 35) {
            // The buttons sit along the bottom.
            const QRect lower = top.frame.adjusted(0, top.frame.height() * 2 / 3, 0, 0);
            const QPoint p = pointIn(answer < 25 ? lower : top.frame);
            note(QStringLiteral("click at %1,%2 in %3").arg(p.x()).arg(p.y()).arg(which));
            moveTo(p);
            x_.click(1);
        } else {
            const bool enter = answer >= 65;
            note(QStringLiteral("%1 in %2").arg(enter ? QStringLiteral("Return") : QStringLiteral("Escape"), which));
            x_.key(enter ? QStringLiteral("Return") : QStringLiteral("Escape"));
        }
        pause(uniform(30, 150));
        return checkProgram(failure);
    }

    const QRect area = main_.frame;
    const int dice = uniform(0, 99);
    if (dice < 22) {
        const QPoint p = uniform(0, 19) == 0 ? QPoint(area.right() + uniform(5, 100), uniform(0, 900)) : pointIn(area);
        note(QStringLiteral("move to %1,%2").arg(p.x()).arg(p.y()));
        moveTo(p);
    } else if (dice < 32) {
        // A sweep across the window, as a pointer crossing the cards does.
        const int y = uniform(area.top() + area.height() / 4, area.bottom() - area.height() / 4);
        const int points = uniform(8, 20);
        note(QStringLiteral("sweep at y=%1 from x=%2 to %3 in %4 points")
                 .arg(y)
                 .arg(area.left() + 20)
                 .arg(area.right() - 20)
                 .arg(points));
        for (int i = 0; i <= points; ++i) {
            moveTo(QPoint(area.left() + 20 + (area.width() - 40) * i / points, y + uniform(-6, 6)));
            pause(uniform(5, 30));
        }
    } else if (dice < 46) {
        const QPoint p = pointIn(area);
        note(QStringLiteral("click at %1,%2").arg(p.x()).arg(p.y()));
        moveTo(p);
        x_.click(1);
    } else if (dice < 53) {
        const QPoint p = pointIn(area);
        note(QStringLiteral("double click at %1,%2").arg(p.x()).arg(p.y()));
        moveTo(p);
        x_.click(1, 2);
    } else if (dice < 56) {
        const QPoint p = pointIn(area);
        note(QStringLiteral("right click at %1,%2").arg(p.x()).arg(p.y()));
        moveTo(p);
        x_.click(3);
    } else if (dice < 63) {
        const QPoint p = pointIn(area);
        const bool down = uniform(0, 1) == 1;
        const int turns = uniform(1, 6);
        note(QStringLiteral("wheel %1 x%2 at %3,%4").arg(down ? "down" : "up").arg(turns).arg(p.x()).arg(p.y()));
        moveTo(p);
        x_.click(down ? 5 : 4, turns);
    } else if (dice < 92) {
        const QString key = QString::fromLatin1(kKeys[uniform(0, int(std::size(kKeys)) - 1)]);
        note(QStringLiteral("key %1").arg(key));
        // The main window takes the keyboard (no window manager gives it),
        // with the pointer resting over it as a person's would.
        if (!area.contains(pointer_))
            moveTo(pointIn(area));
        x_.focus(main_.id, false);
        x_.key(key);
    } else {
        const QSize size(uniform(kMinWidth, kMaxWidth), uniform(kMinHeight, kMaxHeight));
        note(QStringLiteral("resize the main window to %1x%2").arg(size.width()).arg(size.height()));
        x_.resize(main_.id, size);
        x_.move(main_.id, QPoint(0, 0));
    }
    pause(uniform(10, 120));
    return checkProgram(failure);
}

bool Walk::run(QString *failure)
{
    clock_.start();
    QString why;
    if (!x_.open(&why)) {
        *failure = report(why);
        return false;
    }
    if (!restart(failure))
        return false;
    // The time counts from the first main window on.
    QElapsedTimer walking;
    walking.start();
    while (walking.elapsed() < options_.seconds * 1000LL)
        if (!step(failure))
            return false;
    // The end: a normal quit, and nothing reported on the way out (leaks
    // found at exit by the leak checker among them).
    note(QStringLiteral("quit (SIGTERM)"));
    const bool quit = program_.quit(60000);
    QCoreApplication::processEvents();
    const QStringList faults = program_.newFaults();
    if (!faults.isEmpty()) {
        *failure = report(QStringLiteral("at its quit it wrote:\n    ") + faults.join(QStringLiteral("\n    ")));
        return false;
    }
    if (!quit || !program_.endedCleanly()) {
        *failure = report(QStringLiteral("it did not quit cleanly: ") +
                              (quit ? program_.howItEnded() : QStringLiteral("still running 60 s after SIGTERM")),
                          QStringLiteral("walk: its standard error ended with:\n") + program_.stderrTail(3000));
        return false;
    }
    return true;
}
