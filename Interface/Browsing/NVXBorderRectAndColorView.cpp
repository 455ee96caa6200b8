/*
 * Paints a rounded frame filled with a background colour and stroked with a line colour and width.
 * Each setter stores its value and schedules a repaint. Here a colour that is not set falls back
 * to the palette's background or to the style's line colour.
 */
#include "NVXBorderRectAndColorView.h"

#include "InterfaceStyle.h"

#include <QPainter>
#include <QPainterPath>

NVXBorderRectAndColorView::NVXBorderRectAndColorView(QWidget *parent)
    : QWidget(parent)
{
}

QColor NVXBorderRectAndColorView::background() const
{
    return background_.isValid() ? background_ : palette().color(backgroundRole());
}

QColor NVXBorderRectAndColorView::lineColor() const
{
    return lineColour_.isValid() ? lineColour_ : InterfaceStyle::lineColour(palette());
}

void NVXBorderRectAndColorView::setBackground(const QColor &colour)
{
    background_ = colour;
    update();
}

void NVXBorderRectAndColorView::setBorderLineSize(double width)
{
    lineWidth_ = width > 0 ? width : 1.0;
    update();
}

void NVXBorderRectAndColorView::setLineColor(const QColor &colour)
{
    lineColour_ = colour;
    update();
}

void NVXBorderRectAndColorView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Insetting by half the pen width plus one pixel keeps the whole stroke inside the widget.
    // With width 2, the frame lies 2 pixels in from each edge.
    const qreal inset = lineWidth_ / 2 + 1;
    const QRectF frame = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QPainterPath path;
    // Corners use a 5-pixel radius; the same path is filled and then stroked.
    path.addRoundedRect(frame, 5, 5);
    painter.fillPath(path, background());
    painter.setPen(QPen(lineColor(), lineWidth_));
    painter.drawPath(path);
}
