/*
 * Gathers the device registry's reports on arriving, refused and departing devices into lists this
 * object keeps. The reports come through lambdas connected with receiver_ as their context, so
 * they stop when this object goes. waitForArrivals() starts the registry listening and processes
 * events until the registry says every device attached at the start is handled. Records, messages
 * and departures fill in only while events are processed, there or later in the caller's loop.
 */
#include "DeviceArrivals.h"

#include "DeviceRegistry.h"
#include "UsbLimits.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

DeviceArrivals::DeviceArrivals(DeviceBackends::Options options) : backends_(options)
{
    DeviceRegistry *registry = &DeviceRegistry::singleton();
    QObject::connect(registry, &DeviceRegistry::deviceArrived, &receiver_, [this](const QString &arrivedKey) {
        ++reports_;
        // A key the registry no longer has a record for adds nothing, so records_ holds only live
        // records.
        if (const DeviceRecordPtr record = DeviceRegistry::singleton().recordForKey(arrivedKey))
            records_.append(record);
    });
    QObject::connect(registry, &DeviceRegistry::deviceNeedsAction, &receiver_,
                     [this](const QString &message, bool unusable) {
                         ++reports_;
                         // Unusable devices are kept apart from locked ones, so lockedCount()
                         // counts only devices waiting for the person.
                         if (unusable) {
                             unusableMessages_.append(message);
                             return;
                         }
                         ++locked_;
                         lockedMessages_.append(message);
                     });
    QObject::connect(registry, &DeviceRegistry::deviceLeft, &receiver_,
                     [this](const QString &serial) { departed_.append(serial); });
}

DeviceArrivals::~DeviceArrivals()
{
    // Disconnecting first means no report reaches this object while the registry stops listening.
    DeviceRegistry::singleton().disconnect(&receiver_);
    DeviceRegistry::singleton().stopListen();
}

bool DeviceArrivals::attach(const QStringList &folders, QString *error)
{
    for (const QString &folder : folders) {
        if (!backends_.attach(folder, error))
            return false;
    }
    return true;
}

QString DeviceArrivals::includeRealDevices()
{
    backends_.includeRealDevices();
    return backends_.serviceProblem();
}

DeviceRecordPtr DeviceArrivals::realRecord(const QString &udid) const
{
    for (const DeviceRecordPtr &record : records_) {
        const auto &device = record->deviceHandle();
        if (!device || !device->isRealDevice())
            continue;
        // Simulated records are skipped. An empty udid takes the first real record in arrival
        // order; otherwise the identifier is compared without regard to case.
        if (udid.isEmpty() || device->udid().compare(udid, Qt::CaseInsensitive) == 0)
            return record;
    }
    return nullptr;
}

bool DeviceArrivals::waitForArrivals(int timeoutMs)
{
    // Zero or less means the default of four answer time-outs plus 5000; an answer time-out
    // counting 10000 gives 45000 ms.
    if (timeoutMs <= 0)
        timeoutMs = int(4 * UsbLimits::answerTimeout().count()) + 5000;
    DeviceRegistry::singleton().startListen();
    // The registry says when every device attached at the start (the real
    // ones the USB device service listed, the simulated ones given) has
    // been handled; Wi-Fi devices are not taken up and not waited for.
    const QDeadlineTimer deadline(timeoutMs);
    // Each pass waits up to 50 ms for events, so the deadline is checked often without a busy
    // loop.
    while (!DeviceRegistry::singleton().areArrivalsSettled() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // The registry is asked once more after the loop, so a settle during the last pass still
    // counts as success.
    return DeviceRegistry::singleton().areArrivalsSettled();
}

QString DeviceArrivals::whyNoRealRecord(const QString &udid) const
{
    // A locked device is reported first, then the most recent unusable one, then the plain text
    // for the udid.
    if (lockedCount() > 0)
        return lockedMessage();
    if (!unusableMessages_.isEmpty())
        return unusableMessages_.constLast();
    return udid.isEmpty() ? QStringLiteral("no real device is attached (plug one in, or give a simulated one with "
                                           "--simulate DIR)")
                          : QStringLiteral("no attached device has the identifier %1").arg(udid);
}

QString DeviceArrivals::explain(const DeviceRecordPtr &record, const QString &reason)
{
    const QString problem = record && record->deviceHandle() ? record->deviceHandle()->problem() : QString();
    return problem.isEmpty() ? reason : problem;
}
