/*
 * Reads a zip archive back into memory for assertions, keyed by entry name. readZip walks the
 * entries from the first one, opening each and reading it fully. A failure to get an entry's info,
 * open it, read it or close it stops the walk and leaves ok false. Entries already read stay in
 * the map.
 */
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QMap>
#include <QString>

#include <unzip.h>

// Reads back an archive with minizip's reader, checking every entry's CRC.
struct ZipEntry {
    // Compression method and general-purpose flag word as stored in the archive.
    QByteArray content;
    QDateTime time; // local time, as stored
    int method = -1;
    unsigned long flags = 0;
};

struct ZipContents {
    bool ok = false;
    // A QMap, so keys() come out sorted and a repeated name keeps only the last entry read.
    QMap<QString, ZipEntry> entries;
};

inline ZipContents readZip(const QString &path)
{
    ZipContents out;
    unzFile zip = unzOpen64(QFile::encodeName(path).constData());
    if (!zip)
        return out;
    bool ok = true;
    for (int rc = unzGoToFirstFile(zip); ok && rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
        unz_file_info64 info{};
        char name[1024] = {};
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK
            || unzOpenCurrentFile(zip) != UNZ_OK) {
            ok = false;
            break;
        }
        ZipEntry entry;
        char buffer[65536];
        int n = 0;
        // A return of 0 ends the entry; a negative value is a read error and makes ok false below.
        while ((n = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0)
            entry.content.append(buffer, n);
        ok = n == 0 && unzCloseCurrentFile(zip) == UNZ_OK; // UNZ_CRCERROR for a damaged entry
        const tm_unz &t = info.tmu_date;
        // tm_unz counts months from 0, hence the + 1.
        entry.time = QDateTime(QDate(int(t.tm_year), int(t.tm_mon) + 1, int(t.tm_mday)),
                               QTime(int(t.tm_hour), int(t.tm_min), int(t.tm_sec)));
        entry.method = int(info.compression_method);
        entry.flags = info.flag;
        out.entries.insert(QString::fromUtf8(name), entry);
    }
    unzClose(zip);
    out.ok = ok;
    return out;
}
