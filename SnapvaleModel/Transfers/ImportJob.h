#pragma once

#include "ImportRequest.h"
#include "SyncJob.h"

#include <QSet>
#include <QStringList>

// Imports pictures into the device's library or one of its albums through a
// sync: reads the library as it is, describes it with the new pictures,
// checks that the description changes nothing else, uploads the pictures
// the device asks for, and counts as imported only the pictures the device's
// library, read again, holds.
class ImportJob : public SyncJob {
public:
    using Ptr = std::shared_ptr<ImportJob>;

    static Ptr make(ImportRequest request, DeviceRecordPtr record);

    // UUIDs of the pictures the device took in.
    QStringList importedUuids() const { return imported_; }
    // The sync session's call for each picture whose container is on the
    // device.
    void completedCopyThumbInfo(const QString &devicePath) override;

protected:
    void run() override;
    QString kindName() const override { return QStringLiteral("import"); }

private:
    using Record = SyncDelivery::Record;
    ImportJob(ImportRequest request, DeviceRecordPtr record);

    // Import records for the accepted pictures, UUIDs from the builder's
    // allocator; refused pictures are recorded as failed.
    QList<Record> importRecords(SyncDescriptionBuilder &builder);
    // After a confirmed import: the UUIDs of the uploaded pictures that the
    // device's library holds, read again; `why` says why some (or all) are
    // missing, `libraryProblem` what else is not as the import (with the
    // pictures that arrived) should leave it.
    QSet<QString> appliedPictures(const QList<Record> &records, const SyncedLibrary &before,
                                  SyncConservationCheck::Intent intent, QString *why, QString *libraryProblem);
    void recordOutcomes(const QList<Record> &records, const QSet<QString> &applied, const QString &why);
    void failAll(const QString &why, bool cancelled = false);

    ImportRequest request_;
    QStringList imported_;
};
