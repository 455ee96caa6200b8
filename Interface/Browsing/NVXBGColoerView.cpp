/*
 * Fills each repainted area with one colour: the one set, or while no valid colour is set, the
 * palette colour of the background role.
 */
#include "NVXBGColoerView.h"

#include <QPaintEvent>
#include <QPainter>

NVXBGColoerView::NVXBGColoerView(QWidget *parent) : QWidget(parent) {}

QColor NVXBGColoerView::background() const
{
    return background_.isValid() ? background_ : palette().color(backgroundRole());
}

void NVXBGColoerView::setBackground(const QColor &colour)
{
    background_ = colour;
    update();
}

void NVXBGColoerView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), background());
}
