#pragma once

#include "DeviceSession.h"
#include "DeviceRecord.h"

#include <QString>
#include <QStringList>

#include <cstdio>

// What the application does when a device is ready, through the same device
// session: the database presence test and the load on the session's worker
// while this thread keeps hearing device events, then every display
// thumbnail through the session's loader; with the listing of every category
// and album with each record's thumbnail and whether it exists, and the count
// lines of the main window's log block.
//
// The listing is written as it goes, in listing order: a few thumbnails are
// fetched ahead of the record being written, and each record is written as
// soon as its thumbnail is there. So the memory stays that of the loaded
// lists and the loader's bounded cache, however large the library, and
// nothing of the listing is kept once written.
class DeviceLoad {
public:
    enum class Format { Text, Json };
    // Thumbnail requests asked for at a time ahead of the record being
    // written, and the loader's threads.
    static constexpr int kAhead = 32;
    static constexpr int kLoaderThreads = 3;
    // Decoded thumbnails the loader may keep (the listing shows none).
    static constexpr qint64 kCacheBytes = qint64(4) << 20;

    // Loads the record's library, then fetches every thumbnail and writes the
    // listing to `out`. False with a message when another process works on
    // the device, it has no photo database or its library could not be read
    // (nothing is written then), or when it leaves or the output fails while
    // the listing is being written (the listing then ends where it was).
    bool run(const DeviceRecordPtr &record, Format format, FILE *out, QString *error);

    // What of the library could not be read although the rest was (a damaged
    // write-ahead log); empty when nothing is missing. The listing says it
    // as well.
    QString libraryNotice() const { return lists_.libraryNotice; }
    // The main window's count lines, also written to the application log.
    QStringList countLines() const;

private:
    DeviceRecordPtr record_;
    DeviceLists lists_;
};
