/*
 * Finds and loads the device a command works on. With no folder, open() takes up real devices and
 * picks one by identifier; with a folder, it attaches that one simulated device. Either way it
 * waits for the registry to settle, then builds a device session and runs its load in a local
 * event loop. The record, the serial number read from it and the loaded lists are kept for the
 * command. hasLeft() asks the arrivals helper, whose list of departures grows only while some
 * event loop runs.
 */
#include "CliDevice.h"

#include <QEventLoop>

// The simulated camera and sync service are switched on for any simulated device; real devices are
// taken up only when open() is given no folder.
CliDevice::CliDevice() : arrivals_(DeviceBackends::SimulatedCamera | DeviceBackends::SimulatedSyncAgent) {}

CliDevice::~CliDevice() = default;

bool CliDevice::open(const QString &folder, const QString &udid, QString *error)
{
    if (folder.isEmpty()) {
        // An empty answer means real devices can be seen; any text names what stops them, and the
        // hint about a simulated device is appended to it.
        const QString problem = arrivals_.includeRealDevices();
        if (!problem.isEmpty()) {
            *error = problem + QStringLiteral(" A simulated device can be given with --simulate DIR.");
            return false;
        }
        if (!arrivals_.waitForArrivals()) {
            *error = QStringLiteral("not every attached device could be reached");
            return false;
        }
        record_ = arrivals_.realRecord(udid);
        if (!record_) {
            *error = arrivals_.whyNoRealRecord(udid);
            return false;
        }
    } else {
        if (!arrivals_.attach({folder}, error))
            return false;
        if (!arrivals_.waitForArrivals()) {
            *error = QStringLiteral("the device in %1 cannot be reached").arg(folder);
            return false;
        }
        // A locked arrival registers no record, so it is checked before the records; the last
        // locked device's message is the one reported.
        if (arrivals_.lockedCount() > 0) {
            *error = arrivals_.lockedMessage();
            return false;
        }
        if (arrivals_.records().isEmpty()) {
            *error = QStringLiteral("the device in %1 reports no serial number").arg(folder);
            return false;
        }
        // Only one folder was attached, so the first registered record is that device.
        record_ = arrivals_.records().first();
    }
    serial_ = record_->uniqueKey();
    session_ = std::make_unique<DeviceSession>(record_);
    DeviceSession &session = *session_;
    // load() may emit its signal before it returns, so `done` is checked before exec(); without
    // that check the loop would wait for a signal already sent.
    QEventLoop loop;
    bool done = false;
    QString why;
    QObject::connect(&session, &DeviceSession::failed, &loop, [&](const QString &reason) {
        why = reason;
        done = true;
        loop.quit();
    });
    QObject::connect(&session, &DeviceSession::left, &loop, [&] {
        why = QStringLiteral("the device left during the load");
        done = true;
        loop.quit();
    });
    QObject::connect(&session, &DeviceSession::loaded, &loop, [&](const DeviceLists &lists) {
        lists_ = lists;
        done = true;
        loop.quit();
    });
    session.load();
    if (!done)
        loop.exec();
    // The session lives on in session_, so its later signals must no longer reach lambdas that
    // refer to this call's locals.
    QObject::disconnect(&session, nullptr, &loop, nullptr);
    // Only failed and left set `why`; an empty `why` after the loop means loaded came.
    if (!why.isEmpty()) {
        *error = DeviceArrivals::explain(record_, why);
        return false;
    }
    return true;
}

bool CliDevice::hasLeft() const { return arrivals_.hasLeft(serial_); }
