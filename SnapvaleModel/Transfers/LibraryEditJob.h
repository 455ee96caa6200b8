#pragma once

#include "LibraryEdit.h"
#include "SyncJob.h"

// Carries one library edit to the device through a sync: refuses an edit a
// sync cannot do (pictures or albums not synced from a computer, a title
// taken), describes the library with the edit, checks that the description
// changes nothing else, answers every asset the device asks for with a file
// error (an edit uploads nothing), and counts the edit as applied only when
// the device's library, read again, shows it.
class LibraryEditJob : public SyncJob {
public:
    using Ptr = std::shared_ptr<LibraryEditJob>;

    static Ptr make(LibraryEdit edit, DeviceRecordPtr record);

    const LibraryEdit &edit() const { return edit_; }


protected:
    void run() override;
    QString kindName() const override;

private:
    LibraryEditJob(LibraryEdit edit, DeviceRecordPtr record);

    // The edit's plan: why the library as it is refuses it (empty: it may
    // go on), the change made to the description, and what the library
    // should look like afterwards.
    struct Plan {
        SyncDescriptionBuilder::Removal removal;
        std::function<QString(const SyncedLibrary &)> refusal;
        std::function<bool(QVariantMap &, QString *)> change;
        SyncConservationCheck::Intent intent;
    };
    Plan plan() const;
    // The album's UUID as text, whatever form the edit carries it in.
    QString renamedAlbumUuid() const;

    LibraryEdit edit_;
};
