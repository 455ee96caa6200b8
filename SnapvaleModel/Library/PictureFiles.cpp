#include "PictureFiles.h"

#include "RasterPictureReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <limits>

namespace {

// A path that cannot be handed to the C library unchanged.
bool hasNul(const QString &path) { return path.contains(QChar(0)); }

// A name taken for getFilePathAlias: anything at the path, a dangling
// symbolic link included (writing through it would create its target).
bool pathTaken(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

qint32 PictureFiles::fileLength(const QString &path)
{
    if (path.isEmpty() || hasNul(path))
        return 0;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    // Saturate rather than wrap: a wrapped length would turn negative.
    return st.st_size > std::numeric_limits<qint32>::max()
               ? std::numeric_limits<qint32>::max()
               : static_cast<qint32>(st.st_size);
}

bool PictureFiles::hasPictureExtension(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QString extension = QFileInfo(path).suffix().toLower();
    return extension == u"png" || extension == u"jpg" || extension == u"gif" || extension == u"bmp"
           || extension == u"jpeg";
}

QStringList PictureFiles::picturesBelow(const QString &folder)
{
    QStringList pictures;
    if (folder.isEmpty() || hasNul(folder) || !QFileInfo(folder).isDir())
        return pictures;
    QString base = folder;
    while (base.size() > 1 && base.endsWith(u'/'))
        base.chop(1);
    const QString prefix = base == u"/" ? base : base + u'/';

    const QDir::Filters filters = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
    // Depth-first, in name order, with an explicit stack so that a deeply
    // nested tree cannot exhaust the call stack. Entries are relative paths.
    std::vector<QString> pending;
    const auto pushChildren = [&](const QString &relativeDir) {
        const QFileInfoList entries = QDir(prefix + relativeDir).entryInfoList(filters, QDir::Name);
        for (auto it = entries.crbegin(); it != entries.crend(); ++it)
            pending.push_back(relativeDir.isEmpty() ? it->fileName() : relativeDir + u'/' + it->fileName());
    };
    pushChildren(QString());
    while (!pending.empty()) {
        const QString relative = std::move(pending.back());
        pending.pop_back();
        const QFileInfo info(prefix + relative);
        // Symbolic links to folders are not followed (no cycles, no escape).
        if (info.isDir() && !info.isSymLink())
            pushChildren(relative);
        else if (info.isFile() && hasPictureExtension(relative))
            pictures.append(prefix + relative);
    }
    return pictures;
}

QString PictureFiles::freePath(const QString &path)
{
    if (path.isEmpty() || !pathTaken(path))
        return path;
    for (int counter = 1; counter < std::numeric_limits<int>::max(); ++counter) {
        const QString candidate = nameCandidate(path, counter);
        if (!pathTaken(candidate))
            return candidate;
    }
    return {};
}

QString PictureFiles::nameCandidate(const QString &path, int counter)
{
    if (counter <= 0 || path.isEmpty())
        return path;
    // The extension is taken from the last path component only; a leading
    // dot names a hidden file, not an extension, and a name without a dot
    // gets no dot.
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    const QString number = u'(' + QString::number(counter) + u')';
    if (dot > slash + 1)
        return path.left(dot) + number + path.mid(dot);
    return path + number;
}

bool PictureFiles::isImportable(const QString &path, QString *why)
{
    // A picked file is untrusted: only a raster picture that the pinned
    // decoder accepts and whose size it can read goes on.
    RasterPictureReader reader(path);
    const bool ok = reader.isAccepted() && reader.size().isValid();
    if (!ok && why)
        *why = QStringLiteral("not a readable picture");
    return ok;
}
