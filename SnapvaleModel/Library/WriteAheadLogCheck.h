#pragma once

#include <QString>

// A device's photo database keeps its latest changes in its write-ahead log
// ("Photos.sqlite-wal") until they are copied into the database file.
// SQLite reads a log whose header or first change does not check out as if
// it were empty, without a word: every picture added since the last copy
// into the database would silently be missing from the listing. This check
// reads the log of a working copy before SQLite first opens it (opening
// may fold the log into the database and remove it) and says what of it
// cannot be used.
class WriteAheadLogCheck {
public:
    WriteAheadLogCheck() = delete;

    // Why the log beside `databasePath` ("<databasePath>-wal") cannot be
    // used in full, in words a person can read; empty when there is none,
    // it is empty, or every change in it can be read. Reads the file only.
    static QString problem(const QString &databasePath);
};
