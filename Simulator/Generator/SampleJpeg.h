#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

// Sample pictures for simulated devices, and their JPEG encoding with an
// EXIF orientation tag.
//
// A scene is drawn upright (as the user should see it): a diagonal gradient
// of one hue, a sun and a horizon, and a white block with a red core in the
// top-left corner, so that a picture shown turned or mirrored is easy to
// spot. The stored pixels are the scene turned the other way, so that a
// viewer that applies the EXIF orientation shows the scene upright.
class SampleJpeg {
public:
    SampleJpeg() = delete;

    // The upright scene, `size` being the size as displayed. `hue` is in
    // degrees; an edited scene has the opposite hue and a white frame.
    static QImage scene(const QSize &size, int hue, bool edited = false);
    // The pixels to store for an upright picture shown with EXIF
    // `orientation` (1, 3, 6 or 8; anything else is stored as it is).
    static QImage stored(const QImage &upright, int orientation);
    // The display size of stored pixels of `storedSize` under `orientation`.
    static QSize displaySize(const QSize &storedSize, int orientation);

    // JPEG bytes of `image`; with an orientation, an EXIF APP1 segment that
    // holds only the orientation tag follows the start-of-image marker.
    // Empty when the image does not encode.
    static QByteArray encode(const QImage &image, int quality, int orientation = 0);
    // `jpeg` with an EXIF orientation segment inserted after its
    // start-of-image marker; empty when `jpeg` does not start with one.
    static QByteArray withOrientation(const QByteArray &jpeg, int orientation);
};
