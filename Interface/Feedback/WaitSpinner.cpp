#include "WaitSpinner.h"

#include "Artwork.h"

#include <QPainter>
#include <QTimer>

WaitSpinner::WaitSpinner(QWidget *parent) : QWidget(parent), timer_(new QTimer(this))
{
    setFixedSize(sizeHint());
    timer_->setInterval(90);
    connect(timer_, &QTimer::timeout, this, [this] {
        step_ = (step_ + 1) % 8;
        update();
    });
}

void WaitSpinner::start()
{
    timer_->start();
}

void WaitSpinner::stop()
{
    timer_->stop();
}

bool WaitSpinner::isSpinning() const
{
    return timer_->isActive();
}

void WaitSpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(width() / 2.0, height() / 2.0);
    painter.rotate(step_ * 45.0);
    const QPixmap ring = Artwork::pixmap(QStringLiteral("loading"), size(), devicePixelRatioF());
    painter.drawPixmap(QPointF(-width() / 2.0, -height() / 2.0), ring);
}
