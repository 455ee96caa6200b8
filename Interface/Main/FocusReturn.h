#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

// Gives the keyboard focus back where it was once a window opened over it
// (a wait window, a dialog, the preview) has closed.
//
// Made when the window opens, it remembers the widget that had the focus
// (or is told which one) and, when the window hides or is deleted, gives the
// focus back to it and activates its window: without this the focus stays
// nowhere when the widget was disabled meanwhile (the overview during a
// refresh) or when nothing activates the main window again. The return is
// made after the closing has finished (queued), so the widget can be
// enabled again by then. When the widget is gone, hidden or disabled, the
// fallback gets the focus. When another modal window is open by then (a
// dialog that leads to a progress window), the return waits for that one.
class FocusReturn : public QObject {
    Q_OBJECT
public:
    // Watches `opened`; the focus goes back to the widget that has it now.
    // Answers nullptr (and watches nothing) when `opened` is null.
    static FocusReturn *watch(QWidget *opened, QWidget *fallback = nullptr);
    // The same with the widget to return to given (it may have lost the
    // focus already).
    static FocusReturn *watch(QWidget *opened, QWidget *returnTo, QWidget *fallback);

    QWidget *returnTo() const { return returnTo_; }

signals:
    // The focus was given to `widget` (null: to nobody, everything gone).
    void returned(QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FocusReturn(QWidget *opened, QWidget *returnTo, QWidget *fallback);
    void follow(QWidget *opened);
    void closed();
    void giveBack();

    QPointer<QWidget> opened_;
    QPointer<QWidget> returnTo_;
    QPointer<QWidget> fallback_;
    bool pending_ = false;
};
