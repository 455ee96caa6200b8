#pragma once

#include <QPalette>
#include <QSize>
#include <QString>

#include <functional>

class QWidget;

// Every widget and window of the desktop interface, filled with the demo
// device's data (a generated simulated device loaded through a device
// session, the way the program loads it), built one scene after another and
// handed to a presenter once shown and settled: the gallery saves each to a
// PNG file, the hover pass moves the pointer across it. A presenter may
// close what it is given (Escape on a dialog); the scenes go on without it.
class GalleryScenes {
public:
    // `window` is a top-level widget, shown; `name` names its picture.
    using Presenter = std::function<void(QWidget *window, const QString &name)>;

    // `scratch` is a folder for the generated devices and files; the caller
    // removes it.
    GalleryScenes(const QString &scratch, Presenter presenter);

    // The main window's size in the main window, overview and browser
    // scenes (the overview alone gets it less the menu and status bars).
    static QSize defaultWindowSize() { return QSize(1000, 680); }
    void setWindowSize(const QSize &size) { windowSize_ = size; }

    // A dark palette for the Fusion style, as a dark desktop theme gives
    // the program: how the windows look under it.
    static QPalette darkPalette();

    // Runs every scene; 0, or 1 when the demo device could not be made or
    // loaded (the reason on standard error). Attaches the device through
    // the simulated device hub and detaches it at the end.
    int run();

private:
    QString scratch_;
    Presenter presenter_;
    QSize windowSize_ = defaultWindowSize();
};
