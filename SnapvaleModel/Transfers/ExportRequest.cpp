#include "ExportRequest.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The folder of an album whose title cannot be a folder name.
const QString kUntitled = QStringLiteral("Untitled album");

} // namespace

QString ExportRequest::safeComponent(const QString &name)
{
    QString out = name;
    out.replace(QChar('/'), QChar('_'));
    out.replace(QChar(0), QChar('_'));
    if (out.isEmpty() || out == QLatin1String(".") || out == QLatin1String(".."))
        return QString();
    return out;
}

bool ExportRequest::isInside(const QString &folder, const QString &path)
{
    const QString root = QDir::cleanPath(QDir(folder).absolutePath());
    const QString target = QDir::cleanPath(QDir(root).absoluteFilePath(path));
    if (!target.startsWith(root + '/'))
        return false;
    // On disk: the deepest part of the path that exists must resolve inside
    // the folder's own location.
    const QString realRoot = QFileInfo(root).canonicalFilePath();
    if (realRoot.isEmpty())
        return true; // nothing exists yet, so nothing on disk can lead out
    QString existing = target;
    while (existing != root && !QFileInfo::exists(existing) && !QFileInfo(existing).isSymLink())
        existing = QFileInfo(existing).path();
    if (existing == root)
        return true;
    const QFileInfo info(existing);
    if (info.isSymLink() && !info.exists())
        return false; // a link to nowhere: writing through it would create its target
    const QString real = info.canonicalFilePath();
    return real.startsWith(realRoot + '/');
}

ExportRequest ExportRequest::library(const PhotoArray &photos)
{
    ExportRequest r;
    r.flat_ = true;
    r.groups_.append(Group{QString(), QString(), photos});
    return r;
}

ExportRequest ExportRequest::albums()
{
    ExportRequest r;
    r.flat_ = false;
    return r;
}

QString ExportRequest::uniqueFolder(const QString &title) const
{
    QString base = safeComponent(title);
    if (base.isNull())
        base = kUntitled;
    auto taken = [this](const QString &name) {
        for (const Group &g : groups_)
            if (g.folder.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    QString name = base;
    for (int n = 2; taken(name); ++n)
        name = QStringLiteral("%1 (%2)").arg(base).arg(n);
    return name;
}

void ExportRequest::addAlbum(const QString &title, const PhotoArray &photos)
{
    if (flat_)
        return;
    groups_.append(Group{uniqueFolder(title), title, photos});
}

PhotoArray ExportRequest::allPhotos() const
{
    PhotoArray out;
    for (const Group &g : groups_)
        out += g.photos;
    return out;
}

qsizetype ExportRequest::photoCount() const
{
    qsizetype n = 0;
    for (const Group &g : groups_)
        n += g.photos.size();
    return n;
}
