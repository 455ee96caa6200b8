#include "DeviceLoad.h"

#include "CliOutput.h"
#include "MyHelper.h"
#include "NVXLogManager.h"
#include "ReleaseFamily.h"
#include "ThumbnailLoader.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>


namespace {

int listSize(const NVXPhotoList &list) { return list ? int(list->size()) : 0; }

QJsonObject photoJson(const NVXPhotoData &p, bool textUuid)
{
    const bool exists = !p.thumbPath.isEmpty() && QFileInfo::exists(p.thumbPath);
    return QJsonObject{{"key", p.photoZpk},
                       {"name", p.photoName},
                       {"path", p.photoPath},
                       {"uuid", MyHelper::recordUuidText(p.photoUUID, p.photoUUIDString, textUuid)},
                       {"kind", p.photoKind},
                       {"subtype", p.photoKindSubtype},
                       {"orientation", p.photoRiginal},
                       {"width", p.photoWidth},
                       {"height", p.photoHeight},
                       {"modified", MyHelper::dateToString(quint64(qMax(0, p.photoDateData)))},
                       {"thumbPath", p.thumbPath},
                       {"thumbExists", exists}};
}

QJsonArray listJson(const NVXPhotoList &list, bool textUuid)
{
    QJsonArray out;
    if (list) {
        for (const NVXPhotoDataPtr &p : *list)
            out.append(photoJson(*p, textUuid));
    }
    return out;
}

void appendListText(QByteArray &out, const char *title, const NVXPhotoList &list, const QByteArray &indent)
{
    out += indent + title + ": " + QByteArray::number(listSize(list)) + '\n';
    if (!list)
        return;
    for (const NVXPhotoDataPtr &p : *list) {
        const bool exists = !p->thumbPath.isEmpty() && QFileInfo::exists(p->thumbPath);
        out += indent + "  " + printable(p->photoPath) + '/' + printable(p->photoName) + "  " +
               MyHelper::dateToString(quint64(qMax(0, p->photoDateData))).toUtf8() + "  thumb " +
               (p->thumbPath.isEmpty() ? QByteArray("(none)") : printable(p->thumbPath)) +
               (exists ? " [present]" : " [missing]") + '\n';
    }
}

} // namespace

bool DeviceLoad::run(const NVXIPodPtr &record, QString *error)
{
    record_ = record;
    error->clear();
    DeviceSession session(record);
    QEventLoop loop;
    bool done = false;
    const auto finish = [&](const QString &why) {
        *error = why;
        done = true;
        loop.quit();
    };
    QObject::connect(&session, &DeviceSession::failed, &loop, finish);
    QObject::connect(&session, &DeviceSession::left, &loop,
                     [&] { finish(QStringLiteral("the device left during the load")); });
    QObject::connect(&session, &DeviceSession::loaded, &loop, [&](const DeviceLists &lists) {
        lists_ = lists;
        ThumbnailLoader *loader = session.thumbnails();
        QObject::connect(loader, &ThumbnailLoader::idle, &loop, [&] { finish(QString()); });
        for (const NVXPhotoDataPtr &p : lists_.everyRecord())
            loader->request(p);
        if (loader->pendingCount() == 0)
            finish(QString());
    });
    session.load();
    if (!done)
        loop.exec();
    if (!error->isEmpty()) {
        lists_ = DeviceLists();
        return false;
    }
    for (const QString &line : countLines())
        NVXLogManager::singleton().writeInfoLog(line);
    return true;
}

QStringList DeviceLoad::countLines() const
{
    const DeviceLists &s = lists_;
    return {QStringLiteral("--------In device, photo counts---------"),
            QStringLiteral("In device, all photo counts: %1").arg(listSize(s.allPhotos)),
            QStringLiteral("In device, CameraRoll photo counts: %1").arg(listSize(s.cameraRoll)),
            QStringLiteral("In device, PhotoLibrary photo counts: %1").arg(listSize(s.photoLibrary)),
            QStringLiteral("In device, PhotoStream photo counts: %1").arg(listSize(s.photoStream)),
            QStringLiteral("In device, album counts: %1").arg(listSize(s.albums)),
            QStringLiteral("----------------------------------------")};
}

QByteArray DeviceLoad::toText() const
{
    const NVXDeviceBaseInfo *info = record_->deviceInfo();
    QByteArray out = "Device: " + printable(info->deviceName()) + " (" + printable(info->getIPodFamilyString()) +
                     ", iOS " + printable(info->productVersion()) + ", serial " + printable(info->serialNumber()) +
                     ")\n";
    appendListText(out, "Camera Roll", lists_.cameraRoll, "");
    appendListText(out, "Photo Library", lists_.photoLibrary, "");
    appendListText(out, "Photo Stream", lists_.photoStream, "");
    const NVXPhotoList albums = lists_.albums;
    out += "Albums: " + QByteArray::number(listSize(albums)) + '\n';
    if (albums) {
        for (const NVXPhotoDataPtr &a : *albums) {
            const QByteArray title = printable(a->albumTitle) + " (key " + QByteArray::number(a->albumZpk) +
                                     ", kind " + QByteArray::number(a->albumKind) + ")";
            appendListText(out, title.constData(), lists_.albumPhotos.value(a->albumZpk), "  ");
        }
    }
    for (const QString &line : countLines())
        out += line.toUtf8() + '\n';
    return out;
}

QByteArray DeviceLoad::toJson() const
{
    const NVXDeviceBaseInfo *info = record_->deviceInfo();
    const bool textUuid = ReleaseFamily(info->productVersion()).storesUuidAsText();
    QJsonArray albums;
    if (const NVXPhotoList list = lists_.albums) {
        for (const NVXPhotoDataPtr &a : *list) {
            const NVXPhotoList photos = lists_.albumPhotos.value(a->albumZpk);
            albums.append(QJsonObject{{"key", a->albumZpk},
                                      {"title", a->albumTitle},
                                      {"kind", a->albumKind},
                                      {"uuid", MyHelper::recordUuidText(a->albumUUID, a->albumUUIDString, textUuid)},
                                      {"photoCounts", a->photoCounts},
                                      {"hasList", lists_.albumPhotos.contains(a->albumZpk)},
                                      {"photos", listJson(photos, textUuid)}});
        }
    }
    QJsonArray counts;
    for (const QString &line : countLines())
        counts.append(line);
    const QJsonObject root{
        {"device", QJsonObject{{"name", info->deviceName()},
                               {"family", info->getIPodFamilyString()},
                               {"productType", info->productType()},
                               {"iosVersion", info->productVersion()},
                               {"serialNumber", info->serialNumber()}}},
        {"cameraRoll", listJson(lists_.cameraRoll, textUuid)},
        {"photoLibrary", listJson(lists_.photoLibrary, textUuid)},
        {"photoStream", listJson(lists_.photoStream, textUuid)},
        {"allPhotos", listSize(lists_.allPhotos)},
        {"albums", albums},
        {"countLines", counts}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}
