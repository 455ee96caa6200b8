/*
 * Maps each PhotoCategory value to what the interface shows for it: a colour, picture-name
 * prefixes for menu entries and name buttons, a grid mark, a localized name, whether an empty
 * category opens, and the matching session list. Each function is one switch that covers all five
 * enumerators. MyAlbums and SingleAlbum share colour, prefixes and name, and differ only in mark
 * and list.
 */
#include "PhotoCategory.h"

#include "DeviceSession.h"

#include "Localization.h"

QColor PhotoCategories::colour(PhotoCategory category)
{
    switch (category) {
    case PhotoCategory::CameraRoll: return QColor(83, 121, 189);
    case PhotoCategory::PhotoLibrary: return QColor(201, 133, 56);
    case PhotoCategory::PhotoStream: return QColor(107, 177, 27);
    case PhotoCategory::MyAlbums:
    case PhotoCategory::SingleAlbum: return QColor(211, 140, 19);
    }
    // Reached only for a value outside the five enumerators; the result is a default, invalid
    // QColor.
    return {};
}

QString PhotoCategories::menuPrefix(PhotoCategory category)
{
    switch (category) {
    case PhotoCategory::CameraRoll: return QStringLiteral("menu-camera-roll");
    case PhotoCategory::PhotoLibrary: return QStringLiteral("menu-photo-library");
    case PhotoCategory::PhotoStream: return QStringLiteral("menu-photo-stream");
    case PhotoCategory::MyAlbums:
    case PhotoCategory::SingleAlbum: return QStringLiteral("menu-albums");
    }
    return {};
}

QString PhotoCategories::namePrefix(PhotoCategory category)
{
    switch (category) {
    case PhotoCategory::CameraRoll: return QStringLiteral("camera-roll-");
    case PhotoCategory::PhotoLibrary: return QStringLiteral("photo-library-");
    case PhotoCategory::PhotoStream: return QStringLiteral("photo-stream-");
    case PhotoCategory::MyAlbums:
    case PhotoCategory::SingleAlbum: return QStringLiteral("albums_");
    }
    return {};
}

QString PhotoCategories::mark(PhotoCategory category)
{
    switch (category) {
    case PhotoCategory::CameraRoll: return QStringLiteral("CAMERA");
    case PhotoCategory::PhotoLibrary: return QStringLiteral("LIBRARY");
    case PhotoCategory::PhotoStream: return QStringLiteral("STREAM");
    case PhotoCategory::MyAlbums: return QStringLiteral("ALBUMS");
    // This is the only mapping where the two album categories differ: the albums grid and a single
    // album's grid carry separate marks.
    case PhotoCategory::SingleAlbum: return QStringLiteral("SINGLE");
    }
    return {};
}

QString PhotoCategories::displayName(PhotoCategory category)
{
    switch (category) {
    case PhotoCategory::CameraRoll: return Localization::text("DeviceOptions_DeviceBaseInfo_CameraRoll");
    case PhotoCategory::PhotoLibrary: return Localization::text("DeviceOptions_DeviceBaseInfo_PhotoLibrary");
    case PhotoCategory::PhotoStream: return Localization::text("DeviceOptions_DeviceBaseInfo_PhotoStream");
    case PhotoCategory::MyAlbums:
    case PhotoCategory::SingleAlbum: return Localization::text("DeviceOptions_AlbumButton_MyAlbums");
    }
    return {};
}

bool PhotoCategories::opensWhenEmpty(PhotoCategory category)
{
    // Example: CameraRoll and PhotoStream give false; PhotoLibrary, MyAlbums and SingleAlbum are
    // not excluded here, so they give true.
    return category != PhotoCategory::CameraRoll && category != PhotoCategory::PhotoStream;
}

PhotoList PhotoCategories::listOf(const DeviceLists &lists, PhotoCategory category)
{
    switch (category) {
    case PhotoCategory::CameraRoll: return lists.cameraRoll;
    case PhotoCategory::PhotoLibrary: return lists.photoLibrary;
    case PhotoCategory::PhotoStream: return lists.photoStream;
    case PhotoCategory::MyAlbums: return lists.albums;
    // No session list holds a single album's pictures, so a default-constructed PhotoList is
    // returned; its contents depend on which album is open.
    case PhotoCategory::SingleAlbum: return {};
    }
    return {};
}
