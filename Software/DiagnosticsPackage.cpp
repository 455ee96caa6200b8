/*
 * Builds a diagnostics zip in one pass driven by run(). It writes the report into the log, plans
 * the files and copies each one into a fresh temporary folder. It then removes device identifiers
 * and user details from every copy, zips the folder and moves the archive into the destination.
 * collect() also backs plannedItems(), so a dialog's list and the packed files are chosen by the
 * same rules. The constructor fills every empty option once, so all later methods read a complete
 * options_. A trouble with a single file is added to Result::problems and the run goes on; failing
 * to make a folder, write the archive or hand it over ends the run.
 */
#include "DiagnosticsPackage.h"

#include "AppFolders.h"
#include "IdentifierRedactor.h"
#include "LogManager.h"
#include "ProductInfo.h"
#include "ZipWriter.h"
#include "PrintableText.h"
#include "RegularFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QSysInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Index 0 is the database proper; run() uses it to tell the main file from its "-shm" and "-wal"
// companions.
const char *const kDatabaseFiles[] = {"Photos.sqlite", "Photos.sqlite-shm", "Photos.sqlite-wal"};
// 262144 bytes, the buffer size for both copy loops.
constexpr qint64 kChunk = 256 * 1024;

QString yesNo(bool value) { return value ? QStringLiteral("YES") : QStringLiteral("NO"); }

QString sizeText(qint64 bytes)
{
    // A negative value means the size was never measured (Facts starts at -1), and it is reported
    // as "unknown". Any other value is shown in base-1024 units with two decimals in the C locale.
    return bytes < 0 ? QStringLiteral("unknown") : QLocale::c().formattedDataSize(bytes, 2, QLocale::DataSizeTraditionalFormat);
}

// Copies a regular file (never through a symbolic link) to a new file.
bool copyRegularFile(const QString &from, const QString &to, QString *error)
{
    QString why;
    // O_NOFOLLOW makes the open fail when the last path component is a symbolic link, even one
    // that appeared after present() checked the path.
    const int fd = RegularFile::openDescriptor(from, O_RDONLY | O_NOFOLLOW, &why);
    if (fd < 0) {
        *error = why;
        return false;
    }
    QFile source;
    // AutoCloseHandle hands the descriptor to `source`, which then closes it. Only when this open
    // fails must it be closed by hand.
    if (!source.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *error = source.errorString();
        return false;
    }
    QFile target(to);
    // NewOnly refuses an existing file, so a copy never overwrites. In the fresh collection
    // folder, a clash can only come from a duplicate entry name.
    if (!target.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        *error = QStringLiteral("%1: %2").arg(to, target.errorString());
        return false;
    }
    QByteArray buffer(kChunk, Qt::Uninitialized);
    for (;;) {
        const qint64 n = source.read(buffer.data(), kChunk);
        if (n < 0) {
            *error = QStringLiteral("%1: %2").arg(from, source.errorString());
            break;
        }
        // At end of input, success waits for flush to push out the buffered bytes; a flush error
        // is reported like a write error.
        if (n == 0) {
            if (target.flush())
                return true;
            *error = QStringLiteral("%1: %2").arg(to, target.errorString());
            break;
        }
        if (target.write(buffer.constData(), n) != n) {
            *error = QStringLiteral("%1: %2").arg(to, target.errorString());
            break;
        }
    }
    // Every failure after the target was created removes the partial copy, so no truncated file
    // gets zipped.
    target.remove();
    return false;
}

// The file at `path` for the plan: anything there but a symbolic link
// (which is noted and left out); the copy then takes only regular files.
bool present(const QString &path, QStringList *skipped)
{
    const QFileInfo info(path);
    // isSymLink looks at the link itself, while exists() and isDir() follow it, so this check has
    // to come first.
    if (info.isSymLink()) {
        if (skipped)
            *skipped << QStringLiteral("%1: a symbolic link, not followed").arg(path);
        return false;
    }
    // Missing files and folders are dropped without a note; only links are recorded in `skipped`.
    return info.exists() && !info.isDir();
}

qint64 installedMemory()
{
    // sysconf answers -1 when the value is unknown; the result is then 0, which the report prints
    // as it is.
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    return pages > 0 && pageSize > 0 ? qint64(pages) * qint64(pageSize) : 0;
}

// The plan with the things left out of it.
QList<DiagnosticsPackage::Item> collect(const DiagnosticsPackage::Options &options, bool withDatabase, QStringList *skipped)
{
    using Item = DiagnosticsPackage::Item;
    using Kind = DiagnosticsPackage::Kind;
    QList<Item> items;
    // The size is taken at planning time for plannedItems(); run() copies whatever the file holds
    // later.
    auto add = [&](Kind kind, const QString &entryName, const QString &path) {
        if (present(path, skipped))
            items.append({kind, entryName, path, QFileInfo(path).size()});
    };
    add(Kind::Settings, QStringLiteral("NVXSoftware-Info.plist"), options.settingsFile);
    // Devices are numbered from 1 in list order, and a device without a work folder still uses up
    // its number. This keeps "Device-N/" in step with the report's "Package Folder is Device-N"
    // line.
    for (qsizetype i = 0; i < options.devices.size(); ++i) {
        const QString folder = options.devices[i].workFolder;
        if (folder.isEmpty())
            continue;
        const QString prefix = QStringLiteral("Device-%1/").arg(i + 1);
        add(Kind::SyncDescription, prefix + QStringLiteral("PhotoLibrary.plist"), folder + QStringLiteral("/PhotoLibrary.plist"));
        // One item per database file that exists, for example "Device-1/Photos.sqlite-wal".
        if (withDatabase)
            for (const char *name : kDatabaseFiles)
                add(Kind::Database, prefix + QLatin1String(name), folder + QLatin1Char('/') + QLatin1String(name));
    }
    const QFileInfo logs(options.logsFolder);
    // A linked logs folder is left out whole; a missing one adds nothing and no note.
    if (logs.isSymLink()) {
        if (skipped)
            *skipped << QStringLiteral("%1: a symbolic link, not followed").arg(options.logsFolder);
    } else if (logs.isDir()) {
        QStringList left;
        // ZipWriter picks the files under the folder and names the ones it leaves out in `left`.
        // Those are noted under the "LogsFolder/" prefix.
        const QList<ZipWriter::Entry> entries = ZipWriter::entriesFor(options.logsFolder, &left);
        for (const ZipWriter::Entry &entry : entries)
            items.append({Kind::Logs, QStringLiteral("LogsFolder/") + entry.name, entry.sourcePath,
                          QFileInfo(entry.sourcePath).size()});
        if (skipped)
            for (const QString &name : left)
                *skipped << QStringLiteral("LogsFolder/") + name;
    }
    return items;
}

} // namespace

DiagnosticsPackage::Facts DiagnosticsPackage::Facts::current()
{
    // Fields not set here keep their defaults. minimumSystemVersion stays empty, so the report has
    // no line for it, and the disk sizes stay -1 ("unknown") when the root volume is invalid.
    Facts facts;
    ProductInfo &software = ProductInfo::singleton();
    facts.developmentRegion = QStringLiteral("en");
    facts.identifier = QStringLiteral("com.norvix.Snapvale");
    facts.name = software.productName();
    facts.version = software.version();
    facts.buildDate = software.buildDate();
    facts.systemName = QSysInfo::prettyProductName();
    facts.systemVersion = QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion();
    facts.physicalMemory = installedMemory();
    // The disk figures describe the file system holding "/", not the destination folder.
    const QStorageInfo root(QStringLiteral("/"));
    if (root.isValid()) {
        facts.diskTotal = root.bytesTotal();
        facts.diskFree = root.bytesAvailable();
    }
    return facts;
}

DiagnosticsPackage::DiagnosticsPackage(Options options) : options_(std::move(options))
{
    if (options_.settingsFile.isEmpty())
        options_.settingsFile = ProductInfo::defaultSettingsPath();
    // A log given in the options decides the logs folder. That way the packed log files are the
    // ones the report lines are written into.
    if (options_.logsFolder.isEmpty())
        options_.logsFolder = options_.log ? options_.log->logsFolderPath() : LogManager::defaultLogsFolder();
    if (options_.scratchRoot.isEmpty())
        options_.scratchRoot = AppFolders::tempPath();
    if (options_.destinationFolder.isEmpty())
        options_.destinationFolder = defaultDestination();
    // An empty name is the sign that no facts were given, so all of them are replaced together.
    if (options_.facts.name.isEmpty())
        options_.facts = Facts::current();
    if (options_.homeFolder.isEmpty())
        options_.homeFolder = IdentifierRedactor::currentHomeFolder();
    if (options_.userName.isEmpty())
        options_.userName = IdentifierRedactor::currentUserName();
}

LogManager &DiagnosticsPackage::log() const { return options_.log ? *options_.log : LogManager::singleton(); }

QString DiagnosticsPackage::defaultDestination()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QLatin1Char('/')
        + QLatin1String(kFolderName);
}

QString DiagnosticsPackage::shortenedIdentifier(const QString &identifier)
{
    return IdentifierRedactor::shortened(identifier);
}

QList<DiagnosticsPackage::Item> DiagnosticsPackage::plannedItems(bool withDatabase) const
{
    // With no `skipped` list, notes about symbolic links are dropped; only the listing matters
    // here.
    return collect(options_, withDatabase, nullptr);
}

QStringList DiagnosticsPackage::reportLines() const
{
    const Facts &f = options_.facts;
    QStringList lines;
    // Leaves out any line whose value is empty. The lines written with `lines <<` below always
    // appear, even when their value is empty.
    auto line = [&lines](const QString &format, const QString &value) {
        if (!value.isEmpty())
            lines << format.arg(value);
    };
    lines << QStringLiteral("--------- SoftWare Info ---------");
    line(QStringLiteral("Software Development Region is %1"), f.developmentRegion);
    line(QStringLiteral("Software Identifier is %1"), f.identifier);
    line(QStringLiteral("Software Name is %1"), f.name);
    line(QStringLiteral("Software Version is %1"), f.version);
    line(QStringLiteral("Software MinimumSystemVersion is %1"), f.minimumSystemVersion);
    lines << QStringLiteral("--------- NVXSofeWare Info ---------");
    lines << QStringLiteral("Software build Date is %1").arg(f.buildDate);
    lines << QStringLiteral("--------- System Info ---------");
    lines << QStringLiteral("OS SystemName is %1").arg(f.systemName);
    lines << QStringLiteral("OS SystemVersion is %1").arg(f.systemVersion);
    // This is the raw byte count, unlike the disk lines that go through sizeText.
    lines << QStringLiteral("OS PhysicalMemory is %1").arg(f.physicalMemory);
    lines << QStringLiteral("Disk TotalSize is %1").arg(sizeText(f.diskTotal));
    lines << QStringLiteral("Disk FreeSize is %1").arg(sizeText(f.diskFree));
    // The user's name is not written: the package is meant to be sent away.
    for (qsizetype i = 0; i < options_.devices.size(); ++i) {
        const Device &d = options_.devices[i];
        lines << QStringLiteral("--------- iPod Device Info ---------");
        // The name, family and version are passed through PrintableText::escaped before they reach
        // the log; the serial numbers appear only shortened.
        lines << QStringLiteral("Device Name is %1").arg(PrintableText::escaped(d.deviceName));
        lines << QStringLiteral("SerialNumber is %1").arg(shortenedIdentifier(d.serialNumber));
        lines << QStringLiteral("SerialNumberForHashing is %1").arg(shortenedIdentifier(d.serialNumberForHashing));
        lines << QStringLiteral("Family is %1").arg(PrintableText::escaped(d.family));
        lines << QStringLiteral("IOS Version is %1").arg(PrintableText::escaped(d.iosVersion));
        lines << QStringLiteral("AirSync is %1").arg(yesNo(d.airSync));
        lines << QStringLiteral("Jailbroken: %1").arg(yesNo(d.jailbroken));
        if (!d.workFolder.isEmpty())
            lines << QStringLiteral("Package Folder is Device-%1").arg(i + 1);
    }
    return lines;
}

DiagnosticsPackage::Result DiagnosticsPackage::run()
{
    Result result;
    // Sets ok to false and the error, logs the reason and returns a copy of the result. Problems
    // gathered so far are kept.
    auto failed = [&](const QString &why) {
        result.ok = false;
        result.error = why;
        log().writeInfoLog(QStringLiteral("Send Log-File failed! %1").arg(why));
        return result;
    };

    // The report goes through the log so that the packed log files hold it.
    for (const QString &line : reportLines())
        log().writeInfoLog(line);
    // The report lines must be flushed before collect() and the copies run, so the copied log
    // files already hold them.
    log().flush();

    const QList<Item> items = collect(options_, options_.includeDatabase, &result.problems);

    if (!QDir().mkpath(options_.scratchRoot))
        return failed(QStringLiteral("cannot make the folder %1").arg(options_.scratchRoot));
    // QTemporaryDir replaces "XXXXXX" with a unique part and deletes the folder when `scratch`
    // goes out of scope. That happens on every return, and it takes the collection and any archive
    // not yet handed over with it.
    QTemporaryDir scratch(options_.scratchRoot + QStringLiteral("/LogFile-XXXXXX"));
    if (!scratch.isValid())
        return failed(QStringLiteral("cannot make a temporary folder in %1: %2").arg(options_.scratchRoot, scratch.errorString()));
    // The files go into a "LogFile" subfolder, so the archive written beside it in the scratch
    // folder is not itself zipped.
    const QString collection = scratch.filePath(QStringLiteral("LogFile"));
    if (!QDir().mkpath(collection))
        return failed(QStringLiteral("cannot make the folder %1").arg(collection));

    // Copied, then treated so that the package keeps what the dialog
    // promises: identifiers shortened, the user's name left out.
    QStringList identifiers;
    for (const Device &d : std::as_const(options_.devices))
        identifiers << d.serialNumber << d.serialNumberForHashing;
    const IdentifierRedactor redactor(identifiers, options_.homeFolder, options_.userName);
    QStringList databases; // entry names of the copied working copies
    for (const Item &item : items) {
        const QString target = collection + QLatin1Char('/') + item.entryName;
        QString why;
        // mkpath makes folders such as "Device-1/". When it fails, `why` stays empty, which the
        // message below words as "cannot make its folder".
        if (!QDir().mkpath(QFileInfo(target).path()) || !copyRegularFile(item.sourcePath, target, &why)) {
            result.problems << QStringLiteral("%1 not packed: %2").arg(item.entryName, why.isEmpty() ? QStringLiteral("cannot make its folder") : why);
            continue;
        }
        // Database files are not redacted line by line. The main file's entry is kept for
        // rewriting, and "-shm" and "-wal" are dealt with after this loop.
        if (item.kind == Kind::Database) {
            // Only the main file ends in "Photos.sqlite"; "Photos.sqlite-wal" and
            // "Photos.sqlite-shm" do not.
            if (item.entryName.endsWith(QLatin1String(kDatabaseFiles[0])))
                databases << item.entryName;
        } else if (!redactor.redactFile(target, &why)) {
            // A copy whose identifiers could not be removed is deleted, so it is not zipped.
            QFile::remove(target);
            result.problems << QStringLiteral("%1 not packed: the identifiers could not be taken out: %2").arg(item.entryName, why);
        }
    }
    // Each working copy becomes one rewritten file, its log and shared
    // memory taken in. One SQLite cannot read (or a log without its
    // database) is packed as it is with the identifiers masked in its bytes.
    auto mask = [&](const QString &entry) {
        const QString target = collection + QLatin1Char('/') + entry;
        QString why;
        // Only files that were copied are masked; a companion that is absent is passed over
        // without a note.
        if (QFile::exists(target) && !redactor.maskFile(target, &why)) {
            QFile::remove(target);
            result.problems << QStringLiteral("%1 not packed: the identifiers could not be taken out: %2").arg(entry, why);
        }
    };
    for (const QString &entry : std::as_const(databases)) {
        QString why;
        if (redactor.redactDatabase(collection + QLatin1Char('/') + entry, &why))
            continue;
        // When the rewrite fails, the main file and both companions are masked in their bytes
        // instead.
        result.problems << QStringLiteral("%1 is no database that could be rewritten (%2); packed with the identifiers masked").arg(entry, why);
        for (const char *suffix : {"", "-wal", "-shm"})
            mask(entry + QLatin1String(suffix));
    }
    for (const Item &item : items) {
        // `base` is the entry's folder prefix plus "Photos.sqlite", so
        // "Device-2/Photos.sqlite-wal" gives "Device-2/Photos.sqlite". A companion whose main file
        // was not copied is masked here. Companions of any main file in `databases` are skipped,
        // which keeps the ones masked above from being masked twice.
        const QString base = item.entryName.left(item.entryName.lastIndexOf(QLatin1Char('/')) + 1) + QLatin1String(kDatabaseFiles[0]);
        if (item.kind == Kind::Database && !databases.contains(base))
            mask(item.entryName);
    }
    // These lines reach the log after the log files were copied, so they are not in the package.
    for (const QString &problem : std::as_const(result.problems))
        log().writeInfoLog(QStringLiteral("Send Log-File: %1").arg(problem));

    QStringList left;
    // The list is taken after every removal, so result.entries names exactly what is zipped.
    const QList<ZipWriter::Entry> entries = ZipWriter::entriesFor(collection, &left);
    for (const ZipWriter::Entry &entry : entries)
        result.entries << entry.name;

    const QString archive = scratch.filePath(QLatin1String(kArchiveName));
    std::unique_ptr<QIODevice> out;
    if (options_.openArchive) {
        // The opener's device must come back already open; the check below treats a null or closed
        // device as a failure.
        out = options_.openArchive(archive);
    } else {
        auto file = std::make_unique<QFile>(archive);
        if (file->open(QIODevice::WriteOnly | QIODevice::NewOnly))
            out = std::move(file);
    }
    if (!out || !out->isOpen())
        return failed(QStringLiteral("cannot write the archive %1").arg(archive));
    // A fixed `now` makes the entry dates repeatable.
    const QDateTime now = options_.now.isValid() ? options_.now : QDateTime::currentDateTime();
    QString why;
    bool written = ZipWriter::zipToDevice(out.get(), entries, ZipWriter::entryTimeFor(now), &why);
    // Only a file device is flushed, and only after a successful zip; a failed flush counts as a
    // failed write.
    if (auto *file = qobject_cast<QFileDevice *>(out.get()); written && file && !file->flush()) {
        why = file->errorString();
        written = false;
    }
    out->close();
    // The device is closed and released before the hand-over, so the file is complete on disk when
    // it is renamed or copied.
    out.reset();
    if (!written) {
        QFile::remove(archive);
        return failed(QStringLiteral("the archive could not be written: %1").arg(why));
    }

    // On failure the scratch archive is removed; the earlier archive at the destination stays as
    // it was.
    if (!handOver(archive, options_.destinationFolder, &result.archivePath, &why)) {
        QFile::remove(archive);
        return failed(why);
    }
    result.ok = true;
    log().writeInfoLog(QStringLiteral("Send Log-File: %1 with %2 files").arg(result.archivePath).arg(result.entries.size()));
    return result;
}

bool DiagnosticsPackage::handOver(const QString &archive, const QString &folder, QString *target, QString *error)
{
    const QString destination = folder + QLatin1Char('/') + QLatin1String(kArchiveName);
    // The target is set before any check, so the caller learns the intended path even when the
    // hand-over fails.
    if (target)
        *target = destination;
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("cannot make the folder %1").arg(folder));
    QString why;
    if (!RegularFile::isWritableTarget(destination, &why))
        return fail(why);
    // rename(2) replaces the previous archive in one step: at every moment
    // the name holds either the old archive or the new one.
    if (std::rename(QFile::encodeName(archive).constData(), QFile::encodeName(destination).constData()) == 0)
        return true;
    // EXDEV means the scratch folder and the destination are on different file systems; any other
    // errno ends the hand-over.
    if (errno != EXDEV)
        return fail(QStringLiteral("cannot move the archive to %1: %2").arg(destination, QString::fromLocal8Bit(std::strerror(errno))));
    // Another file system: copied beside the target, then renamed over it.
    QFile source(archive);
    // QSaveFile writes a temporary file beside the destination and only commit() renames it over
    // the old archive.
    QSaveFile copy(destination);
    if (!source.open(QIODevice::ReadOnly) || !copy.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("cannot copy the archive to %1").arg(destination));
    QByteArray buffer(kChunk, Qt::Uninitialized);
    for (;;) {
        const qint64 n = source.read(buffer.data(), kChunk);
        // A read error or short write cancels, discarding the temporary file and leaving the old
        // archive in place.
        if (n < 0 || (n > 0 && copy.write(buffer.constData(), n) != n)) {
            copy.cancelWriting();
            return fail(QStringLiteral("cannot copy the archive to %1").arg(destination));
        }
        if (n == 0)
            break;
    }
    if (!copy.commit())
        return fail(QStringLiteral("cannot copy the archive to %1: %2").arg(destination, copy.errorString()));
    // The source is removed only after a successful commit.
    source.remove();
    return true;
}
