#pragma once

#include <QObject>
#include <QPalette>

#include <functional>
#include <vector>

class QWidget;

// Keeps colour roles of a widget's palette derived from the palette it
// inherits (its parent's, or the application's for a window): set now and
// set again whenever that palette changes, as when the desktop turns from a
// light to a dark theme while the program runs. The roles it is given are
// the only ones set on the widget itself; every other role goes on
// following the theme.
class PaletteFollower : public QObject {
    Q_OBJECT
public:
    using Derivation = std::function<QColor(const QPalette &inherited)>;

    // `role` of `widget` becomes `derive(inherited palette)`; a later call for
    // the same role replaces the derivation. The follower lives as long as
    // the widget.
    static void follow(QWidget *widget, QPalette::ColorRole role, Derivation derive);
    // The same for the role of a constant one of the inherited palette.
    static void follow(QWidget *widget, QPalette::ColorRole role, QPalette::ColorRole from);

    // The palette `widget` inherits: its parent's, or the application's.
    static QPalette inheritedPalette(const QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit PaletteFollower(QWidget *widget);
    void apply();

    QWidget *widget_;
    std::vector<std::pair<QPalette::ColorRole, Derivation>> roles_;
    bool applying_ = false;
};
