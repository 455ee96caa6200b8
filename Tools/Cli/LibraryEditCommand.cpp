#include "LibraryEditCommand.h"

#include "CliDevice.h"
#include "CliOutput.h"
#include "Localization.h"
#include "PictureFiles.h"
#include "UuidText.h"
#include "TransferOperation.h"
#include "PhotoLibrary.h"
#include "TransferResult.h"
#include "OperationEvents.h"
#include "ReleaseFamily.h"
#include "SimulatedSyncAgent.h"
#include "KeptUntilExit.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <atomic>
#include <cstdio>

namespace {

using Op = TransferOperation;

PhotoRecordPtr albumWithKey(const DeviceLists &lists, int key)
{
    for (const PhotoRecordPtr &a : lists.albums ? *lists.albums : PhotoArray())
        if (a->albumZpk == key)
            return a;
    return nullptr;
}

PhotoRecordPtr photoWithKey(const DeviceLists &lists, int key)
{
    for (const PhotoRecordPtr &p : lists.everyRecord())
        if (p->photoZpk == key && !p->photoName.isEmpty())
            return p;
    return nullptr;
}

QList<Op::DisplayPhoto> displayPhotos(const QStringList &paths)
{
    QList<Op::DisplayPhoto> out;
    for (const QString &p : paths) {
        auto d = std::make_shared<PhotoRow>();
        d->imagePath = QFileInfo(p).absoluteFilePath();
        d->photoSize = int(qMin<qint64>(QFileInfo(p).size(), INT32_MAX));
        out << d;
    }
    return out;
}

} // namespace

int LibraryEditCommand::run()
{
    const bool deletes = kind == Kind::DeletePhotos || kind == Kind::DeleteAlbums;
    if (deletes && !confirmed) {
        std::fputs("snapvale-cli: deleting from the device cannot be undone; add --yes to go ahead\n", stderr);
        return 2;
    }
    auto *device = keptUntilExit<CliDevice>(); // kept to the end of the process, like the loaded lists
    QString error;
    if (!device->open(deviceFolder, deviceUdid, &error))
        return fail(error);
    const DeviceLists &lists = device->lists();
    const DeviceRecordPtr &record = device->record();
    const bool textUuids =
        ReleaseFamily(record->deviceInfo() ? record->deviceInfo()->productVersion() : QString()).storesUuidAsText();

    PhotoRecordPtr album;
    if (albumKey != 0) {
        album = albumWithKey(lists, albumKey);
        if (!album)
            return fail(QStringLiteral("the device has no album with key %1").arg(albumKey));
    }
    Op::Ptr op;
    bool transfer = false;
    switch (kind) {
    case Kind::Import: {
        if (pictures.isEmpty())
            return 2;
        if (!newAlbum.isEmpty()) {
            album = std::make_shared<PhotoRecord>();
            album->albumZpk = PhotoLibrary::kNewAlbumKey;
            album->albumKind = PhotoRecord::kSyncedAlbumKind;
            album->albumTitle = newAlbum;
        }
        op = Op::initWithZpk(album, displayPhotos(pictures), record);
        transfer = true;
        break;
    }
    case Kind::ImportFolder: {
        if (!QFileInfo(folder).isDir())
            return fail(QStringLiteral("%1 is not a folder").arg(folder));
        const QStringList files = PictureFiles::picturesBelow(QDir(folder).absolutePath());
        if (files.isEmpty())
            return fail(QStringLiteral("%1 holds no pictures").arg(folder));
        op = Op::initWithPath(QDir(folder).absolutePath(), displayPhotos(files), record);
        transfer = true;
        break;
    }
    case Kind::RenameAlbum:
        if (!album || title.isEmpty())
            return 2;
        op = Op::initWithRename(title, textUuids ? QVariant(album->albumUUIDString) : QVariant(album->albumUUID),
                                album->albumTitle, record);
        break;
    case Kind::AddToAlbum: {
        if (!album || photoKeys.isEmpty())
            return 2;
        QStringList photos;
        for (int key : std::as_const(photoKeys)) {
            const PhotoRecordPtr p = photoWithKey(lists, key);
            if (!p)
                return fail(QStringLiteral("the device has no picture with key %1").arg(key));
            photos << UuidText::ofRecord(p->photoUUID, p->photoUUIDString, textUuids);
        }
        op = Op::initWithAddToAlbum({UuidText::ofRecord(album->albumUUID, album->albumUUIDString, textUuids)},
                                    photos, record);
        break;
    }
    case Kind::DeletePhotos: {
        if (photoKeys.isEmpty())
            return 2;
        QVariantList keys;
        for (int key : std::as_const(photoKeys)) {
            if (!photoWithKey(lists, key))
                return fail(QStringLiteral("the device has no picture with key %1").arg(key));
            keys << key;
        }
        op = Op::initWithDelete({{QStringLiteral("photoZpks"), keys}}, true, record);
        break;
    }
    case Kind::DeleteAlbums: {
        if (albumKeys.isEmpty())
            return 2;
        QVariantList albums, photos;
        for (int key : std::as_const(albumKeys)) {
            if (!albumWithKey(lists, key))
                return fail(QStringLiteral("the device has no album with key %1").arg(key));
            albums << key;
            const PhotoList members = lists.albumPhotos.value(key);
            for (const PhotoRecordPtr &p : members ? *members : PhotoArray())
                photos << p->photoZpk;
        }
        op = Op::initWithDelete({{QStringLiteral("albumZpks"), albums}, {QStringLiteral("photoZpks"), photos}},
                                false, record);
        break;
    }
    }

    // Progress lines on standard error, from the worker's announcements
    // (handled on the worker: the listener outlives the worker's run).
    std::atomic<bool> done{false};
    QObject listener;
    const OperationEvents *events = op->events();
    QObject::connect(events, &OperationEvents::statusChanged, &listener,
                     [](const QString &text) { std::fprintf(stderr, "%s\n", printable(text).constData()); },
                     Qt::DirectConnection);
    QObject::connect(events, &OperationEvents::itemStarted, &listener,
                     [](int index, int total, const QString &name) {
                         std::fprintf(stderr, "uploading %d of %d: %s\n", index, total, printable(name).constData());
                     },
                     Qt::DirectConnection);
    QObject::connect(events, &OperationEvents::finished, &listener, [&done] { done.store(true); },
                     Qt::DirectConnection);
    if (transfer)
        op->startTransProgress();
    else
        op->startDeleteProcedure();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done.load() || device->hasLeft())
            loop.quit();
    });
    poll.start(20);
    loop.exec();
    if (!done.load()) {
        // The device left: the operation ends on its own; nothing is reported as done.
        op->setIsProgress(true);
        op->setThreadBreak(true);
    }
    // The worker goes on briefly after its end announcement: the process
    // ends only after it, never under it.
    Op::processingQueue().waitUntilAllOperationsAreFinished();

    QByteArray out;
    bool allDone = true;
    for (const auto &e : op->result()->photoResultInfoArray()) {
        const bool ok = e->resultState() == 1;
        allDone = allDone && ok;
        out += (ok ? "imported\t" : e->messageID() == "MSG_TranResult_Cancelled" ? "cancelled\t" : "not imported\t") +
               printable(e->itemName());
        if (!ok && !e->reason().isEmpty())
            out += "\t" + printable(e->reason());
        out += '\n';
    }
    const QString outcome = done.load() ? Op::outcomeName(op->outcome()) : QStringLiteral("failed");
    const QString reason = done.load() ? op->outcomeReason()
                                       : QStringLiteral("the device has left");
    out += printable(outcome) + (reason.isEmpty() ? QByteArray() : "\t" + printable(reason)) + '\n';
    if (!writeOut(out))
        return fail(QStringLiteral("could not write the results"));
    return outcome == QLatin1String("applied") && allDone ? 0 : 1;
}
