#include "DeviceLoad.h"

#include "CliOutput.h"
#include "MyHelper.h"
#include "NVXLogManager.h"
#include "ReleaseFamily.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>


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

bool DeviceLoad::run(const NVXIPodPtr &record, const std::function<bool()> &hasLeft, QString *error)
{
    record_ = record;
    error->clear();
    if (!MyHelper::isExistDatabase(record)) {
        *error = QStringLiteral("the device has no photo database");
        return false;
    }
    // The load runs on a worker thread, as in the application, so that a
    // departure reported meanwhile is handled here.
    std::shared_ptr<NVXGetAllPhotoData> service;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        service = std::make_shared<NVXGetAllPhotoData>(record);
        if (!service->getAllPhotos()) {
            *error = service->loadError();
            if (error->isEmpty())
                *error = QStringLiteral("iOS %1 is not supported").arg(record->deviceInfo()->productVersion());
        }
    }));
    QEventLoop loop;
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    worker->wait();
    QCoreApplication::processEvents(); // a departure queued at the end
    const bool left = hasLeft();
    // A library that could not be read has no listing: it is not an empty
    // one. A device that left shows what was read before it went.
    if (!error->isEmpty() && !left)
        return false;
    service_ = service;
    for (const QString &line : countLines())
        NVXLogManager::singleton().writeInfoLog(line);
    if (left) {
        *error = QStringLiteral("the device left during the load; the listing holds what was read");
        return false;
    }
    return true;
}

QStringList DeviceLoad::countLines() const
{
    const auto &s = service_;
    return {QStringLiteral("--------In device, photo counts---------"),
            QStringLiteral("In device, all photo counts: %1").arg(listSize(s->allPhotos())),
            QStringLiteral("In device, CameraRoll photo counts: %1").arg(listSize(s->cameraRollPhotos())),
            QStringLiteral("In device, PhotoLibrary photo counts: %1").arg(listSize(s->photoLibPhotos())),
            QStringLiteral("In device, PhotoStream photo counts: %1").arg(listSize(s->photoStrPhotos())),
            QStringLiteral("In device, album counts: %1").arg(listSize(s->myAlbums())),
            QStringLiteral("----------------------------------------")};
}

QByteArray DeviceLoad::toText() const
{
    const NVXDeviceBaseInfo *info = record_->deviceInfo();
    QByteArray out = "Device: " + printable(info->deviceName()) + " (" + printable(info->getIPodFamilyString()) +
                     ", iOS " + printable(info->productVersion()) + ", serial " + printable(info->serialNumber()) +
                     ")\n";
    appendListText(out, "Camera Roll", service_->cameraRollPhotos(), "");
    appendListText(out, "Photo Library", service_->photoLibPhotos(), "");
    appendListText(out, "Photo Stream", service_->photoStrPhotos(), "");
    const NVXPhotoList albums = service_->myAlbums();
    out += "Albums: " + QByteArray::number(listSize(albums)) + '\n';
    if (albums) {
        for (const NVXPhotoDataPtr &a : *albums) {
            const QByteArray title = printable(a->albumTitle) + " (key " + QByteArray::number(a->albumZpk) +
                                     ", kind " + QByteArray::number(a->albumKind) + ")";
            appendListText(out, title.constData(), service_->myAlbumsPhotos()->value(a->albumZpk), "  ");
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
    if (const NVXPhotoList list = service_->myAlbums()) {
        for (const NVXPhotoDataPtr &a : *list) {
            const NVXPhotoList photos = service_->myAlbumsPhotos()->value(a->albumZpk);
            albums.append(QJsonObject{{"key", a->albumZpk},
                                      {"title", a->albumTitle},
                                      {"kind", a->albumKind},
                                      {"uuid", MyHelper::recordUuidText(a->albumUUID, a->albumUUIDString, textUuid)},
                                      {"photoCounts", a->photoCounts},
                                      {"hasList", service_->myAlbumsPhotos()->contains(a->albumZpk)},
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
        {"cameraRoll", listJson(service_->cameraRollPhotos(), textUuid)},
        {"photoLibrary", listJson(service_->photoLibPhotos(), textUuid)},
        {"photoStream", listJson(service_->photoStrPhotos(), textUuid)},
        {"allPhotos", listSize(service_->allPhotos())},
        {"albums", albums},
        {"countLines", counts}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}
