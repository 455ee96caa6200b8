#pragma once

#include <QString>

// One media file of a camera: the folder it is in (relative to the device's
// media area, for example "DCIM/100APPLE") and its name. Two files of one
// name in different folders are different items.
struct ICCameraItem {
    QString folder;
    QString name;

    QString path() const { return folder + '/' + name; }
    bool operator==(const ICCameraItem &other) const { return folder == other.folder && name == other.name; }
};
