#pragma once

#include <QWidget>

class QTimer;

// The turning ring of dots ("loading") that shows a window is waiting.
class WaitSpinner : public QWidget {
    Q_OBJECT
public:
    explicit WaitSpinner(QWidget *parent = nullptr);
    void start();
    void stop();
    bool isSpinning() const;
    QSize sizeHint() const override { return QSize(48, 48); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTimer *timer_;
    int step_ = 0;
};
