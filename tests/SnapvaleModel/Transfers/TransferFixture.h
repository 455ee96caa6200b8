#pragma once

#include "DeviceGenerator.h"
#include "TransferOperation.h"
#include "AFCDirectoryAccess.h"
#include "ExportRequest.h"
#include "OperationQueue.h"
#include "TransferResult.h"
#include "NotificationCenter.h"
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
        DeviceOptions o;
        o.cameraRoll = 1;
        o.library = 0;
        o.stream = 0;
        o.albums = 0;
        o.pictureSize = {32, 24};
        o.serialNumber = serial;
        ok_ = DeviceGenerator::write(o, device(), &error_);
        QDir().mkpath(target());
        if (ok_)
            session_ = std::make_unique<SimulatedDeviceSession>(device());
        ok_ = ok_ && session_->record;
    }

    bool ok() const { return ok_; }
    QString error() const { return error_; }
    QString device() const { return dir_.file("device"); }
    QString media() const { return device() + "/Media"; }
    QString target() const { return dir_.file("out/chosen"); }
    QString exportRoot() const { return target() + "/Snapvale export"; }
    QString outside() const { return dir_.file("out"); }
    DeviceRecordPtr record() const { return session_->record; }
    const std::shared_ptr<SimulatedDevice> &simulated() const { return session_->device; }

    // A device file of `bytes` bytes (content derived from its path) and the
    // record an export request holds for it.
    PhotoRecordPtr addFile(const QString &folder, const QString &name, int bytes = 3000) const
    {
        const QString path = media() + '/' + folder + '/' + name;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(contentOf(folder + '/' + name, bytes));
        return recordOf(folder, name, bytes);
    }
    static PhotoRecordPtr recordOf(const QString &folder, const QString &name, int bytes)
    {
        auto p = std::make_shared<PhotoRecord>();
        p->photoPath = folder;
        p->photoName = name;
        p->photoSize = bytes;
        return p;
    }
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

// Everything one operation posts (observed with its sender filter), until
// its completion notification.
class OperationRecorder {
public:
    explicit OperationRecorder(const TransferOperation::Ptr &op,
                               const QString &completion = TransferOperation::kTransComplete)
        : completion_(completion)
    {
        NotificationCenter::defaultCenter().addObserver(this, QString(), op.get(), [this](const Notification &n) {
            std::lock_guard lock(mutex_);
            notes.append(n);
            if (n.name == completion_)
                done_.notify_all();
        });
    }
    ~OperationRecorder() { NotificationCenter::defaultCenter().removeObserver(this); }

    bool waitForCompletion(int ms = 30000)
    {
        std::unique_lock lock(mutex_);
        return done_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return countLocked(completion_) > 0; });
    }
    int count(const QString &name) const
    {
        std::lock_guard lock(mutex_);
        return countLocked(name);
    }
    QList<Notification> named(const QString &name) const
    {
        std::lock_guard lock(mutex_);
        QList<Notification> out;
        for (const Notification &n : notes)
            if (n.name == name)
                out << n;
        return out;
    }
    QStringList names() const
    {
        std::lock_guard lock(mutex_);
        QStringList out;
        for (const Notification &n : notes)
            out << n.name;
        return out;
    }

    QList<Notification> notes;

private:
    int countLocked(const QString &name) const
    {
        int n = 0;
        for (const Notification &note : notes)
            n += note.name == name;
        return n;
    }
    QString completion_;
    mutable std::mutex mutex_;
    std::condition_variable done_;
};

// The entries of the result record as "name code key" lines.
inline QStringList resultLines()
{
    QStringList out;
    for (const auto &e : TransferResult::singleton().photoResultInfoArray())
        out << QStringLiteral("%1 %2 %3").arg(e->itemName()).arg(e->resultState()).arg(e->messageID());
    return out;
}
