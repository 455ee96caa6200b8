/*
 * Adapts a transfer job or a Camera Roll deleter to FeedbackOperation by filling its callbacks
 * with lambdas that capture the job's pointer.
 */
#include "JobFeedback.h"

#include "DeviceSession.h"

FeedbackOperation JobFeedback::of(const TransferJob::Ptr &job, DeviceSession *session)
{
    FeedbackOperation f;
    // The session is held by QPointer; once the session has been deleted, the job is started on
    // its own.
    f.start = [job, session = QPointer<DeviceSession>(session)] {
        if (session)
            session->run(job);
        else
            job->start();
    };
    f.setCancelled = [job](bool value) { job->setCancelled(value); };
    f.setDeviceLeft = [job](bool value) { job->setDeviceLeft(value); };
    f.isSynced = [job] { return job->isSynced(); };
    f.endSync = [job] { job->endSync(); };
    f.events = job->events();
    return f;
}

FeedbackOperation JobFeedback::of(const CameraRollDeleter::Ptr &deleter)
{
    FeedbackOperation f;
    // Only start and events are set; the other callbacks stay empty.
    f.start = [deleter] { deleter->startDeviceBrowser(); };
    f.events = deleter->events();
    return f;
}
