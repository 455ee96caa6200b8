#include "NVXBorderRectAndColorView.h"

#include "InterfaceStyle.h"

#include <QPainter>
#include <QPainterPath>

NVXBorderRectAndColorView::NVXBorderRectAndColorView(QWidget *parent)
    : QWidget(parent), background_(InterfaceStyle::panelColour()), lineColour_(0, 0, 0, 51)
{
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
    const qreal inset = lineWidth_ / 2 + 1;
    const QRectF frame = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QPainterPath path;
    path.addRoundedRect(frame, 5, 5);
    painter.fillPath(path, background_);
    painter.setPen(QPen(lineColour_, lineWidth_));
    painter.drawPath(path);
}
