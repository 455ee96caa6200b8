#pragma once

#include <QColor>
#include <QFont>

// The shared look of the desktop interface: the desktop's default
// sans-serif font at the sizes the widgets use, and the neutral colours
// next to the category colours (PhotoCategories::colour).
class InterfaceStyle {
public:
    InterfaceStyle() = delete;

    // The application's font at `pointSize` (the desktop's default family).
    static QFont font(qreal pointSize, bool bold = false);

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
