/*
 * Runs one library edit from the command line. It refuses unconfirmed deletions, opens the device,
 * resolves album and picture keys against the loaded lists, and builds an import job or a library
 * edit job depending on the kind. The job runs on the device session while a local event loop
 * waits for its worker to end; status and item announcements are printed on standard error
 * straight from the worker. Afterwards each result entry and the job's overall outcome go to
 * standard output. The status is 0 only when the outcome is applied and every entry succeeded.
 */
#include "LibraryEditCommand.h"

#include "CliDevice.h"
#include "CliOutput.h"
#include "Localization.h"
#include "PictureFiles.h"
#include "ImportJob.h"
#include "LibraryEditJob.h"
#include "LibraryEdits.h"
#include "PhotoLibrary.h"
#include "TransferResult.h"
#include "TransferWording.h"
#include "OperationEvents.h"
#include "ReleaseFamily.h"
#include "SimulatedSyncAgent.h"
#include "KeptUntilExit.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>

#include <cstdio>

namespace {

// Null when the albums list was not loaded or no album has the key; the first match wins.
PhotoRecordPtr albumWithKey(const DeviceLists &lists, int key)
{
    for (const PhotoRecordPtr &a : lists.albums ? *lists.albums : PhotoArray())
        if (a->albumZpk == key)
            return a;
    return nullptr;
}

// Searches every record rather than one list, but skips records without a file name, so a key
// naming only such rows counts as unknown.
PhotoRecordPtr photoWithKey(const DeviceLists &lists, int key)
{
    for (const PhotoRecordPtr &p : lists.everyRecord())
        if (p->photoZpk == key && !p->photoName.isEmpty())
            return p;
    return nullptr;
}

// Only each file's absolute path and size are set. The size is clamped to INT32_MAX, so a file
// over 2 GiB does not wrap the int.
QList<ImportRequest::Picture> displayPhotos(const QStringList &paths)
{
    QList<ImportRequest::Picture> out;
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
    // Deletions are refused with usage status 2 before the device is even opened.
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
    const ReleaseFamily family = LibraryEdits::familyOf(record);

    PhotoRecordPtr album;
    // An albumKey of 0 means no album; a nonzero key that matches nothing fails before any job is
    // built.
    if (albumKey != 0) {
        album = albumWithKey(lists, albumKey);
        if (!album)
            return fail(QStringLiteral("the device has no album with key %1").arg(albumKey));
    }
    // The pictures the keys name; a key the device does not know fails the command.
    QList<PhotoRecordPtr> chosen;
    // Resolved for every kind, so an unknown key fails the command even for kinds that never use
    // the chosen pictures.
    for (int key : std::as_const(photoKeys)) {
        const PhotoRecordPtr p = photoWithKey(lists, key);
        if (!p)
            return fail(QStringLiteral("the device has no picture with key %1").arg(key));
        chosen << p;
    }
    TransferJob::Ptr op;
    switch (kind) {
    case Kind::Import:
        if (pictures.isEmpty())
            return 2;
        // A new album name replaces any album given by key.
        if (!newAlbum.isEmpty())
            album = LibraryEdits::newAlbum(newAlbum);
        op = ImportJob::make(ImportRequest::intoAlbum(album, displayPhotos(pictures)), record);
        break;
    case Kind::ImportFolder: {
        if (!QFileInfo(folder).isDir())
            return fail(QStringLiteral("%1 is not a folder").arg(folder));
        const QStringList files = PictureFiles::picturesBelow(QDir(folder).absolutePath());
        if (files.isEmpty())
            return fail(QStringLiteral("%1 holds no pictures").arg(folder));
        op = ImportJob::make(ImportRequest::asNewAlbum(QDir(folder).absolutePath(), displayPhotos(files)), record);
        break;
    }
    case Kind::RenameAlbum:
        if (!album || title.isEmpty())
            return 2;
        op = LibraryEditJob::make(LibraryEdits::renameAlbum(*album, title, family), record);
        break;
    case Kind::AddToAlbum:
        if (!album || photoKeys.isEmpty())
            return 2;
        // The album is named by its uuid in the form this release family uses, inside a
        // one-element list.
        op = LibraryEditJob::make(LibraryEdits::addToAlbums({LibraryEdits::albumUuid(*album, family)}, chosen, family),
                                  record);
        break;
    case Kind::DeletePhotos:
        if (photoKeys.isEmpty())
            return 2;
        op = LibraryEditJob::make(LibraryEdits::deletePictures(chosen), record);
        break;
    case Kind::DeleteAlbums: {
        if (albumKeys.isEmpty())
            return 2;
        // Every key is checked up front, so one unknown key fails the whole deletion before
        // anything reaches the device.
        for (int key : std::as_const(albumKeys))
            if (!albumWithKey(lists, key))
                return fail(QStringLiteral("the device has no album with key %1").arg(key));
        // The member lookup reads the loaded lists on demand, and an album with no loaded member
        // list gives an empty list. The reference capture stays valid because the device, and with
        // it the lists, is kept until exit.
        op = LibraryEditJob::make(LibraryEdits::deleteAlbums(albumKeys,
                                                             [&lists](int key) {
                                                                 const PhotoList members = lists.albumPhotos.value(key);
                                                                 return members ? QList<PhotoRecordPtr>(*members)
                                                                                : QList<PhotoRecordPtr>();
                                                             }),
                                  record);
        break;
    }
    }

    // Progress lines on standard error, from the worker's announcements
    // (handled on the worker: the listener outlives the worker's run).
    QObject listener;
    const OperationEvents *events = op->events();
    QObject::connect(events, &OperationEvents::statusChanged, &listener,
                     [](const QString &id) {
                         // A status id that has no localized text is printed as the id itself.
                         const QString text = Localization::text(id);
                         std::fprintf(stderr, "%s\n", printable(text.isEmpty() ? id : text).constData());
                     },
                     Qt::DirectConnection);
    QObject::connect(events, &OperationEvents::itemStarted, &listener,
                     [](int index, int total, const QString &name) {
                         std::fprintf(stderr, "uploading %d of %d: %s\n", index, total, printable(name).constData());
                     },
                     Qt::DirectConnection);
    // The loop ends when the job's worker has ended; the device's session
    // tells the job when the device leaves, and the job then ends at once
    // without reporting anything as done.
    QEventLoop loop;
    // Queued, so the quit is delivered on this thread inside exec even when the worker ends before
    // exec starts.
    QObject::connect(events, &OperationEvents::workerEnded, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    device->session()->run(op);
    if (op->isRunning())
        loop.exec();
    QObject::disconnect(events, nullptr, &listener, nullptr);
    // An outcome still Pending after the worker ended means the job never reached one; it is then
    // reported as failed.
    const bool done = op->outcome() != TransferJob::Outcome::Pending;

    QByteArray out;
    bool allDone = true;
    for (const auto &e : op->result()->photoResultInfoArray()) {
        // A resultState of 1 counts as done; among the rest, a cancelled entry is told apart only
        // by its message id.
        const bool ok = e->resultState() == 1;
        allDone = allDone && ok;
        out += (ok ? "imported\t" : e->messageID() == "MSG_TranResult_Cancelled" ? "cancelled\t" : "not imported\t") +
               printable(e->itemName());
        const QString reason = ok ? QString() : TransferWording::reasonOf(*e);
        if (!reason.isEmpty())
            out += "\t" + printable(reason);
        out += '\n';
    }
    const QString outcome = done ? TransferJob::outcomeName(op->outcome()) : QStringLiteral("failed");
    // The job's own reason is used when it reached an outcome; otherwise the device having left is
    // given if it did, or else a generic error.
    const QString reason = done                ? op->outcomeReason()
                           : device->hasLeft() ? QStringLiteral("the device has left")
                                               : QStringLiteral("the change ended with an unexpected error");
    out += printable(outcome) + (reason.isEmpty() ? QByteArray() : "\t" + printable(reason)) + '\n';
    if (!writeOut(out))
        return fail(QStringLiteral("could not write the results"));
    // Compared by name: any outcome other than applied, or any entry not done, gives 1.
    return outcome == QLatin1String("applied") && allDone ? 0 : 1;
}
