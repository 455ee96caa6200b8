/*
 * Derives the interface's font and colours from a palette. Most colours are mixes of the
 * window-text and window colours at fixed amounts, so they follow any theme. linkColour and
 * failureColour choose by isDark. fillBand paints a vertical gradient built from the same kind of
 * mixes.
 */
#include "InterfaceStyle.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>

QFont InterfaceStyle::font(qreal designSize, bool bold)
{
    QFont font = QGuiApplication::font();
    // The size is rounded and kept at least 1, so 10.6 gives 11 pixels and 0.3 gives 1.
    font.setPixelSize(qMax(1, qRound(designSize)));
    font.setBold(bold);
    return font;
}

QColor InterfaceStyle::mix(const QColor &from, const QColor &to, qreal amount)
{
    // The amount is clamped to 0 to 1. Each channel, alpha included, is interpolated and rounded,
    // so mixing 0 and 255 at 0.42 gives 107.
    const qreal t = qBound<qreal>(0, amount, 1);
    const auto channel = [t](int a, int b) { return qRound(a + (b - a) * t); };
    return QColor(channel(from.red(), to.red()), channel(from.green(), to.green()), channel(from.blue(), to.blue()),
                  channel(from.alpha(), to.alpha()));
}

bool InterfaceStyle::isDark(const QPalette &p)
{
    // A theme counts as dark when the window is less light than its text; equal lightness counts
    // as light.
    return p.color(QPalette::Window).lightness() < p.color(QPalette::WindowText).lightness();
}

QColor InterfaceStyle::titleColour(const QPalette &p)
{
    return mix(p.color(QPalette::WindowText), p.color(QPalette::Window), 0.42);
}

QColor InterfaceStyle::activeTitleColour(const QPalette &p)
{
    return linkColour(p);
}

QColor InterfaceStyle::emptyColour(const QPalette &p)
{
    // A higher amount moves further from the text towards the window, so this 0.68 colour is
    // fainter than the 0.42 title colour.
    return mix(p.color(QPalette::WindowText), p.color(QPalette::Window), 0.68);
}

QColor InterfaceStyle::nameColour(const QPalette &p)
{
    return mix(p.color(QPalette::WindowText), p.color(QPalette::Window), 0.25);
}

QColor InterfaceStyle::inactiveNameColour(const QPalette &p)
{
    return mix(p.color(QPalette::WindowText), p.color(QPalette::Window), 0.6);
}

QColor InterfaceStyle::textColour(const QPalette &p)
{
    return p.color(QPalette::WindowText);
}

QColor InterfaceStyle::quietTextColour(const QPalette &p)
{
    return mix(p.color(QPalette::WindowText), p.color(QPalette::Window), 0.45);
}

QColor InterfaceStyle::panelColour(const QPalette &p)
{
    return p.color(QPalette::Window);
}

QColor InterfaceStyle::cardColour(const QPalette &p)
{
    return p.color(QPalette::Base);
}

QColor InterfaceStyle::sideColour(const QPalette &p)
{
    return mix(p.color(QPalette::Window), p.color(QPalette::Base), 0.5);
}

QColor InterfaceStyle::lineColour(const QPalette &p)
{
    return mix(p.color(QPalette::Window), p.color(QPalette::WindowText), 0.2);
}

// The highlight colour, brightened towards the text on a dark theme so a
// link or a hovered title stays readable on the dark ground.
QColor InterfaceStyle::linkColour(const QPalette &p)
{
    const QColor accent = p.color(QPalette::Highlight);
    // On a light theme the highlight is instead darkened by darker(115), dividing its brightness
    // by 1.15.
    return isDark(p) ? mix(accent, p.color(QPalette::WindowText), 0.3) : QColor::fromRgba(accent.darker(115).rgba());
}

QColor InterfaceStyle::failureColour(const QPalette &p)
{
    // The failure colour is not mixed from the palette; only the theme's darkness picks between
    // the two fixed colours.
    return isDark(p) ? QColor(240, 113, 98) : QColor(192, 57, 43);
}

void InterfaceStyle::fillBand(QPainter &painter, const QRect &area, const QPalette &p, bool pressed)
{
    const QColor window = p.color(QPalette::Window);
    const QColor top = mix(window, p.color(QPalette::WindowText), pressed ? 0.02 : 0.07);
    // The gradient ends one past bottom(), because QRect's bottom() is the last row inside the
    // area.
    QLinearGradient band(0, area.top(), 0, area.bottom() + 1);
    band.setColorAt(0, top);
    // A pressed band starts only 2 percent towards the text and ends slightly towards the shadow
    // colour, so it looks flatter and darker than the 7 percent top of a normal band.
    band.setColorAt(1, pressed ? mix(window, p.color(QPalette::Shadow), 0.1) : window);
    painter.fillRect(area, band);
}
