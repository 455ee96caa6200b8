#pragma once

#include "DeviceRecord.h"

#include <QString>

// The local working copy of a device's photo database: where it lives (the
// device record's own folder) and how it is refreshed from the device.
class WorkingCopy {
public:
    // Where the program keeps what it has of one device (the working copy
    // of its photo database, its display thumbnails, the sync description,
    // scratch files): the record's own session folder, so that no two
    // devices share a file; the temporary folder without a record.
    static QString folder(const DeviceRecordPtr &deviceRecord);
    // Whether the device holds "/PhotoData/Photos.sqlite" with its "-shm"
    // and "-wal" files (tested in that order, stopping at the first missing
    // one). False for a null record or a device that left.
    static bool deviceHasDatabase(const DeviceRecordPtr &deviceRecord);
    // Refreshes the local working copy in the temporary folder: deletes the
    // three local files first (so a stale journal never pairs with a fresh
    // database), then copies each device file that exists. Answers the local
    // "Photos.sqlite" path whether or not the copy succeeded.
    static QString refresh(const DeviceRecordPtr &deviceRecord);
    // The same refresh, telling whether it gave a working copy to read:
    // `error` is empty when the database (and each journal file the device
    // has) was copied, and otherwise says why not (no device, no photo
    // database on it, a copy that failed). A failed copy leaves no local
    // database behind, so nothing stale or partial is read in its place.
    static QString refresh(const DeviceRecordPtr &deviceRecord, QString *error);
    // The same, and `notice` says what of the copied library cannot be read
    // although the rest can (a damaged write-ahead log: WriteAheadLogCheck);
    // empty when everything can.
    static QString refresh(const DeviceRecordPtr &deviceRecord, QString *error, QString *notice);
};
