#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

class QPainter;
class QRect;

// The shared look of the desktop interface: the desktop's default
// sans-serif font at the sizes the widgets use, and the neutral colours
// next to the category colours (PhotoCategories::colour). Every colour is
// taken from, or mixed out of, the palette it is given (the palette of the
// widget that paints), so the interface follows a light or a dark desktop
// theme alike.
class InterfaceStyle {
public:
    InterfaceStyle() = delete;

    // The desktop's default sans-serif at a size of the interface's design,
    // whose points are device-independent pixels (a 12-point title is 12
    // pixels high on a scale-1 screen and stays in proportion to the
    // 104-point tiles and the other pictures at every scale).
    static QFont font(qreal designSize, bool bold = false);

    // `from` moved by `amount` (0 to 1) towards `to`, in every channel.
    static QColor mix(const QColor &from, const QColor &to, qreal amount);
    // Whether the palette's windows are dark (light text on a dark ground).
    static bool isDark(const QPalette &p);

    static QColor titleColour(const QPalette &p);        // normal button and entry titles
    static QColor activeTitleColour(const QPalette &p);  // hovered or pressed button titles
    static QColor emptyColour(const QPalette &p);        // titles of empty categories
    static QColor nameColour(const QPalette &p);         // overview name buttons
    static QColor inactiveNameColour(const QPalette &p);
    static QColor textColour(const QPalette &p);         // body text of windows
    static QColor quietTextColour(const QPalette &p);    // secondary text: figures, hints
    static QColor panelColour(const QPalette &p);        // plain panels
    static QColor cardColour(const QPalette &p);         // raised cards and boxes (white on a light theme)
    static QColor sideColour(const QPalette &p);         // side bars, a shade off the window
    static QColor lineColour(const QPalette &p);         // thin frames and separators
    static QColor linkColour(const QPalette &p);
    static QColor failureColour(const QPalette &p);

    // Fills `area` as a band of the window's colour, a shade lighter at the
    // top (darker when `pressed`): what replaces the drawn bands and
    // backgrounds, made for a light theme, under a dark one.
    static void fillBand(QPainter &painter, const QRect &area, const QPalette &p, bool pressed = false);
};
