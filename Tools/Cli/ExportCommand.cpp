/*
 * Runs one export from the command line. It builds the request from exactly one of a category,
 * album titles or picture keys, each looked up in the device's loaded lists, then starts an export
 * job on the device session and waits in a local event loop until the job's worker reports that it
 * has ended. While the job runs, the worker's item and progress announcements reach a ProgressView
 * directly on the worker thread, which is why the view guards its state with a mutex. Afterwards
 * each result entry is counted and printed as text or indented JSON. The exit status puts a stop
 * signal ahead of failed pictures.
 */
#include "ExportCommand.h"

#include "CliDevice.h"
#include "CliOutput.h"
#include "ExportJob.h"
#include "StopSignals.h"
#include "ExportRequest.h"
#include "TransferResult.h"
#include "TransferWording.h"
#include "OperationEvents.h"
#include "KeptUntilExit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <unistd.h>

namespace {

// Progress on standard error: a bar redrawn in place on a terminal, one line
// per picture otherwise. Called on the export's worker, many times a second
// for a large picture: the bar is redrawn at most every kRedrawMs, so a long
// export writes a few hundred bytes a second, not megabytes.
class ProgressView {
public:
    // The minimum gap between two redraws; a redraw asked for sooner is dropped, and the next due
    // one shows the latest state.
    static constexpr qint64 kRedrawMs = 250;

    // Decided once for the whole export: a redirected standard error gets plain lines, because
    // carriage-return redraws would pile up in a file.
    ProgressView() : terminal_(isatty(fileno(stderr)) == 1) { clock_.start(); }

    // Off a terminal each call prints a whole line at once, since a log has no bar to redraw; on a
    // terminal the new name may wait until the next due redraw.
    void counter(int index, int total, const QString &name)
    {
        std::lock_guard lock(mutex_);
        index_ = index;
        total_ = total;
        name_ = name;
        if (!terminal_)
            std::fprintf(stderr, "copying %d of %d: %s\n", index, total, printable(name).constData());
        else
            drawIfDue();
    }
    // Off a terminal the percentage is only stored, because plain line output reports pictures,
    // not percentages.
    void progress(double percent)
    {
        std::lock_guard lock(mutex_);
        percent_ = percent;
        if (terminal_)
            drawIfDue();
    }
    // index_ stays 0 when no picture was ever started, so an export with nothing to copy leaves
    // standard error untouched; the newline keeps later output off the bar's line.
    void end()
    {
        std::lock_guard lock(mutex_);
        if (terminal_ && index_ > 0) {
            draw(); // the last state, whenever the last redraw was
            std::fputc('\n', stderr);
        }
    }

private:
    void drawIfDue()
    {
        // The first call always draws; later calls draw only once kRedrawMs has passed. For
        // example, with a draw at 0 ms, calls at 100, 200 and 300 ms draw only at 300.
        if (drawn_ && clock_.elapsed() - lastDraw_ < kRedrawMs)
            return;
        draw();
    }
    void draw()
    {
        drawn_ = true;
        lastDraw_ = clock_.elapsed();
        constexpr int width = 30;
        // The fill is rounded to the nearest cell and clamped to 0..30: 50% gives int(15.5) = 15
        // cells, and 99% gives int(30.2) = 30.
        const int filled = qBound(0, int(percent_ / 100.0 * width + 0.5), width);
        // The carriage return goes back to the start of the line, and the trailing escape clears
        // whatever a longer previous line left there; the name is cut to 40 bytes to keep the bar
        // on one line.
        std::fprintf(stderr, "\r[%s%s] %5.1f%% %d/%d %s\x1b[K", QByteArray(filled, '#').constData(),
                     QByteArray(width - filled, '.').constData(), percent_, index_, total_,
                     printable(name_).left(40).constData());
        std::fflush(stderr);
    }

    const bool terminal_;
    std::mutex mutex_;
    QElapsedTimer clock_;
    qint64 lastDraw_ = 0;
    bool drawn_ = false;
    int index_ = 0, total_ = 0;
    double percent_ = 0;
    QString name_;
};

// Success is checked first, and an entry that neither succeeded nor failed counts as cancelled,
// the same precedence the tallies in run use.
QString stateWord(const TransferResultEntry &e)
{
    if (e.succeeded())
        return QStringLiteral("transferred");
    return e.failed() ? QStringLiteral("failed") : QStringLiteral("cancelled");
}

} // namespace

int ExportCommand::run()
{
    // Exactly one kind of selector must be given: a category together with picture keys gives
    // kinds 2 and the usage status 2, before the device is opened.
    const int kinds = int(!category.isEmpty()) + int(!albums.isEmpty()) + int(!photoKeys.isEmpty());
    if (target.isEmpty() || kinds != 1)
        return 2;
    if (!QFileInfo(target).isDir())
        return fail(QStringLiteral("the export folder %1 is not a folder").arg(target));

    auto *device = keptUntilExit<CliDevice>(); // kept to the end of the process, like the loaded lists
    QString error;
    if (!device->open(deviceFolder, deviceUdid, &error))
        return fail(error);
    const DeviceLists &lists = device->lists();

    // The request the views would make.
    ExportRequest request = ExportRequest::albums();
    if (!category.isEmpty()) {
        const struct {
            const char *option, *title;
            PhotoList list;
        } categories[] = {{"camera-roll", "Camera Roll", lists.cameraRoll},
                          {"library", "Photo Library", lists.photoLibrary},
                          {"stream", "Photo Stream", lists.photoStream}};
        bool known = false;
        for (const auto &c : categories)
            if (category == QLatin1String(c.option)) {
                // A list that was not loaded gives the album an empty picture list rather than
                // failing the command.
                request.addAlbum(QString::fromLatin1(c.title), c.list ? *c.list : PhotoArray());
                known = true;
            }
        // An unknown category name is a usage error (2), not a device error.
        if (!known)
            return 2;
    } else if (!albums.isEmpty()) {
        // Each title must match at least one album; when several albums share a title, each of
        // them is added under that same title.
        for (const QString &title : std::as_const(albums)) {
            bool found = false;
            for (const PhotoRecordPtr &a : lists.albums ? *lists.albums : PhotoArray())
                if (a->albumTitle == title) {
                    const PhotoList photos = lists.albumPhotos.value(a->albumZpk);
                    request.addAlbum(title, photos ? *photos : PhotoArray());
                    found = true;
                }
            if (!found)
                return fail(QStringLiteral("the device has no album titled \"%1\"").arg(title));
        }
    } else {
        PhotoArray chosen;
        for (int key : std::as_const(photoKeys)) {
            PhotoRecordPtr match;
            // Linear search over every picture for each key, with the first match winning; a key
            // given twice puts that picture in the request twice.
            for (const PhotoRecordPtr &p : lists.allPhotos ? *lists.allPhotos : PhotoArray())
                if (p->photoZpk == key) {
                    match = p;
                    break;
                }
            if (!match)
                return fail(QStringLiteral("the device has no picture with key %1").arg(key));
            chosen.append(match);
        }
        // Chosen pictures replace the albums request set above with one flat library request.
        request = ExportRequest::library(chosen);
    }

    auto op = ExportJob::make(request, target, device->record());
    ProgressView view;
    // Handled on the worker; the loop below ends only after the worker.
    QObject listener;
    const OperationEvents *events = op->events();
    // DirectConnection runs these lambdas on the emitting worker thread. The listener is only a
    // context object, so all of its connections can be dropped in one call afterwards.
    QObject::connect(events, &OperationEvents::itemStarted, &listener,
                     [&view](int index, int total, const QString &name) { view.counter(index, total, name); },
                     Qt::DirectConnection);
    QObject::connect(events, &OperationEvents::progressChanged, &listener,
                     [&view](double percent) { view.progress(percent); }, Qt::DirectConnection);

    // The loop ends when the export's worker has ended. A termination
    // request cancels (the export removes the file it was writing); the
    // device's session tells the export when the device leaves, which then
    // fails the rest at once.
    QEventLoop loop;
    // Queued, so the quit is delivered on this thread inside exec; a worker that ends before exec
    // starts still leaves its quit waiting in the queue.
    QObject::connect(events, &OperationEvents::workerEnded, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    // Lives until run returns, so a signal at any point of the export sets the job's cancel flag.
    const StopSignals stopSignals([op](int) { op->setCancelled(true); });
    device->session()->run(op);
    // A job that already finished inside the session's run needs no loop.
    if (op->isRunning())
        loop.exec();
    // Disconnected before view.end, so no late announcement can redraw after the bar's final line.
    QObject::disconnect(events, nullptr, &listener, nullptr);
    view.end();

    const QList<TransferResultEntryPtr> entries = op->result()->photoResultInfoArray();
    int transferred = 0, failed = 0, cancelled = 0;
    for (const auto &e : entries)
        (e->succeeded() ? transferred : e->failed() ? failed : cancelled)++;
    const QString folder = op->folder();
    QByteArray out;
    if (json) {
        QJsonArray items;
        // savedAs is JSON null, not an empty string, when no saved path was recorded.
        for (const auto &e : entries)
            items.append(QJsonObject{{"name", e->itemName()},
                                     {"state", stateWord(*e)},
                                     {"code", e->resultState()},
                                     {"message", e->messageID()},
                                     {"reason", TransferWording::reasonOf(*e)},
                                     {"savedAs", e->savedPath().isEmpty() ? QJsonValue() : e->savedPath()}});
        out = QJsonDocument(QJsonObject{{"exportFolder", folder},
                                        {"transferred", transferred},
                                        {"failed", failed},
                                        {"cancelled", cancelled},
                                        {"items", items}})
                  .toJson(QJsonDocument::Indented);
    } else {
        for (const auto &e : entries) {
            // Tab-separated fields: a failed or cancelled picture carries its reason, and a
            // transferred one carries a note only when it was saved under another name.
            out += stateWord(*e).toUtf8() + '\t' + printable(e->itemName());
            if (!e->succeeded())
                out += '\t' + printable(TransferWording::reasonOf(*e));
            else if (!e->savedUnderOtherName().isEmpty())
                out += "\tsaved as " + printable(e->savedUnderOtherName());
            out += '\n';
        }
        out += "exported to " + printable(folder) + ": " + QByteArray::number(transferred) + " transferred, " +
               QByteArray::number(failed) + " failed, " + QByteArray::number(cancelled) + " cancelled\n";
    }
    if (!writeOut(out))
        return fail(QStringLiteral("could not write the results"));
    // Checked only after the results are written, so an interrupted export still prints its
    // outcomes. SIGINT (2) exits 130 and SIGTERM (15) exits 143, ahead of status 1 for failures.
    if (const int signal = StopSignals::received()) {
        std::fprintf(stderr, "snapvale-cli: stopped by %s; the picture being copied was not kept\n",
                     signal == SIGINT ? "an interrupt" : "a termination request");
        return 128 + signal;
    }
    return failed > 0 ? 1 : 0;
}
