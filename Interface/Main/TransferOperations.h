#pragma once

#include "FeedbackOperation.h"
#include "TransferOperation.h"
#include "CameraRollDeleter.h"

// What the feedback windows ask of an operation, answered by the transfer
// driver and by the Camera Roll deleter. Each call holds the operation, so
// it lives as long as its window.
class TransferOperations {
public:
    TransferOperations() = delete;
    static FeedbackOperation of(const TransferOperation::Ptr &operation);
    // An edit of the synced library (rename, deletion, add to album): started
    // as a procedure.
    static FeedbackOperation ofEdit(const TransferOperation::Ptr &operation);
    // The deleter cannot be cancelled and keeps no sync.
    static FeedbackOperation of(const CameraRollDeleter::Ptr &deleter);
};
