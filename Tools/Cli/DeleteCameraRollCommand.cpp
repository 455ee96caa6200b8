/*
 * Runs delete-camera-roll. After the usage and confirmation checks, it opens the device and maps
 * each key to its Camera Roll path. It hands the paths to the deleter and spins an event loop that
 * polls every 20 ms until the deleter is finished. Then it prints one tab-separated line per
 * deleted and per undeleted path.
 */
#include "DeleteCameraRollCommand.h"

#include "CliDevice.h"
#include "CliOutput.h"
#include "CameraRollDeleter.h"
#include "KeptUntilExit.h"

#include <QEventLoop>
#include <QTimer>

#include <cstdio>

int DeleteCameraRollCommand::run()
{
    // No keys is a usage error, answered before any device is touched.
    if (photoKeys.isEmpty())
        return 2;
    if (!confirmed) {
        std::fputs("snapvale-cli: deleting pictures from the device cannot be undone; add --yes to go ahead\n",
                   stderr);
        return 2;
    }
    auto *device = keptUntilExit<CliDevice>(); // kept to the end of the process, like the loaded lists
    QString error;
    if (!device->open(deviceFolder, deviceUdid, &error))
        return fail(error);
    const PhotoList roll = device->lists().cameraRoll;
    QStringList paths;
    for (int key : std::as_const(photoKeys)) {
        PhotoRecordPtr match;
        // A missing Camera Roll is walked as an empty array, so every key is reported as absent;
        // if two records share a key, the last one is taken.
        for (const PhotoRecordPtr &p : roll ? *roll : PhotoArray())
            if (p->photoZpk == key)
                match = p;
        if (!match)
            return fail(QStringLiteral("the Camera Roll has no picture with key %1").arg(key));
        // The deleter is given "photoPath/photoName" for each picture, in the order the keys were
        // given.
        paths.append(match->photoPath + '/' + match->photoName);
    }

    auto deleter = CameraRollDeleter::initWithArray(paths, device->record());
    deleter->startDeviceBrowser();
    QEventLoop loop;
    QTimer poll;
    // The deleter is polled instead of signalling; the loop ends only once isFinished() answers
    // true.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (deleter->isFinished())
            loop.quit();
    });
    poll.start(20);
    loop.exec();

    // The results are written before any failure is reported, so the outcome of each picture is
    // shown either way.
    QByteArray out;
    for (const QString &p : deleter->deletedItems())
        out += "deleted\t" + printable(p) + '\n';
    for (const QString &f : deleter->failedItems())
        out += "not deleted\t" + printable(f) + '\n';
    if (!writeOut(out))
        return fail(QStringLiteral("could not write the results"));
    // A general failure reason wins over the per-picture outcome; otherwise the status is 1 as
    // soon as one picture stays.
    if (!deleter->failureReason().isEmpty())
        return fail(deleter->failureReason());
    return deleter->failedItems().isEmpty() ? 0 : 1;
}
