#include "InterfaceStyle.h"

#include <QFontDatabase>
#include <QGuiApplication>

QFont InterfaceStyle::font(qreal pointSize, bool bold)
{
    QFont font = QGuiApplication::font();
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}
