#pragma once

#include "ExportRequest.h"
#include "TemporaryExportFile.h"
#include "TransferJob.h"

#include <QDateTime>
#include <QString>

class AFCDirectoryAccess;

// Copies the pictures of an export request from the device into a folder
// of the computer ("Snapvale export" inside the folder the person chose),
// one subfolder per group, picture by picture, each through a temporary
// file that only a complete copy turns into the picture's file.
class ExportJob : public TransferJob {
public:
    using Ptr = std::shared_ptr<ExportJob>;

    static Ptr make(ExportRequest request, const QString &folder, DeviceRecordPtr record);

    // The folder the pictures go into: the chosen folder until the job
    // runs, then the export folder inside it.
    QString folder() const { return folder_; }

    // Exports write each picture to a hidden temporary file beside its place
    // and move it into place only when it is complete; a failure, a cancel
    // or a departure removes it. The program's quit path (the application's
    // aboutToQuit) calls this: every running export is cancelled, and the
    // call waits up to `waitMs` for them to end, so no unfinished file stays
    // behind. True when none runs any more.
    static bool cancelRunningExports(int waitMs);
    static constexpr int kQuitWaitMs = 10000;
    // Where an export writes each picture's bytes (tests hand in a file that
    // fails after N bytes); empty: the temporary file itself.
    void setExportOutput(TemporaryExportFile::Opener opener) { exportOutput_ = std::move(opener); }

protected:
    void run() override;
    QString kindName() const override { return QStringLiteral("export"); }

private:
    ExportJob(ExportRequest request, const QString &folder, DeviceRecordPtr record);

    // How the copy of one device file ended; `savedPath` is where it went.
    struct FileOutcome {
        enum Kind { Done, Cancelled, DeviceLeft, Failed } kind = Done;
        QString why;
        QString savedPath;
    };
    void exportOne(AFCDirectoryAccess &media, const PhotoRecordPtr &record, const QString &folder, int total,
                   bool *folderMade);
    // Copies the device file `source` into `folder` as `name` (or its first
    // free alternative) through a temporary file, dated `captured`; a copy
    // that does not end well leaves nothing behind.
    FileOutcome exportFile(AFCDirectoryAccess &media, const QString &source, const QString &folder,
                           const QString &name, const QDateTime &captured, bool withProgress);
    bool deviceGone();
    static bool makeFolder(const QString &folder, bool *folderMade);

    ExportRequest request_;
    QString folder_;
    TemporaryExportFile::Opener exportOutput_;
    bool deviceGone_ = false;
};
