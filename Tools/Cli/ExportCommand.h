#pragma once

#include <QString>
#include <QStringList>

// snapvale-cli export: builds the export request the application would
// (a category or albums, one folder each; chosen pictures, flat), runs the
// export operation, shows its progress from the operation's announcements (a
// bar on a terminal, plain lines otherwise, on standard error) and prints
// each picture's outcome. Exit status 1 when any picture failed. SIGINT and
// SIGTERM cancel the export: the picture being copied is not kept (its
// temporary file is removed), the outcomes so far are printed, and the
// status is 128 + the signal (130, 143).
class ExportCommand {
public:
    QString deviceFolder;
    QString deviceUdid;  // a real device, when no folder is given (empty: the first attached)
    QString target;
    QString category;     // "camera-roll", "library" or "stream"
    QStringList albums;   // album titles
    QList<int> photoKeys; // picture keys
    bool json = false;

    // The exit status; 2 for a request that names nothing to export.
    int run();
};
