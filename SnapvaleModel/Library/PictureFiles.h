#pragma once

#include <QString>
#include <QStringList>

// Files on the computer: their length, the pictures below a folder, the
// pictures a person may import, and free names for new files.
class PictureFiles {
public:
    // Size of the file (symbolic links followed); 0 when it cannot be read,
    // INT32_MAX for files too large for 32 bits.
    static qint32 fileLength(const QString &path);
    // Extension (lower-cased) is png, jpg, gif, bmp or jpeg.
    static bool hasPictureExtension(const QString &path);
    // Every picture file below `folder`, recursively, as folder + "/" +
    // relative path; empty when the folder cannot be listed.
    static QStringList picturesBelow(const QString &folder);
    // `path` when nothing is there, otherwise the first free
    // nameCandidate(path, n), n = 1, 2, ...
    static QString freePath(const QString &path);
    // The n-th alternative name of `path` (n >= 1): "<stem>(n).<extension>"
    // where the last path component has an extension, "<path>(n)" where it
    // has none (a leading dot names a hidden file, not an extension:
    // ".hidden" gives ".hidden(1)"). `path` itself for n <= 0.
    static QString nameCandidate(const QString &path, int counter);
    // Whether a file a person picked can be imported: a raster picture of a
    // kind the device keeps (told by its content, never its name), whose size
    // can be read. `why` says why not. The import and `snapvale-cli
    // make-container` both ask this.
    static bool isImportable(const QString &path, QString *why = nullptr);
};
