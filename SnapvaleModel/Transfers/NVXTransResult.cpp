/*
 * Keeps one process-wide record of a transfer's per-item results and its success, exists, failed
 * and ignored counts, all behind one mutex. reInit() clears the record and bumps a generation
 * number. A Writer taken through writer() remembers the generation it was made in, and its
 * transferred(), cancelled() and failed() calls go through recordFor(), which drops the entry once
 * the generation has moved on. This keeps results from a run that was reset out of the next run.
 * The query methods filter the entry list under the same lock and return copies of the shared
 * entry pointers.
 */
#include "NVXTransResult.h"

#include "Localization.h"

NVXTransResult &NVXTransResult::singleton()
{
    // Made on first use; the language makes the first use thread-safe.
    static NVXTransResult record;
    return record;
}

void NVXTransResult::reInit()
{
    std::lock_guard lock(mutex_);
    _photoResultInfoArray.clear();
    // The counters are reset together with the list, and so is destinationFolder_, so an earlier
    // export's folder is not reported for the new run.
    _photoSuccessCount = _photoExsitCount = _photoFaildCount = _photoIgnoreCount = 0;
    destinationFolder_.clear();
    // Bumping the generation makes every Writer taken before this call stale: its later records
    // are dropped in recordFor() and its isCurrent() turns false.
    ++generation_;
}

// Localizes the reason from the message ID itself. Neither overload checks the generation or
// touches a counter; only the Writer's records do both.
void NVXTransResult::recordPhotoReult(const QString &itemName, int resultStatus, const QString &messageID)
{
    recordPhotoReult(itemName, resultStatus, messageID, Localization::text(messageID));
}

void NVXTransResult::recordPhotoReult(const QString &itemName, int resultStatus, const QString &messageID,
                                      const QString &reason)
{
    std::lock_guard lock(mutex_);
    _photoResultInfoArray.append(std::make_shared<NVXTransResultEntry>(itemName, resultStatus, messageID, reason));
}

void NVXTransResult::recordFor(std::uint64_t generation, const QString &itemName, int status,
                               const QString &messageID, const QString &reason, int NVXTransResult::*counter,
                               const QString &savedPath)
{
    std::lock_guard lock(mutex_);
    if (generation != generation_)
        return;
    _photoResultInfoArray.append(
        std::make_shared<NVXTransResultEntry>(itemName, status, messageID, reason, savedPath));
    // The counter is named by member pointer, so one method serves every count: transferred()
    // passes &_photoSuccessCount, cancelled() &_photoIgnoreCount and failed() &_photoFaildCount.
    this->*counter += 1;
}

std::optional<QList<NVXTransResultEntryPtr>>
NVXTransResult::entriesWhere(bool (*keep)(const NVXTransResultEntry &)) const
{
    std::lock_guard lock(mutex_);
    // An empty record gives nullopt, but a record whose entries all fail the filter gives an empty
    // list, so callers can tell nothing recorded from nothing of this kind.
    if (_photoResultInfoArray.isEmpty())
        return std::nullopt;
    QList<NVXTransResultEntryPtr> out;
    for (const NVXTransResultEntryPtr &e : _photoResultInfoArray)
        if (keep(*e))
            out.append(e);
    return out;
}

std::optional<QList<NVXTransResultEntryPtr>> NVXTransResult::photoSucceedArray() const
{
    return entriesWhere([](const NVXTransResultEntry &e) { return e.succeeded(); });
}

std::optional<QList<NVXTransResultEntryPtr>> NVXTransResult::photoSkippedArray() const
{
    return entriesWhere([](const NVXTransResultEntry &e) { return !e.succeeded(); });
}

std::optional<QList<NVXTransResultEntryPtr>> NVXTransResult::photoFailedArray() const
{
    return entriesWhere([](const NVXTransResultEntry &e) { return e.failed(); });
}

std::optional<QList<NVXTransResultEntryPtr>> NVXTransResult::photoCancelledArray() const
{
    // photoSkippedArray() keeps every entry that is not succeeded, so it covers these entries too.
    return entriesWhere([](const NVXTransResultEntry &e) { return !e.succeeded() && !e.failed(); });
}

QList<NVXTransResultEntryPtr> NVXTransResult::photoResultInfoArray() const
{
    std::lock_guard lock(mutex_);
    return _photoResultInfoArray;
}

// Replaces the list as given; the counters, the folder and the generation stay as they were.
void NVXTransResult::setPhotoResultInfoArray(const QList<NVXTransResultEntryPtr> &entries)
{
    std::lock_guard lock(mutex_);
    _photoResultInfoArray = entries;
}

// Each expansion defines a locked getter and setter for one count. The setters overwrite the value
// outright, unlike the increment in recordFor().
#define NVX_COUNTER(getter, setter, field)                                                                       \
    int NVXTransResult::getter() const                                                                           \
    {                                                                                                            \
        std::lock_guard lock(mutex_);                                                                            \
        return field;                                                                                            \
    }                                                                                                            \
    void NVXTransResult::setter(int count)                                                                       \
    {                                                                                                            \
        std::lock_guard lock(mutex_);                                                                            \
        field = count;                                                                                           \
    }
NVX_COUNTER(photoSuccessCount, setPhotoSuccessCount, _photoSuccessCount)
NVX_COUNTER(photoExsitCount, setPhotoExsitCount, _photoExsitCount)
NVX_COUNTER(photoFaildCount, setPhotoFaildCount, _photoFaildCount)
NVX_COUNTER(photoIgnoreCount, setPhotoIgnoreCount, _photoIgnoreCount)
#undef NVX_COUNTER

NVXTransResult::Writer NVXTransResult::writer() const
{
    // The generation is read under the lock, so the Writer is tied to whichever run is current at
    // this moment.
    std::lock_guard lock(mutex_);
    return Writer(generation_);
}

bool NVXTransResult::Writer::isCurrent() const
{
    // A Writer holds only a generation number, so it always reports against the singleton.
    NVXTransResult &r = singleton();
    std::lock_guard lock(r.mutex_);
    return generation_ == r.generation_;
}

void NVXTransResult::Writer::transferred(const QString &itemName, const QString &savedPath) const
{
    singleton().recordFor(generation_, itemName, NVXTransResultEntry::kSuccess, NVXTransResultEntry::kMessageSuccess,
                          Localization::text(NVXTransResultEntry::kMessageSuccess), &NVXTransResult::_photoSuccessCount,
                          savedPath);
}

void NVXTransResult::Writer::exportingTo(const QString &folder) const
{
    NVXTransResult &r = singleton();
    std::lock_guard lock(r.mutex_);
    // A stale Writer leaves the folder of the newer run alone.
    if (generation_ == r.generation_)
        r.destinationFolder_ = folder;
}

QString NVXTransResult::destinationFolder() const
{
    std::lock_guard lock(mutex_);
    return destinationFolder_;
}

void NVXTransResult::Writer::cancelled(const QString &itemName) const
{
    singleton().recordFor(generation_, itemName, NVXTransResultEntry::kFailed, NVXTransResultEntry::kMessageCancelled,
                          Localization::text(NVXTransResultEntry::kMessageCancelled),
                          &NVXTransResult::_photoIgnoreCount);
}

void NVXTransResult::Writer::failed(const QString &itemName, const QString &why) const
{
    QString reason = Localization::text(NVXTransResultEntry::kMessageFailed);
    // With localized text "Failed" and why "disk full", the reason becomes "Failed (disk full)".
    // With empty localized text it is just "disk full". An empty why keeps the localized text
    // alone.
    if (!why.isEmpty())
        reason = reason.isEmpty() ? why : reason + QStringLiteral(" (") + why + ')';
    singleton().recordFor(generation_, itemName, NVXTransResultEntry::kFailed, NVXTransResultEntry::kMessageFailed,
                          reason, &NVXTransResult::_photoFaildCount);
}
