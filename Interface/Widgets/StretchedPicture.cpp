/*
 * Paints the named artwork scaled to fill the whole widget at the screen's pixel ratio, and
 * repaints only when a different name is set.
 */
#include "StretchedPicture.h"

#include "Artwork.h"

#include <QPainter>

StretchedPicture::StretchedPicture(const QString &imageName, QWidget *parent) : QWidget(parent), imageName_(imageName)
{
    update();
}

void StretchedPicture::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawPixmap(rect(), Artwork::pixmap(imageName_, size(), devicePixelRatioF()));
}

void StretchedPicture::setImageName(const QString &imageName)
{
    if (imageName_ == imageName)
        return;
    imageName_ = imageName;
    update();
}
