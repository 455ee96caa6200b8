#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>

// The application's pictures, loaded by name.
//
// Every picture is an SVG drawing under the resource prefix /images, named
// after the picture (a trailing ".png" of a name is ignored, so "tips" and
// "tips.png" are the same picture). Pictures are rendered for the device
// pixel ratio they are asked for, so they stay crisp on HiDPI screens; the
// answered pixmap carries that ratio and has the drawing's own size in
// device-independent pixels. A name without a drawing answers a null pixmap
// (drawn as nothing) and is remembered, so tests and the gallery can tell.
class Artwork {
public:
    Artwork() = delete;

    // The picture at its own size for `devicePixelRatio`.
    static QPixmap pixmap(const QString &name, qreal devicePixelRatio = 1.0);
    // The picture rendered to `size` (device-independent pixels).
    static QPixmap pixmap(const QString &name, const QSize &size, qreal devicePixelRatio);
    // The drawing's own size; empty for a missing picture.
    static QSize naturalSize(const QString &name);
    static bool exists(const QString &name);

    // Names asked for that have no drawing, in the order first asked.
    static QStringList missingNames();
    static void clearMissingNames();

private:
    static QString resourcePath(const QString &name);
};
