#include "NVXBGColoerView.h"

#include "InterfaceStyle.h"

#include <QPaintEvent>
#include <QPainter>

NVXBGColoerView::NVXBGColoerView(QWidget *parent) : QWidget(parent), background_(InterfaceStyle::panelColour()) {}

void NVXBGColoerView::setBackground(const QColor &colour)
{
    background_ = colour;
    update();
}

void NVXBGColoerView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), background_);
}
