#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// Keeps what the diagnostics package promises out of the files it packs:
// device serial numbers and UDIDs appear only as their last four characters,
// and the user's name does not appear at all.
//
//   - Each known device identifier (of at least five characters; a shorter
//     one shows nothing more than its last four anyway) is replaced wherever
//     it occurs, in any letter case, with and without its dashes, by its
//     shortened form ("…" and its last four characters; only "…" for one
//     shorter than eight).
//   - Identifiers of devices the package does not know (older log files
//     speak of earlier devices) are shortened where they can be recognised:
//     a value after a label such as "Serial Number:", "UDID:" or
//     "serialNumberForHashing:", and anything shaped like a UDID (forty hex
//     digits, or eight and sixteen joined by a dash).
//   - The home folder becomes "~", and the login name, where it is a segment
//     of a path ("/media/<name>/…"), becomes "…".
//
// Texts (log files, XML property lists) are rewritten with the shortened
// forms. Binary content is masked instead, keeping its length, so that its
// structure holds: all but the last four characters of an identifier become
// '*'. A binary property list is read and written again with every string,
// key and data value treated. A photo database is rewritten through SQLite
// (every text value shortened, every blob masked), compacted into a single
// file without its write-ahead log or free pages (where deleted rows linger),
// and finally swept as binary content for anything left (the schema text).
class IdentifierRedactor {
public:
    // `identifiers`: the serial numbers and UDIDs of the devices the package
    // speaks of. `homeFolder`, `userName`: the user's; empty: not treated.
    IdentifierRedactor(const QStringList &identifiers, const QString &homeFolder, const QString &userName);

    // The home folder and login name of the user running the program.
    static QString currentHomeFolder();
    static QString currentUserName();

    // An identifier as the package writes it: its last four characters after
    // an ellipsis, or only the ellipsis for one shorter than eight.
    static QString shortened(const QString &identifier);

    QByteArray redactText(const QByteArray &text) const;
    // Same length as `bytes`; known identifiers only (patterns need text).
    QByteArray maskBytes(const QByteArray &bytes) const;
    // Whether a known identifier (or the home folder) is still in `bytes`.
    bool containsAny(const QByteArray &bytes) const;
    QVariant redactValue(const QVariant &value) const;

    // Treats the file at `path` in place: a binary property list as such,
    // anything else as text. False with `*error` when it cannot be read or
    // written (the caller then leaves the file out).
    bool redactFile(const QString &path, QString *error) const;
    // Masks the file at `path` in place, keeping its length.
    bool maskFile(const QString &path, QString *error) const;
    // Rewrites the SQLite database at `path` (its "-wal" and "-shm" files
    // beside it are taken in and removed) as one treated file at `path`.
    // False with `*error` when it is no database SQLite can read and
    // rewrite; the files at `path` are then left as they were.
    bool redactDatabase(const QString &path, QString *error) const;

private:
    struct Needle {
        QByteArray text;        // as it may occur, matched without regard to ASCII case
        QByteArray replacement; // the shortened form (texts)
        bool wholeSegment = false;
    };
    // `text` with every known identifier replaced by its shortened form.
    QByteArray replaceKnown(const QByteArray &text) const;

    QList<Needle> needles_;
};
