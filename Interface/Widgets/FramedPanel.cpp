/*
 * Paints a rounded frame with a fill and a line. Each colour falls back to a palette-derived one
 * when no valid colour is set. Each setter stores its value and schedules a repaint.
 */
#include "FramedPanel.h"

#include "InterfaceStyle.h"

#include <QPainter>
#include <QPainterPath>

FramedPanel::FramedPanel(QWidget *parent)
    : QWidget(parent)
{
}

QColor FramedPanel::background() const
{
    return background_.isValid() ? background_ : palette().color(backgroundRole());
}

QColor FramedPanel::lineColor() const
{
    return lineColour_.isValid() ? lineColour_ : InterfaceStyle::lineColour(palette());
}

void FramedPanel::setBackground(const QColor &colour)
{
    background_ = colour;
    update();
}

void FramedPanel::setBorderLineSize(double width)
{
    // A width of zero or less becomes 1, so the line never disappears or turns negative.
    lineWidth_ = width > 0 ? width : 1.0;
    update();
}

void FramedPanel::setLineColor(const QColor &colour)
{
    lineColour_ = colour;
    update();
}

void FramedPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Insetting by half the line width plus one pixel keeps the stroke and its antialiased edge
    // inside the widget; a width of 2 gives an inset of 2.
    const qreal inset = lineWidth_ / 2 + 1;
    const QRectF frame = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QPainterPath path;
    path.addRoundedRect(frame, 5, 5);
    painter.fillPath(path, background());
    painter.setPen(QPen(lineColor(), lineWidth_));
    painter.drawPath(path);
}
