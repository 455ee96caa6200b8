/*
 * Keeps one operation's per-picture record under a single mutex: entries are appended in handling
 * order, with four counters and the export folder beside them. Each Writer carries the generation
 * it was taken at, and reInit raises the generation, so recordFor and exportingTo drop anything
 * from a writer taken before the reset. The filtered getters copy matching entries out under the
 * lock and return nothing, not an empty list, while the record holds no entry at all.
 */
#include "TransferResult.h"

void TransferResult::reInit()
{
    std::lock_guard lock(mutex_);
    _photoResultInfoArray.clear();
    _photoSuccessCount = _photoExistCount = _photoFailedCount = _photoIgnoreCount = 0;
    destinationFolder_.clear();
    // A writer taken at generation 1 still holds 1 after this raises it to 2, so every later call
    // through it is ignored.
    ++generation_;
}

void TransferResult::recordPhotoResult(const QString &itemName, int resultStatus, const QString &messageID,
                                       const QString &detail)
{
    std::lock_guard lock(mutex_);
    // Unlike recordFor, this appends without a generation check and raises no counter.
    _photoResultInfoArray.append(std::make_shared<TransferResultEntry>(itemName, resultStatus, messageID, detail));
}

void TransferResult::recordFor(std::uint64_t generation, const QString &itemName, int status,
                               const QString &messageID, const QString &detail, int TransferResult::*counter,
                               const QString &savedPath)
{
    std::lock_guard lock(mutex_);
    // The check runs under the same lock reInit takes, so a write either lands before the reset or
    // is dropped whole.
    if (generation != generation_)
        return;
    _photoResultInfoArray.append(
        std::make_shared<TransferResultEntry>(itemName, status, messageID, detail, savedPath));
    // The member pointer picks the counter, so the entry and its count change together; a failed()
    // call passes &TransferResult::_photoFailedCount, which goes up by one.
    this->*counter += 1;
}

std::optional<QList<TransferResultEntryPtr>>
TransferResult::entriesWhere(bool (*keep)(const TransferResultEntry &)) const
{
    std::lock_guard lock(mutex_);
    // Only a wholly empty record gives nullopt; a record with two successful entries gives
    // photoFailedArray() an empty list instead.
    if (_photoResultInfoArray.isEmpty())
        return std::nullopt;
    QList<TransferResultEntryPtr> out;
    for (const TransferResultEntryPtr &e : _photoResultInfoArray)
        if (keep(*e))
            out.append(e);
    return out;
}

std::optional<QList<TransferResultEntryPtr>> TransferResult::photoSucceedArray() const
{
    return entriesWhere([](const TransferResultEntry &e) { return e.succeeded(); });
}

std::optional<QList<TransferResultEntryPtr>> TransferResult::photoSkippedArray() const
{
    return entriesWhere([](const TransferResultEntry &e) { return !e.succeeded(); });
}

std::optional<QList<TransferResultEntryPtr>> TransferResult::photoFailedArray() const
{
    return entriesWhere([](const TransferResultEntry &e) { return e.failed(); });
}

std::optional<QList<TransferResultEntryPtr>> TransferResult::photoCancelledArray() const
{
    // Keeps the entries that count as neither succeeded nor failed.
    return entriesWhere([](const TransferResultEntry &e) { return !e.succeeded() && !e.failed(); });
}

QList<TransferResultEntryPtr> TransferResult::photoResultInfoArray() const
{
    std::lock_guard lock(mutex_);
    // The list is copied under the lock, but the entries are shared pointers held by both the copy
    // and the record.
    return _photoResultInfoArray;
}

void TransferResult::setPhotoResultInfoArray(const QList<TransferResultEntryPtr> &entries)
{
    std::lock_guard lock(mutex_);
    _photoResultInfoArray = entries;
}

// Each expansion defines a locked getter and setter for one counter; the setters overwrite the
// count and leave the generation and the entries as they are.
#define NVX_COUNTER(getter, setter, field)                                                                       \
    int TransferResult::getter() const                                                                           \
    {                                                                                                            \
        std::lock_guard lock(mutex_);                                                                            \
        return field;                                                                                            \
    }                                                                                                            \
    void TransferResult::setter(int count)                                                                       \
    {                                                                                                            \
        std::lock_guard lock(mutex_);                                                                            \
        field = count;                                                                                           \
    }
NVX_COUNTER(photoSuccessCount, setPhotoSuccessCount, _photoSuccessCount)
NVX_COUNTER(photoExistCount, setPhotoExistCount, _photoExistCount)
NVX_COUNTER(photoFailedCount, setPhotoFailedCount, _photoFailedCount)
NVX_COUNTER(photoIgnoreCount, setPhotoIgnoreCount, _photoIgnoreCount)
#undef NVX_COUNTER

TransferResult::Writer TransferResult::writer() const
{
    std::lock_guard lock(mutex_);
    // The const_cast lets a const record hand out a writer that writes to it; the generation is
    // read under the lock so it matches the contents at this moment.
    return Writer(const_cast<TransferResult *>(this), generation_);
}

bool TransferResult::Writer::isCurrent() const
{
    // A default-constructed writer has no record and is never current.
    if (!record_)
        return false;
    std::lock_guard lock(record_->mutex_);
    return generation_ == record_->generation_;
}

void TransferResult::Writer::transferred(const QString &itemName, const QString &savedPath) const
{
    if (record_)
        record_->recordFor(generation_, itemName, TransferResultEntry::kSuccess, TransferResultEntry::kMessageSuccess,
                          QString(), &TransferResult::_photoSuccessCount,
                          savedPath);
}

void TransferResult::Writer::exportingTo(const QString &folder) const
{
    if (!record_)
        return;
    std::lock_guard lock(record_->mutex_);
    // The folder follows the same generation rule as recordFor, so a retired writer cannot set it
    // after a reset.
    if (generation_ == record_->generation_)
        record_->destinationFolder_ = folder;
}

QString TransferResult::destinationFolder() const
{
    std::lock_guard lock(mutex_);
    return destinationFolder_;
}

void TransferResult::Writer::cancelled(const QString &itemName) const
{
    if (record_)
        record_->recordFor(generation_, itemName, TransferResultEntry::kFailed, TransferResultEntry::kMessageCancelled,
                          QString(), &TransferResult::_photoIgnoreCount);
}

void TransferResult::Writer::failed(const QString &itemName, const QString &why) const
{
    if (record_)
        record_->recordFor(generation_, itemName, TransferResultEntry::kFailed, TransferResultEntry::kMessageFailed,
                          why, &TransferResult::_photoFailedCount);
}
