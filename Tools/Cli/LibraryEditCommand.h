#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// snapvale-cli import, import-folder, rename-album, add-to-album,
// delete-photos and delete-albums: one library edit on a simulated device,
// run through the same operation the application's views start, with its
// progress on standard error and each item's result (or the edit's outcome)
// on standard output. Exit status 0 only when the device applied everything
// asked for; 1 otherwise; 2 for a usage error.
class LibraryEditCommand {
public:
    enum class Kind { Import, ImportFolder, RenameAlbum, AddToAlbum, DeletePhotos, DeleteAlbums };

    Kind kind = Kind::Import;
    QString deviceFolder;
    QString deviceUdid;  // a real device, when no folder is given (empty: the first attached)
    QStringList pictures;  // import: computer files
    QString folder;        // import-folder
    int albumKey = 0;      // --album; 0: none
    QString newAlbum;      // import --new-album
    QString title;         // rename-album --to
    QList<int> photoKeys;  // add-to-album, delete-photos
    QList<int> albumKeys;  // delete-albums
    bool confirmed = false;

    int run();
};
