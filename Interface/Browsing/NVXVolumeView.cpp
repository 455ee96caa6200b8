/*
 * Paints one named artwork image stretched over the whole widget at the device pixel ratio;
 * setting the same name again skips the repaint.
 */
#include "NVXVolumeView.h"

#include "Artwork.h"

#include <QPainter>

NVXVolumeView::NVXVolumeView(const QString &imageName, QWidget *parent) : QWidget(parent), imageName_(imageName)
{
    update();
}

void NVXVolumeView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawPixmap(rect(), Artwork::pixmap(imageName_, size(), devicePixelRatioF()));
}

void NVXVolumeView::setImageName(const QString &imageName)
{
    if (imageName_ == imageName)
        return;
    imageName_ = imageName;
    update();
}
