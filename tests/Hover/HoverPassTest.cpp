// The hover pass, under a real X server: every window the gallery's scenes
// present (the same scenes, filled with the demo device's data) is raised
// and the real pointer is moved across every visible widget of it: in from
// outside, over a few points inside, out again; a dialog then gets Escape.
// Fails on a crash and on any Qt warning that tells of a fault in the widget
// hierarchy or in painting.

#include "FaultSigns.h"
#include "GalleryScenes.h"
#include "TempDir.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

QStringList g_faults;
QtMessageHandler g_previous = nullptr;

void recordFaults(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg && isFaultMessage(message))
        g_faults << message;
    if (g_previous)
        g_previous(type, context, message);
}

void settle(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Moves the pointer to `point` of `window` when it lies inside the window.
void pointAt(QWidget *window, const QPoint &point)
{
    if (window->rect().contains(point))
        QTest::mouseMove(window, point);
}

void hoverAcross(QWidget *window)
{
    window->raise();
    if (!QTest::qWaitForWindowExposed(window))
        return;
    QList<QPointer<QWidget>> widgets{window};
    for (QWidget *child : window->findChildren<QWidget *>())
        widgets << child;
    for (const QPointer<QWidget> &w : std::as_const(widgets)) {
        // A move may close, hide or delete widgets (a window that closes on
        // leave, a view that is rebuilt): those are passed over.
        if (!w || !window->isVisible() || !w->isVisible())
            continue;
        const QRect area = w->visibleRegion().boundingRect();
        if (area.width() < 2 || area.height() < 2)
            continue;
        const QPoint at = w->mapTo(window, area.topLeft());
        const QRect r(at, area.size());
        const int midY = r.center().y();
        for (const QPoint &p : {QPoint(r.left() - 2, midY), QPoint(r.left() + 1, r.top() + 1), r.center(),
                                QPoint(r.right() - 1, r.top() + 1), QPoint(r.right() - 1, r.bottom() - 1),
                                QPoint(r.left() + r.width() / 3, r.bottom() - 1), QPoint(r.right() + 2, midY)}) {
            if (!window->isVisible())
                return;
            pointAt(window, p);
        }
        settle(2);
    }
    settle(30);
    // A dialog is then cancelled from the keyboard, and the pointer moves
    // over whatever it covered.
    if (qobject_cast<QDialog *>(window) && window->isVisible()) {
        QWidget *target = window->focusWidget() ? window->focusWidget() : window;
        QTest::keyClick(target, Qt::Key_Escape);
        settle(30);
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->isVisible() && top != window && top->rect().contains(QPoint(10, 10)))
                QTest::mouseMove(top, top->rect().center());
        settle(30);
    }
}

} // namespace

TEST(HoverPass, ThePointerAcrossEveryWidgetOfEveryWindowFindsNoFault)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "the hover pass needs a real X server";
    TempDir scratch;
    g_faults.clear();
    g_previous = qInstallMessageHandler(recordFaults);
    QStringList presented;
    GalleryScenes scenes(scratch.path(), [&](QWidget *window, const QString &name) {
        presented << name;
        hoverAcross(window);
    });
    const int status = scenes.run();
    qInstallMessageHandler(g_previous);
    EXPECT_EQ(status, 0);
    // The main paths were reached: the overview with its category cards,
    // the browser, the dialogs.
    for (const char *name : {"main-overview", "browser-camera-roll-grid", "browser-albums", "dialog-import-picker",
                             "preview-fit"})
        EXPECT_TRUE(presented.contains(QLatin1String(name))) << name << " was not presented";
    EXPECT_TRUE(g_faults.isEmpty()) << g_faults.join(QLatin1Char('\n')).toStdString();
}
