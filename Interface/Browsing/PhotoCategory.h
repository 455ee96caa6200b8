#pragma once

#include "PhotoRecord.h"

#include <QColor>
#include <QString>

struct DeviceLists;

// The four categories of a device's pictures and the single album shown
// from My Albums. Widgets recognise a category by this value, never by its
// displayed (localized) name.
enum class PhotoCategory { CameraRoll, PhotoLibrary, PhotoStream, MyAlbums, SingleAlbum };

// What belongs to a category in the interface: its colour, picture name
// prefixes, grid mark and displayed name.
class PhotoCategories {
public:
    PhotoCategories() = delete;

    // The category colour (titles and counts of selected entries, hovered
    // name buttons); the single album takes the albums colour.
    static QColor colour(PhotoCategory category);
    // Picture prefix of the menu entry: "menu-camera-roll" and so on.
    static QString menuPrefix(PhotoCategory category);
    // Picture prefix of the overview name button: "camera-roll-", …, "albums_".
    static QString namePrefix(PhotoCategory category);
    // Mark of a picture grid: "CAMERA", "LIBRARY", "STREAM", "SINGLE"
    // ("ALBUMS" for the albums grid).
    static QString mark(PhotoCategory category);
    // The displayed name, from the localization table.
    static QString displayName(PhotoCategory category);
    // Camera Roll and Photo Stream look empty and do not open when they
    // hold nothing; the Photo Library and My Albums always open (a new
    // picture or album can be made in them).
    static bool opensWhenEmpty(PhotoCategory category);
    // The session's list of a category (the album records for My Albums;
    // nothing for the single album, whose pictures depend on the album).
    static PhotoList listOf(const DeviceLists &lists, PhotoCategory category);
};
