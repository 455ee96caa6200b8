/*
 * Builds FeedbackOperation values whose callbacks are lambdas. Each lambda captures the shared
 * pointer by value, so the operation lives as long as any copy of the callbacks does.
 */
#include "TransferOperations.h"

FeedbackOperation TransferOperations::of(const TransferOperation::Ptr &operation)
{
    FeedbackOperation f;
    f.start = [operation] { operation->startTransProgress(); };
    f.setThreadBreak = [operation](bool value) { operation->setThreadBreak(value); };
    f.setIsProgress = [operation](bool value) { operation->setIsProgress(value); };
    f.isSynced = [operation] { return operation->isSynced(); };
    f.endSync = [operation] { operation->endSync(); };
    f.events = operation->events();
    return f;
}

FeedbackOperation TransferOperations::ofEdit(const TransferOperation::Ptr &operation)
{
    FeedbackOperation f = of(operation);
    // Keeps every callback of of() and replaces only start.
    f.start = [operation] { operation->startDeleteProcedure(); };
    return f;
}

FeedbackOperation TransferOperations::of(const CameraRollDeleter::Ptr &deleter)
{
    FeedbackOperation f;
    // Only start and events are set; the other callbacks stay as a default FeedbackOperation has
    // them.
    f.start = [deleter] { deleter->startDeviceBrowser(); };
    f.events = deleter->events();
    return f;
}
