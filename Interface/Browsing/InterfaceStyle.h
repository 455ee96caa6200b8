#pragma once

#include <QColor>
#include <QFont>

// The shared look of the desktop interface: the desktop's default
// sans-serif font at the sizes the widgets use, and the neutral colours
// next to the category colours (PhotoCategories::colour).
class InterfaceStyle {
public:
    InterfaceStyle() = delete;

    // The desktop's default sans-serif at a size of the interface's design,
    // whose points are device-independent pixels (a 12-point title is 12
    // pixels high on a scale-1 screen and stays in proportion to the
    // 104-point tiles and the other pictures at every scale).
    static QFont font(qreal designSize, bool bold = false);

    static QColor titleColour() { return QColor(112, 115, 116); }      // normal button and entry titles
    static QColor activeTitleColour() { return QColor(3, 122, 199); }  // hovered or pressed button titles
    static QColor emptyColour() { return QColor(186, 186, 186); }      // titles of empty categories
    static QColor nameColour() { return QColor(80, 80, 80); }          // overview name buttons
    static QColor inactiveNameColour() { return QColor(173, 173, 173); }
    static QColor textColour() { return QColor(40, 42, 44); }          // body text of windows
    static QColor panelColour() { return QColor(240, 240, 240); }      // plain panels (0.9375 grey)
    static QColor linkColour() { return QColor(3, 122, 199); }
    static QColor failureColour() { return QColor(192, 57, 43); }
};
