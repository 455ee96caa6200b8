// Giving the keyboard focus back after a window opened over a widget has
// closed: when the widget was disabled meanwhile, when it is gone, and when
// the closing window led to another one.

#include "DeviceEvents.h"
#include "FocusReturn.h"
#include "ShownWindow.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

struct Window {
    Window()
    {
        auto *column = new QVBoxLayout(&top);
        first = new QPushButton(QStringLiteral("first"), &top);
        second = new QPushButton(QStringLiteral("second"), &top);
        column->addWidget(first);
        column->addWidget(second);
        EXPECT_TRUE(showActive(&top));
        second->setFocus(Qt::TabFocusReason);
        EXPECT_TRUE(second->hasFocus());
    }
    // A window opened over it, made active (the focus goes into it).
    QDialog *open(bool modal = false)
    {
        auto *dialog = new QDialog(&top);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        auto *field = new QPushButton(QStringLiteral("inside"), dialog);
        field->setFocus();
        modal ? dialog->open() : dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
        dialog->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
        return dialog;
    }
    QWidget top;
    QPushButton *first;
    QPushButton *second;
};

} // namespace

TEST(FocusReturn, TheFocusGoesBackToTheWidgetThatHadItEvenIfItWasDisabledMeanwhile)
{
    Window w;
    ASSERT_FALSE(::testing::Test::HasFailure());
    QDialog *dialog = w.open();
    // Remembered as the window opens, though the focus is in the dialog now.
    FocusReturn *back = FocusReturn::watch(dialog, w.second, &w.top);
    ASSERT_NE(back, nullptr);
    // Disabled while the window is open, as the overview is during a
    // refresh: Qt moves the focus away from it.
    w.second->setEnabled(false);
    dialog->close();
    // Enabled again right after the closing, before the return.
    w.second->setEnabled(true);
    EXPECT_TRUE(spinUntil([&] { return w.second->hasFocus(); }));
    EXPECT_TRUE(w.top.isActiveWindow());
    EXPECT_EQ(FocusReturn::watch(nullptr, &w.top), nullptr);
}

TEST(FocusReturn, AWidgetThatIsGoneOrStillDisabledLeavesTheFocusToTheFallback)
{
    for (const bool deleted : {true, false}) {
        SCOPED_TRACE(deleted ? "deleted" : "disabled");
        Window w;
        ASSERT_FALSE(::testing::Test::HasFailure());
        QPointer<QDialog> dialog = w.open();
        FocusReturn::watch(dialog, w.second, w.first);
        if (deleted)
            delete w.second;
        else
            w.second->setEnabled(false);
        delete dialog; // deleted rather than closed: the return still comes
        EXPECT_TRUE(spinUntil([&] { return w.first->hasFocus(); }));
    }
}

TEST(FocusReturn, AClosingThatLeadsToAnotherModalWindowReturnsWhenThatOneCloses)
{
    Window w;
    ASSERT_FALSE(::testing::Test::HasFailure());
    QDialog *question = w.open(true);
    FocusReturn::watch(question, w.second, &w.top);
    QPointer<QDialog> progress;
    // The question's answer opens a progress window as it closes.
    QObject::connect(question, &QDialog::finished, &w.top, [&] { progress = w.open(true); });
    question->accept();
    ASSERT_TRUE(spinUntil([&] { return progress && progress->isActiveWindow(); }));
    // Give the return its chance to run: it waits for the progress window.
    QTest::qWait(50);
    EXPECT_FALSE(w.second->hasFocus());
    EXPECT_TRUE(progress->isActiveWindow());
    progress->close();
    EXPECT_TRUE(spinUntil([&] { return w.second->hasFocus(); }));
}
