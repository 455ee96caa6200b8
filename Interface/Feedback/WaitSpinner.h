#pragma once

#include <QWidget>

class QTimer;

// The turning ring of dots ("loading") that shows a window is waiting, and,
// once the wait is over, what it came to: a tick when the work is done, an
// exclamation mark when it failed, so a final text never stands beside an
// indicator that still says "waiting".
class WaitSpinner : public QWidget {
    Q_OBJECT
public:
    enum class State { Waiting, Stopped, Done, Failed };
    Q_ENUM(State)

    explicit WaitSpinner(QWidget *parent = nullptr);
    void start();
    void stop();
    bool isSpinning() const;
    // Stops and shows the outcome in place of the ring.
    void showDone();
    void showFailed();
    State state() const;
    QSize sizeHint() const override { return QSize(48, 48); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTimer *timer_;
    int step_ = 0;
    State outcome_ = State::Stopped; // what a stopped indicator shows
};
