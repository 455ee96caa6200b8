#pragma once

#include <QDateTime>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class LogManager;

// The diagnostics package: the log files, a report of the software, the
// computer and the connected devices, the settings file, each device's last
// sync description and, only when the person asks for it, each device's
// photo-database working copy, packed into "LogFile.zip" and handed over in
// "NorvixSendLogs" in the documents folder. Nothing leaves the computer.
//
// Privacy, as the dialog promises it: the working copy holds names, dates and
// places (and its log may still hold deleted rows), so it is packed only with
// includeDatabase set; device serial numbers and UDIDs appear only as their
// last four characters, and the user's name is not written. The report is
// written that way, and every file packed is treated before it goes in (see
// IdentifierRedactor): log files (older ones too, which may name earlier
// devices), the settings file, the sync descriptions and the working copy,
// which is packed as one rewritten file without its write-ahead log. A file
// that cannot be treated is left out and named in the problems.
//
// Every package is assembled in a fresh temporary folder, removed afterwards,
// so nothing of an earlier package (another device's database) can slip in.
// Only regular files are copied and no symbolic link is followed. A copy that
// fails is reported in the result (the package is still made from the rest);
// a write of the archive that fails leaves no archive, and the archive in the
// documents folder is replaced only by a complete one, in one rename.
//
// run() does all the work and touches no window, so it may run on a worker
// thread (the log facade takes lines from any thread).
class DiagnosticsPackage {
public:
    // A connected device, as the caller knows it from its device record.
    struct Device {
        QString deviceName;
        QString serialNumber;
        QString serialNumberForHashing;
        QString family;
        QString iosVersion;
        bool airSync = false;
        bool jailbroken = false;
        // The device's session folder with its working copy ("Photos.sqlite"
        // and its "-shm"/"-wal" files) and sync description
        // ("PhotoLibrary.plist"); empty when there is none.
        QString workFolder;
    };

    // The software and the computer, for the report.
    struct Facts {
        QString developmentRegion;
        QString identifier;
        QString name;
        QString version;
        QString minimumSystemVersion; // no line when empty
        QString buildDate;
        QString systemName;
        QString systemVersion;
        qint64 physicalMemory = 0;
        qint64 diskTotal = -1;
        qint64 diskFree = -1;

        // What this program and this computer are.
        static Facts current();
    };

    using ArchiveOpener = std::function<std::unique_ptr<QIODevice>(const QString &path)>;

    struct Options {
        // The settings file; empty: the settings store's file.
        QString settingsFile;
        // The logs folder; empty: the log facade's folder.
        QString logsFolder;
        // Where the report lines go; nullptr: the process-wide facade.
        LogManager *log = nullptr;
        QList<Device> devices;
        // Pack the devices' photo-database working copies.
        bool includeDatabase = false;
        // Where the temporary package folder is made; empty: the
        // application's temporary folder.
        QString scratchRoot;
        // Where the archive is handed over; empty: defaultDestination().
        QString destinationFolder;
        // Opens the temporary archive file for writing; empty: a plain file.
        // Tests give a device that fails after some bytes.
        ArchiveOpener openArchive;
        // The report's software and computer facts; empty name: current().
        Facts facts;
        // Packing time (entries are dated one day before); invalid: now.
        QDateTime now;
        // The user's home folder and login name, kept out of the package;
        // empty: the current user's.
        QString homeFolder;
        QString userName;
    };

    enum class Kind { Settings, SyncDescription, Database, Logs };

    // One file that goes into the package.
    struct Item {
        Kind kind;
        QString entryName;
        QString sourcePath;
        qint64 size = 0;
    };

    struct Result {
        bool ok = false;
        // The handed-over archive.
        QString archivePath;
        // Why nothing was handed over (when !ok).
        QString error;
        // Files that could not be copied or were left out (symbolic links,
        // files that are not regular, files the identifiers could not be
        // taken out of), each with its reason.
        QStringList problems;
        QStringList entries;
    };

    static constexpr const char *kArchiveName = "LogFile.zip";
    static constexpr const char *kFolderName = "NorvixSendLogs";

    explicit DiagnosticsPackage(Options options);

    // The files the package would hold, with their sizes: with
    // `withDatabase`, the working copies too (their kind tells a dialog
    // which ones its check box adds). The report lines go into the log
    // files and are not listed apart.
    QList<Item> plannedItems(bool withDatabase) const;

    // Writes the report lines, assembles the package, writes the archive and
    // hands it over.
    Result run();

    // The report lines written into the log before the log files are packed.
    QStringList reportLines() const;

    // The documents folder + "/NorvixSendLogs".
    static QString defaultDestination();

    // A device identifier as the report writes it: its last four characters
    // after an ellipsis, or only the ellipsis for one shorter than eight.
    static QString shortenedIdentifier(const QString &identifier);

    // Moves `archive` to `folder`/LogFile.zip (the folder made when missing)
    // so that a previous archive there is replaced in one step, never
    // deleted first. Answers false with `*error` set when it cannot; the
    // previous archive is then left as it was.
    static bool handOver(const QString &archive, const QString &folder, QString *target, QString *error);

private:
    LogManager &log() const;

    Options options_;
};
