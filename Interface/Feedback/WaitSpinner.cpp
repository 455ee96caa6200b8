/*
 * Animates a waiting indicator by advancing an eight-step counter on a 90 ms timer and repainting.
 * Once an outcome is set, it draws a tick or an exclamation mark in place of the ring. The timer
 * being active is what makes the state Waiting; once the timer stops, state reports the stored
 * outcome.
 */
#include "WaitSpinner.h"

#include "Artwork.h"
#include "InterfaceStyle.h"

#include <QPainter>
#include <QTimer>

WaitSpinner::WaitSpinner(QWidget *parent) : QWidget(parent), timer_(new QTimer(this))
{
    setFixedSize(sizeHint());
    timer_->setInterval(90);
    connect(timer_, &QTimer::timeout, this, [this] {
        // Eight steps of 45 degrees make a full turn, so the ring goes round once every 720 ms.
        step_ = (step_ + 1) % 8;
        update();
    });
}

void WaitSpinner::start()
{
    // Starting clears an earlier Done or Failed, so a stop after this start reports Stopped rather
    // than the old outcome.
    outcome_ = State::Stopped;
    timer_->start();
}

void WaitSpinner::stop()
{
    timer_->stop();
}

void WaitSpinner::showDone()
{
    timer_->stop();
    outcome_ = State::Done;
    update();
}

void WaitSpinner::showFailed()
{
    timer_->stop();
    outcome_ = State::Failed;
    update();
}

WaitSpinner::State WaitSpinner::state() const
{
    // stop alone keeps the stored outcome, so a stopped spinner reads Stopped unless showDone or
    // showFailed ran after the last start.
    return timer_->isActive() ? State::Waiting : outcome_;
}

bool WaitSpinner::isSpinning() const
{
    return timer_->isActive();
}

void WaitSpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Outcomes are drawn as shapes scaled to the widget. At 48 by 48 the circle is 40 across, the
    // stroke is about 4.4 wide, and u is 4.
    if (state() == State::Done || state() == State::Failed) {
        // A filled circle with a white tick, or with a white exclamation mark.
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal side = qMin(width(), height()) - 8.0;
        const QRectF circle((width() - side) / 2.0, (height() - side) / 2.0, side, side);
        const bool done = state() == State::Done;
        painter.setPen(Qt::NoPen);
        painter.setBrush(done ? InterfaceStyle::linkColour(palette()) : InterfaceStyle::failureColour(palette()));
        painter.drawEllipse(circle);
        QPen pen(Qt::white, side / 9.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        const QPointF c = circle.center();
        const qreal u = side / 10.0;
        if (done) {
            const QPointF tick[] = {c + QPointF(-2.6 * u, 0.2 * u), c + QPointF(-0.8 * u, 2.0 * u),
                                    c + QPointF(2.8 * u, -1.8 * u)};
            painter.drawPolyline(tick, 3);
        } else {
            painter.drawLine(c + QPointF(0, -2.8 * u), c + QPointF(0, 0.9 * u));
            painter.drawPoint(c + QPointF(0, 2.7 * u));
        }
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(width() / 2.0, height() / 2.0);
    // The ring pixmap is turned about the widget centre by 45 degrees per step.
    painter.rotate(step_ * 45.0);
    const QPixmap ring = Artwork::pixmap(QStringLiteral("loading"), size(), devicePixelRatioF());
    painter.drawPixmap(QPointF(-width() / 2.0, -height() / 2.0), ring);
}
