#include "ExportCommand.h"

#include "CliDevice.h"
#include "CliOutput.h"
#include "MySyncImportOrExport.h"
#include "NVXExportRequest.h"
#include "NVXTransResult.h"
#include "NotificationCenter.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <unistd.h>

namespace {

// Progress on standard error: a redrawn bar on a terminal, one line per
// picture otherwise. Called on the export's worker.
class ProgressView {
public:
    ProgressView() : terminal_(isatty(fileno(stderr)) == 1) {}

    void counter(int index, int total, const QString &name)
    {
        std::lock_guard lock(mutex_);
        index_ = index;
        total_ = total;
        name_ = name;
        if (!terminal_)
            std::fprintf(stderr, "copying %d of %d: %s\n", index, total, printable(name).constData());
        else
            draw();
    }
    void progress(double percent)
    {
        std::lock_guard lock(mutex_);
        percent_ = percent;
        if (terminal_)
            draw();
    }
    void end()
    {
        std::lock_guard lock(mutex_);
        if (terminal_ && index_ > 0)
            std::fputc('\n', stderr);
    }

private:
    void draw()
    {
        constexpr int width = 30;
        const int filled = qBound(0, int(percent_ / 100.0 * width + 0.5), width);
        std::fprintf(stderr, "\r[%s%s] %5.1f%% %d/%d %s\x1b[K", QByteArray(filled, '#').constData(),
                     QByteArray(width - filled, '.').constData(), percent_, index_, total_,
                     printable(name_).left(40).constData());
        std::fflush(stderr);
    }

    const bool terminal_;
    std::mutex mutex_;
    int index_ = 0, total_ = 0;
    double percent_ = 0;
    QString name_;
};

QString stateWord(const NVXTransResultEntry &e)
{
    if (e.succeeded())
        return QStringLiteral("transferred");
    return e.failed() ? QStringLiteral("failed") : QStringLiteral("cancelled");
}

} // namespace

int ExportCommand::run()
{
    const int kinds = int(!category.isEmpty()) + int(!albums.isEmpty()) + int(!photoKeys.isEmpty());
    if (target.isEmpty() || kinds != 1)
        return 2;
    if (!QFileInfo(target).isDir())
        return fail(QStringLiteral("the export folder %1 is not a folder").arg(target));

    auto *device = new CliDevice; // kept to the end of the process, like the loaded lists
    QString error;
    if (!device->open(deviceFolder, deviceUdid, &error))
        return fail(error);
    const DeviceLists &lists = device->lists();

    // The request the views would make.
    NVXExportRequest request = NVXExportRequest::albums();
    if (!category.isEmpty()) {
        const struct {
            const char *option, *title;
            NVXPhotoList list;
        } categories[] = {{"camera-roll", "Camera Roll", lists.cameraRoll},
                          {"library", "Photo Library", lists.photoLibrary},
                          {"stream", "Photo Stream", lists.photoStream}};
        bool known = false;
        for (const auto &c : categories)
            if (category == QLatin1String(c.option)) {
                request.addAlbum(QString::fromLatin1(c.title), c.list ? *c.list : NVXPhotoArray());
                known = true;
            }
        if (!known)
            return 2;
    } else if (!albums.isEmpty()) {
        for (const QString &title : std::as_const(albums)) {
            bool found = false;
            for (const NVXPhotoDataPtr &a : lists.albums ? *lists.albums : NVXPhotoArray())
                if (a->albumTitle == title) {
                    const NVXPhotoList photos = lists.albumPhotos.value(a->albumZpk);
                    request.addAlbum(title, photos ? *photos : NVXPhotoArray());
                    found = true;
                }
            if (!found)
                return fail(QStringLiteral("the device has no album titled \"%1\"").arg(title));
        }
    } else {
        NVXPhotoArray chosen;
        for (int key : std::as_const(photoKeys)) {
            NVXPhotoDataPtr match;
            for (const NVXPhotoDataPtr &p : lists.allPhotos ? *lists.allPhotos : NVXPhotoArray())
                if (p->photoZpk == key) {
                    match = p;
                    break;
                }
            if (!match)
                return fail(QStringLiteral("the device has no picture with key %1").arg(key));
            chosen.append(match);
        }
        request = NVXExportRequest::library(chosen);
    }

    auto op = MySyncImportOrExport::initWithexport(request.toDictionary(), target, device->record());
    ProgressView view;
    std::atomic<bool> complete{false};
    NotificationCenter &nc = NotificationCenter::defaultCenter();
    int owner = 0;
    nc.addObserver(&owner, MySyncImportOrExport::kTransCounterProgress, op.get(), [&](const Notification &n) {
        view.counter(n.userInfo.value("CurItemIndex").toInt(), n.userInfo.value("TotalItemCount").toInt(),
                     n.userInfo.value("TransFileName").toString());
    });
    nc.addObserver(&owner, MySyncImportOrExport::kTransFileProgress, op.get(),
                   [&](const Notification &n) { view.progress(n.userInfo.value("TotalProgress").toDouble()); });
    nc.addObserver(&owner, MySyncImportOrExport::kTransComplete, op.get(),
                   [&](const Notification &) { complete = true; });
    op->startTransProgress();

    // The event loop hears the device leave; the export then fails the rest at once.
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (device->hasLeft())
            op->setIsProgress(true);
        if (complete && !op->isRunning())
            loop.quit();
    });
    poll.start(20);
    loop.exec();
    nc.removeObserver(&owner);
    view.end();

    const QList<NVXTransResultEntryPtr> entries = NVXTransResult::singleton().photoResultInfoArray();
    int transferred = 0, failed = 0, cancelled = 0;
    for (const auto &e : entries)
        (e->succeeded() ? transferred : e->failed() ? failed : cancelled)++;
    const QString folder = op->folderName();
    QByteArray out;
    if (json) {
        QJsonArray items;
        for (const auto &e : entries)
            items.append(QJsonObject{{"name", e->itemName()},
                                     {"state", stateWord(*e)},
                                     {"code", e->resultState()},
                                     {"message", e->messageID()},
                                     {"reason", e->reason()}});
        out = QJsonDocument(QJsonObject{{"exportFolder", folder},
                                        {"transferred", transferred},
                                        {"failed", failed},
                                        {"cancelled", cancelled},
                                        {"items", items}})
                  .toJson(QJsonDocument::Indented);
    } else {
        for (const auto &e : entries) {
            out += stateWord(*e).toUtf8() + '\t' + printable(e->itemName());
            if (!e->succeeded())
                out += '\t' + printable(e->reason());
            out += '\n';
        }
        out += "exported to " + printable(folder) + ": " + QByteArray::number(transferred) + " transferred, " +
               QByteArray::number(failed) + " failed, " + QByteArray::number(cancelled) + " cancelled\n";
    }
    if (!writeOut(out))
        return fail(QStringLiteral("could not write the results"));
    return failed > 0 ? 1 : 0;
}
