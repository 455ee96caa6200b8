#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class QIODevice;

// Writes zip archives with minizip: every entry deflated at level 9, dated
// one day before the time of packing, named in UTF-8, in the Zip64 form when
// it is 4 GiB or larger. Every minizip result is checked; an archive that
// could not be written completely is reported as a failure, never handed
// on as if it were whole.
//
// Only regular files are packed. A folder is walked without following
// symbolic links: a link (to a file or a folder) and anything that is not a
// regular file or folder is left out and named in `skipped`. Files whose
// relative path holds ".DS_Store" are left out silently.
class ZipWriter {
public:
    ZipWriter() = delete;

    struct Entry {
        QString name;       // name in the archive, "/"-separated
        QString sourcePath; // the file packed under that name
    };

    // Entries of a file at or below this size are written in the classic
    // form; larger ones need the Zip64 extension.
    static constexpr qint64 kZip64Threshold = 0xFFFFFFFFLL - 1;

    // The entries for `localPath`: every regular file below a folder, named
    // by its path relative to the folder (sorted, so archives are
    // reproducible); a file alone is one entry named by its file name.
    // Nothing for a path that does not exist or is a symbolic link.
    static QList<Entry> entriesFor(const QString &localPath, QStringList *skipped = nullptr);

    // Writes an archive of `entries` to `out`, which must be open for writing
    // and seekable. Answers false with `*error` set when any file cannot be
    // read (a symbolic link put in a file's place is refused) or any write
    // fails; `out` then holds no usable archive. `entryTime` is the time each
    // entry is dated with (local time).
    static bool zipToDevice(QIODevice *out, const QList<Entry> &entries, const QDateTime &entryTime,
                            QString *error = nullptr);

    // Archives `localPath` (a folder or a file) into `zipPath`, replacing an
    // archive there only when the new one is complete (a failed write leaves
    // what was there). Entries are dated one day before now. A `localPath`
    // that does not exist writes nothing and answers false.
    static bool zipByPath(const QString &zipPath, const QString &localPath, QString *error = nullptr,
                          QStringList *skipped = nullptr);

    // One day before `now`: the date given to every entry.
    static QDateTime entryTimeFor(const QDateTime &now) { return now.addSecs(-86400); }
};
