/*
 * Paints a widget in one colour: its own colour if one is set, otherwise the palette's colour for
 * its background role, looked up on every paint.
 */
#include "ColorPanel.h"

#include <QPaintEvent>
#include <QPainter>

ColorPanel::ColorPanel(QWidget *parent) : QWidget(parent) {}

QColor ColorPanel::background() const
{
    // An invalid QColor, the default, means none is set, so setBackground(QColor()) returns the
    // panel to the palette's colour.
    return background_.isValid() ? background_ : palette().color(backgroundRole());
}

void ColorPanel::setBackground(const QColor &colour)
{
    background_ = colour;
    update();
}

void ColorPanel::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), background());
}
