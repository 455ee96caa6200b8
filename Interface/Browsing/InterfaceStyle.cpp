/*
 * Builds interface fonts from the application font, sized in pixels, never below one.
 */
#include "InterfaceStyle.h"

#include <QGuiApplication>

QFont InterfaceStyle::font(qreal designSize, bool bold)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(qMax(1, qRound(designSize)));
    font.setBold(bold);
    return font;
}
