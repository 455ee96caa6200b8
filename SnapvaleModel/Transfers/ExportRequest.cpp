#include "ExportRequest.h"

#include <QDir>
#include <QFileInfo>

const QString ExportRequest::kFlag = QStringLiteral("Flag");
const QString ExportRequest::kLibrary = QStringLiteral("library");
const QString ExportRequest::kAlbums = QStringLiteral("albums");
const QString ExportRequest::kExportPhotos = QStringLiteral("ExportPhotos");
const QString ExportRequest::kAlbumNames = QStringLiteral("AlbumNames");
const QString ExportRequest::kExportGroups = QStringLiteral("ExportGroups");

namespace {

const QString kFolderKey = QStringLiteral("Folder");
const QString kTitleKey = QStringLiteral("Title");
const QString kPhotosKey = QStringLiteral("Photos");
// The folder of an album whose title cannot be a folder name.
const QString kUntitled = QStringLiteral("Untitled album");

QVariantList toList(const PhotoArray &photos)
{
    QVariantList out;
    out.reserve(photos.size());
    for (const PhotoRecordPtr &p : photos)
        out.append(QVariant::fromValue(p));
    return out;
}

// The records of a list; entries that are no record (or a null one) are left out.
PhotoArray fromList(const QVariant &value)
{
    PhotoArray out;
    for (const QVariant &v : value.toList()) {
        const auto p = v.value<PhotoRecordPtr>();
        if (p)
            out.append(p);
    }
    return out;
}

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

QVariantMap ExportRequest::toDictionary() const
{
    QVariantMap d;
    d.insert(kFlag, flat_ ? kLibrary : kAlbums);
    d.insert(kExportPhotos, toList(allPhotos()));
    QVariantList groups;
    QStringList names;
    for (const Group &g : groups_) {
        groups.append(QVariantMap{{kFolderKey, g.folder}, {kTitleKey, g.title}, {kPhotosKey, toList(g.photos)}});
        if (flat_)
            continue;
        names.append(g.folder);
        if (g.folder != kFlag && g.folder != kExportPhotos && g.folder != kAlbumNames && g.folder != kExportGroups)
            d.insert(g.folder, toList(g.photos));
    }
    if (!flat_)
        d.insert(kAlbumNames, names);
    d.insert(kExportGroups, groups);
    return d;
}

ExportRequest ExportRequest::fromDictionary(const QVariantMap &request)
{
    const QString flag = request.value(kFlag).toString();
    if (flag == kLibrary) {
        if (request.contains(kExportGroups)) {
            const QVariantList groups = request.value(kExportGroups).toList();
            PhotoArray photos;
            for (const QVariant &g : groups)
                photos += fromList(g.toMap().value(kPhotosKey));
            return library(photos);
        }
        return library(fromList(request.value(kExportPhotos)));
    }
    ExportRequest r = albums();
    if (flag != kAlbums)
        return r;
    if (request.contains(kExportGroups)) {
        for (const QVariant &v : request.value(kExportGroups).toList()) {
            const QVariantMap g = v.toMap();
            // The folder names were made when the request was built; they are
            // made safe and unique again here, since a dictionary can come
            // from anywhere.
            const QString wanted = g.value(kFolderKey).toString();
            r.groups_.append(Group{r.uniqueFolder(wanted), g.value(kTitleKey).toString(), fromList(g.value(kPhotosKey))});
        }
        return r;
    }
    for (const QString &name : request.value(kAlbumNames).toStringList())
        r.addAlbum(name, (name == kFlag || name == kAlbumNames || name == kExportPhotos) ? PhotoArray()
                                                                                        : fromList(request.value(name)));
    return r;
}
