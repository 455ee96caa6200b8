#pragma once

#include <QList>
#include <QString>

// snapvale-cli delete-camera-roll: deletes the chosen Camera Roll pictures
// (by key) through the device's camera, as the Camera Roll view does after
// its confirmation (here: --yes), and prints each picture's outcome. Exit
// status 1 when any chosen picture was not deleted.
class DeleteCameraRollCommand {
public:
    QString deviceFolder;
    QString deviceUdid;  // a real device, when no folder is given (empty: the first attached)
    QList<int> photoKeys;
    bool confirmed = false;

    // The exit status; 2 for a usage error.
    int run();
};
