#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QAbstractButton;

// The keyboard among the buttons of a bar (a row) or of a menu column: the
// arrows along it (Left/Right for a row, Up/Down for a column) move the
// focus to the previous or next button that is enabled and shown, stopping
// at the ends; Enter and Return press the focused button (Space does by
// itself).
//
// With `oneTabStop` the buttons are a single stop of the Tab chain: only
// one of them takes the focus by Tab (the one chosen with setTabStop, or
// the one that had the focus last), the others only by the arrows. The
// stop moves to the first usable button when it is disabled.
class ButtonKeyNavigation : public QObject {
    Q_OBJECT
public:
    ButtonKeyNavigation(Qt::Orientation orientation, bool oneTabStop, QObject *parent = nullptr);

    void addButton(QAbstractButton *button);
    QList<QAbstractButton *> buttons() const;
    void setTabStop(QAbstractButton *button);
    QAbstractButton *tabStop() const { return stop_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool usable(const QAbstractButton *button) const;
    void applyTabStop();

    Qt::Orientation orientation_;
    bool oneTabStop_;
    QList<QPointer<QAbstractButton>> buttons_;
    QPointer<QAbstractButton> stop_;
};
