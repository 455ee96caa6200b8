#pragma once

#include "CameraRollDeleter.h"
#include "FeedbackOperation.h"
#include "TransferJob.h"

#include <QPointer>

class DeviceSession;

// What the feedback windows ask of a job, answered by the transfer jobs and
// by the Camera Roll deleter. Each call holds the job, so it lives as long as
// its window.
class JobFeedback {
public:
    JobFeedback() = delete;
    // The window starts the job through the device's session, which tells
    // it when the device leaves.
    static FeedbackOperation of(const TransferJob::Ptr &job, DeviceSession *session);
    // The deleter cannot be cancelled and keeps no sync.
    static FeedbackOperation of(const CameraRollDeleter::Ptr &deleter);
};
