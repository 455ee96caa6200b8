/*
 * Builds the scaffolding the transfer tests share. TransferFixture generates a one-picture
 * simulated device in a temporary folder, opens a session on it and lets a test add media files
 * whose content is derived from their paths. OperationRecorder connects to an operation's events
 * and stores every announcement under a mutex, so a test thread can wait for the Finished one and
 * inspect the sequence. resultLines flattens a result record into comparable strings. A test
 * creates the fixture, checks ok(), adds files, builds an operation from record() and target(),
 * and attaches a recorder before starting it so no announcement is missed.
 */
#pragma once

#include "DeviceGenerator.h"
#include "ExportJob.h"
#include "ImportJob.h"
#include "LibraryEditJob.h"
#include "AFCDirectoryAccess.h"
#include "ExportRequest.h"
#include "WorkerLane.h"
#include "TransferResult.h"
#include "OperationEvents.h"
#include "SimulatedDeviceSession.h"
#include "TempDir.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

// A generated simulated device, attached and registered, whose media area a
// test fills with the files it needs, and a folder to export into.
class TransferFixture {
public:
    explicit TransferFixture(const QString &serial = QStringLiteral("XFER0001"))
    {
        // Only one camera-roll picture is generated; the library, stream and albums are left
        // empty.
        DeviceOptions o;
        o.cameraRoll = 1;
        o.library = 0;
        o.stream = 0;
        o.albums = 0;
        o.pictureSize = {32, 24};
        o.serialNumber = serial;
        ok_ = DeviceGenerator::write(o, device(), &error_);
        // The export folder is made even when generation fails.
        QDir().mkpath(target());
        if (ok_)
            session_ = std::make_unique<SimulatedDeviceSession>(device());
        // The && short-circuits, so session_ is dereferenced only when generation succeeded and
        // the session was created; ok() is also false when the session holds no record.
        ok_ = ok_ && session_->record;
    }

    bool ok() const { return ok_; }
    QString error() const { return error_; }
    QString device() const { return dir_.file("device"); }
    QString media() const { return device() + "/Media"; }
    QString target() const { return dir_.file("out/chosen"); }
    QString exportRoot() const { return target() + "/Snapvale export"; }
    QString outside() const { return dir_.file("out"); }
    // record() and simulated() dereference session_, so they need ok() to be true.
    DeviceRecordPtr record() const { return session_->record; }
    const std::shared_ptr<SimulatedDevice> &simulated() const { return session_->device; }

    // A device file of `bytes` bytes (content derived from its path) and the
    // record an export request holds for it.
    PhotoRecordPtr addFile(const QString &folder, const QString &name, int bytes = 3000) const
    {
        // The parent folders are created first. If the file cannot be opened nothing is written,
        // yet the record is still returned with the requested size.
        const QString path = media() + '/' + folder + '/' + name;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(contentOf(folder + '/' + name, bytes));
        return recordOf(folder, name, bytes);
    }
    // Builds the record without touching the disk, so a test can describe a file whose recorded
    // size differs from its content.
    static PhotoRecordPtr recordOf(const QString &folder, const QString &name, int bytes)
    {
        auto p = std::make_shared<PhotoRecord>();
        p->photoPath = folder;
        p->photoName = name;
        p->photoSize = bytes;
        return p;
    }
    // Byte i is key byte (i mod key length) plus i / 7, so equal keys give equal content and
    // different paths give different content. For key "ab", bytes 0 to 6 alternate 'a' and 'b',
    // and byte 7 becomes 'b' + 1 = 'c'.
    static QByteArray contentOf(const QString &key, int bytes)
    {
        QByteArray b(bytes, '\0');
        const QByteArray k = key.toUtf8();
        for (int i = 0; i < bytes; ++i)
            b[i] = char(k.at(i % k.size()) + i / 7);
        return b;
    }

    // Every file below `folder`, relative to it, sorted.
    static QStringList filesBelow(const QString &folder)
    {
        QStringList out;
        // Hidden and system files are included and subfolders are walked, so every file left
        // behind takes part in the comparison; a missing folder gives an empty list.
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << QDir(folder).relativeFilePath(it.next());
        out.sort();
        return out;
    }

private:
    TempDir dir_;
    bool ok_ = false;
    QString error_;
    std::unique_ptr<SimulatedDeviceSession> session_;
};

// One announcement of an operation, as recorded.
struct Announcement {
    enum Kind { Status, Item, Progress, Failed, Finished };
    Kind kind = Status;
    QString text; // the status, failure or closing text; the item's file name
    // index and total are set only for Item, and percent only for Progress.
    int index = 0, total = 0;
    double percent = 0;
};

// Everything one operation announces, recorded on the thread that announces
// it, until its end.
class OperationRecorder : public QObject {
public:
    // Each connection uses Qt::DirectConnection, so the lambda runs on whichever thread emits and
    // appends under mutex_ before notifying. With this as the context object, the connections end
    // when the recorder is destroyed.
    explicit OperationRecorder(const OperationEvents *events)
    {
        const auto add = [this](Announcement a) {
            std::lock_guard lock(mutex_);
            notes.append(a);
            done_.notify_all();
        };
        using A = Announcement;
        connect(events, &OperationEvents::statusChanged, this,
                [add](const QString &t) { add({A::Status, t}); }, Qt::DirectConnection);
        connect(events, &OperationEvents::itemStarted, this,
                [add](int i, int n, const QString &name) { add({A::Item, name, i, n}); }, Qt::DirectConnection);
        connect(events, &OperationEvents::progressChanged, this,
                [add](double p) { add({A::Progress, {}, 0, 0, p}); }, Qt::DirectConnection);
        connect(events, &OperationEvents::failed, this, [add](const QString &t) { add({A::Failed, t}); },
                Qt::DirectConnection);
        connect(events, &OperationEvents::finished, this, [add](const QString &t) { add({A::Finished, t}); },
                Qt::DirectConnection);
    }
    // Connects to op's events. For TransferJob types it also keeps a shared pointer to the result,
    // so the record stays readable after op is freed; for any other type result stays null.
    template <typename Operation>
    explicit OperationRecorder(const std::shared_ptr<Operation> &op) : OperationRecorder(op->events())
    {
        if constexpr (std::is_base_of_v<TransferJob, Operation>)
            result = op->result();
    }

    // A transfer's result record, kept after the operation is gone.
    std::shared_ptr<const TransferResult> result;

    // Waits up to ms milliseconds for at least one Finished announcement. One recorded before the
    // call also counts, because the predicate is checked first. Returns false on timeout, so an
    // operation that never finishes needs another way to wait.
    bool waitForCompletion(int ms = 30000)
    {
        std::unique_lock lock(mutex_);
        return done_.wait_for(lock, std::chrono::milliseconds(ms),
                              [this] { return countLocked(Announcement::Finished) > 0; });
    }
    int count(Announcement::Kind kind) const
    {
        std::lock_guard lock(mutex_);
        return countLocked(kind);
    }
    // Each query copies out under the lock, giving a snapshot that later announcements do not
    // change.
    QList<Announcement> named(Announcement::Kind kind) const
    {
        std::lock_guard lock(mutex_);
        QList<Announcement> out;
        for (const Announcement &a : notes)
            if (a.kind == kind)
                out << a;
        return out;
    }
    QList<Announcement::Kind> kinds() const
    {
        std::lock_guard lock(mutex_);
        QList<Announcement::Kind> out;
        for (const Announcement &a : notes)
            out << a.kind;
        return out;
    }

    QList<Announcement> notes;

private:
    // The caller must hold mutex_; waitForCompletion's predicate runs with it held.
    int countLocked(Announcement::Kind kind) const
    {
        int n = 0;
        for (const Announcement &a : notes)
            n += a.kind == kind;
        return n;
    }
    mutable std::mutex mutex_;
    std::condition_variable done_;
};

// The entries of the result record as "name code key" lines.
inline QStringList resultLines(const TransferResult &result)
{
    // Each line is the item name, result state and message id, for example "IMG_0001.JPG 1
    // MSG_TranResult_Success", in the record's entry order.
    QStringList out;
    for (const auto &e : result.photoResultInfoArray())
        out << QStringLiteral("%1 %2 %3").arg(e->itemName()).arg(e->resultState()).arg(e->messageID());
    return out;
}
inline QStringList resultLines(const OperationRecorder &rec)
{
    // A recorder built from an operation that is not a TransferJob has no result and gives an
    // empty list.
    return rec.result ? resultLines(*rec.result) : QStringList();
}
inline QStringList resultLines(const TransferJob::Ptr &op)
{
    return resultLines(*op->result());
}
