#pragma once

#include "TransferResultEntry.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <mutex>
#include <optional>

// The record of one transfer or edit: one entry per picture, in the order
// the pictures were handled, and four counters. Each operation owns its
// own; the result window reads it after the transfer ended.
//
// Every call is guarded by one lock, so a reader never sees a half-written
// entry while the operation's worker writes. The worker writes through a
// Writer; once the record has been emptied (reInit), writes of writers
// taken before are dropped.
class TransferResult {
public:
    TransferResult() = default;
    TransferResult(const TransferResult &) = delete;
    TransferResult &operator=(const TransferResult &) = delete;

    // All counters to 0, all entries removed; writers taken before are
    // retired.
    void reInit();

    // Appends an entry with its message id and, when given, its detail.
    void recordPhotoResult(const QString &itemName, int resultStatus, const QString &messageID,
                           const QString &detail = QString());

    // Entries whose code is 1, in recording order; nothing (not an empty
    // list) while the record holds no entry at all.
    std::optional<QList<TransferResultEntryPtr>> photoSucceedArray() const;
    // Entries whose code is not 1 (cancelled, skipped and failed alike); nothing
    // while the record holds no entry at all.
    std::optional<QList<TransferResultEntryPtr>> photoSkippedArray() const;
    // The two kinds of the skipped list apart: entries that failed (the copy
    // or the device failed) and those cancelled or skipped. Nothing while
    // the record holds no entry at all.
    std::optional<QList<TransferResultEntryPtr>> photoFailedArray() const;
    std::optional<QList<TransferResultEntryPtr>> photoCancelledArray() const;

    QList<TransferResultEntryPtr> photoResultInfoArray() const;
    void setPhotoResultInfoArray(const QList<TransferResultEntryPtr> &entries);

    int photoSuccessCount() const;
    void setPhotoSuccessCount(int count);
    int photoExistCount() const;
    void setPhotoExistCount(int count);
    int photoFailedCount() const;
    void setPhotoFailedCount(int count);
    int photoIgnoreCount() const;
    void setPhotoIgnoreCount(int count);
    // The folder an export saved into (its "Snapvale export" folder); empty
    // for anything but an export.
    QString destinationFolder() const;

    // The right to write the record. Records the procedures' outcomes with
    // the counter that goes with each; every call is dropped once the
    // record has been emptied after the writer was taken, and by a writer
    // of no record. The record must outlive its writers.
    class Writer {
    public:
        Writer() = default;
        // Code 1 with "MSG_TranResult_Success"; raises photoSuccessCount.
        // `savedPath`: the file an export saved it as.
        void transferred(const QString &itemName, const QString &savedPath = QString()) const;
        // An export saves into `folder`.
        void exportingTo(const QString &folder) const;
        // Code 2 with "MSG_TranResult_Cancelled"; raises photoIgnoreCount.
        void cancelled(const QString &itemName) const;
        // Code 2 with "MSG_COM_Transfer_Failed" and `why` as its detail;
        // raises photoFailedCount.
        void failed(const QString &itemName, const QString &why = QString()) const;
        // Whether the record still belongs to this writer's operation.
        bool isCurrent() const;

    private:
        friend class TransferResult;
        Writer(TransferResult *record, std::uint64_t generation) : record_(record), generation_(generation) {}
        TransferResult *record_ = nullptr;
        std::uint64_t generation_ = 0;
    };
    // A writer for the contents the record has now.
    Writer writer() const;

private:
    std::optional<QList<TransferResultEntryPtr>> entriesWhere(bool (*keep)(const TransferResultEntry &)) const;
    // Appends and raises `counter` when `generation` is current.
    void recordFor(std::uint64_t generation, const QString &itemName, int status, const QString &messageID,
                   const QString &detail, int TransferResult::*counter, const QString &savedPath = QString());

    mutable std::mutex mutex_;
    QList<TransferResultEntryPtr> _photoResultInfoArray;
    int _photoSuccessCount = 0;
    int _photoExistCount = 0;
    int _photoFailedCount = 0;
    int _photoIgnoreCount = 0;
    QString destinationFolder_;
    std::uint64_t generation_ = 1;
};
