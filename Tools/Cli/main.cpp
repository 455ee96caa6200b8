// snapvale-cli: the headless front end.
//
//   snapvale-cli library <Photos.sqlite> --ios-version <version> [--json]
//   snapvale-cli make-container <picture> --uuid <UUID> [--family-code <N> --ios-version <version>] -o <file>
//   snapvale-cli describe-library --simulate <device folder> [-o <file>] [--delete-photo <key>]… [--delete-album <key>]…
//   snapvale-cli devices [--simulate <device folder>]…
//   snapvale-cli load [--simulate <device folder> | --device <UDID>] [--json]
//   snapvale-cli export [--simulate <device folder> | --device <UDID>] --to <folder> (--category camera-roll|library|stream |
//                       --album <title>… | --photo <key>…) [--json]
//   snapvale-cli delete-camera-roll [--simulate <device folder> | --device <UDID>] --photo <key>… --yes
//   snapvale-cli import [--simulate <device folder> | --device <UDID>] [--album <key> | --new-album <title>] <picture>…
//   snapvale-cli import-folder [--simulate <device folder> | --device <UDID>] <folder>
//   snapvale-cli rename-album [--simulate <device folder> | --device <UDID>] --album <key> --to <title>
//   snapvale-cli add-to-album [--simulate <device folder> | --device <UDID>] --album <key> --photo <key>…
//   snapvale-cli delete-photos [--simulate <device folder> | --device <UDID>] --photo <key>… --yes
//   snapvale-cli delete-albums [--simulate <device folder> | --device <UDID>] --album <key>… --yes

#include "CliOutput.h"
#include "DescribeLibrary.h"
#include "DeviceArrivals.h"
#include "DeviceLoad.h"
#include "DeleteCameraRollCommand.h"
#include "ExportCommand.h"
#include "LibraryEditCommand.h"
#include "LibraryListing.h"
#include "PictureFiles.h"
#include "SizeText.h"
#include "ThumbnailContainer.h"
#include "LogManager.h"
#include "QtMessageCapture.h"
#include "RegularFile.h"
#include "KeptUntilExit.h"
#include "UsbBoundedCall.h"

#include <QCoreApplication>
#include <QSaveFile>
#include <QStringList>

#include <cstdio>

namespace {

int usage()
{
    std::fprintf(stderr,
                 "usage: snapvale-cli library <Photos.sqlite> --ios-version <version> [--json]\n"
                 "       snapvale-cli make-container <picture> --uuid <UUID> [--family-code <N> --ios-version <version>]"
                 " -o <file>\n"
                 "       snapvale-cli describe-library --simulate <device folder> [-o <file>] [--delete-photo <key>]..."
                 " [--delete-album <key>]...\n"
                 "       snapvale-cli devices [--simulate <device folder>]...\n"
                 "       snapvale-cli load [--simulate <device folder> | --device <UDID>] [--json]\n"
                 "       snapvale-cli export [--simulate <device folder> | --device <UDID>] --to <folder> (--category camera-roll|library|stream"
                 " | --album <title>... | --photo <key>...) [--json]\n"
                 "       snapvale-cli delete-camera-roll [--simulate <device folder> | --device <UDID>] --photo <key>... --yes\n"
                 "       snapvale-cli import [--simulate <device folder> | --device <UDID>] [--album <key> | --new-album <title>]"
                 " <picture>...\n"
                 "       snapvale-cli import-folder [--simulate <device folder> | --device <UDID>] <folder>\n"
                 "       snapvale-cli rename-album [--simulate <device folder> | --device <UDID>] --album <key> --to <title>\n"
                 "       snapvale-cli add-to-album [--simulate <device folder> | --device <UDID>] --album <key> --photo <key>...\n"
                 "       snapvale-cli delete-photos [--simulate <device folder> | --device <UDID>] --photo <key>... --yes\n"
                 "       snapvale-cli delete-albums [--simulate <device folder> | --device <UDID>] --album <key>... --yes\n"
                 "Every verb also takes --verbose, which shows the log's lines on standard error.\n");
    return 2;
}

// Lists the attached devices: real ones through the USB device service, and
// simulated ones given with --simulate. Without the service, says so and
// lists the simulated ones.
int devices(const QStringList &args)
{
    QStringList folders;
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) != "--simulate" || i + 1 >= args.size())
            return usage();
        folders << args.at(++i);
    }
    DeviceArrivals arrivals;
    QString error;
    const QString realProblem = arrivals.includeRealDevices();
    if (!realProblem.isEmpty())
        std::fprintf(stderr, "snapvale-cli: %s\n", printable(realProblem).constData());
    if (!arrivals.attach(folders, &error))
        return fail(error);
    if (!arrivals.waitForArrivals())
        return fail(QStringLiteral("not every device could be reached"));
    QByteArray out;
    for (const DeviceRecordPtr &record : arrivals.records()) {
        DeviceDetails *info = record->deviceInfo();
        const qint64 free = info->totalDataAvailable();
        out += printable(info->deviceName()) + '\t' + printable(info->familyName()) + "\tiOS " +
               printable(info->productVersion()) + '\t' + printable(info->serialNumber()) + "\tfree " +
               SizeText::of(free, 2).toUtf8() + " (" + QByteArray::number(free) + " bytes)\n";
    }
    for (const QString &message : arrivals.lockedMessages())
        out += "(locked device)\t" + printable(message) + '\n';
    for (const QString &message : arrivals.unusableMessages())
        out += "(unusable device)\t" + printable(message) + '\n';
    if (out.isEmpty())
        std::fputs("snapvale-cli: no device attached (plug one in, or give a simulated one with --simulate DIR)\n",
                   stderr);
    if (!writeOut(out))
        return fail(QStringLiteral("could not write the list"));
    return 0;
}

// Does what the application does when a device connects and prints the
// loaded library: of the simulated device given with --simulate, else of a
// real device (the one with --device UDID, or the first attached).
int load(const QStringList &args)
{
    QString folder, udid;
    bool json = false;
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == "--json")
            json = true;
        else if (args.at(i) == "--simulate" && i + 1 < args.size() && folder.isEmpty())
            folder = args.at(++i);
        else if (args.at(i) == "--device" && i + 1 < args.size() && udid.isEmpty())
            udid = args.at(++i);
        else
            return usage();
    }
    if (!folder.isEmpty() && !udid.isEmpty())
        return usage();
    DeviceArrivals arrivals;
    QString error;
    DeviceRecordPtr record;
    if (!folder.isEmpty()) {
        if (!arrivals.attach({folder}, &error))
            return fail(error);
        if (!arrivals.waitForArrivals())
            return fail(QStringLiteral("the device in %1 cannot be reached").arg(folder));
        if (arrivals.lockedCount() > 0)
            return fail(arrivals.lockedMessage());
        if (arrivals.records().isEmpty())
            return fail(QStringLiteral("the device in %1 reports no serial number").arg(folder));
        record = arrivals.records().first();
    } else {
        const QString problem = arrivals.includeRealDevices();
        if (!problem.isEmpty())
            return fail(problem + QStringLiteral(" A simulated device can be loaded with --simulate DIR."));
        if (!arrivals.waitForArrivals())
            return fail(QStringLiteral("not every attached device could be reached"));
        record = arrivals.realRecord(udid);
        if (!record)
            return fail(arrivals.whyNoRealRecord(udid));
    }
    // Kept until the process ends: tearing down tens of thousands of records
    // one by one would only delay the exit.
    auto *command = keptUntilExit<DeviceLoad>();
    // The listing goes out as it is made; a library read only in part is
    // still listed (status 0), with the notice on standard error and in it.
    if (!command->run(record, json ? DeviceLoad::Format::Json : DeviceLoad::Format::Text, stdout, &error))
        return fail(DeviceArrivals::explain(record, error));
    if (std::fflush(stdout) != 0)
        return fail(QStringLiteral("could not write the listing"));
    return 0;
}

int library(const QStringList &args)
{
    QString path, version;
    bool json = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == "--json") {
            json = true;
        } else if (a == "--ios-version") {
            if (i + 1 >= args.size())
                return usage();
            version = args.at(++i);
        } else if (a.startsWith("--") || !path.isEmpty()) {
            return usage();
        } else {
            path = a;
        }
    }
    if (path.isEmpty() || version.isEmpty())
        return usage();
    // The listing lives until the process ends: tearing down tens of
    // thousands of records one by one would only delay the exit.
    auto *listing = keptUntilExit<LibraryListing>();
    QString error;
    if (!listing->load(path, version, &error))
        return fail(error);
    const bool written = json ? listing->writeJson(stdout) && std::fflush(stdout) == 0 : writeOut(listing->toText());
    if (!written)
        return fail(QStringLiteral("could not write the listing"));
    return 0;
}

// Writes the thumbnail container an import would upload for the picture: the
// compact kind for family code 1003 on release 5 or later, the full one
// otherwise. A file an import refuses (not a raster picture it reads) is
// refused here too. The output file appears only when the whole container
// was written.
int makeContainer(const QStringList &args)
{
    QString picture, uuid, version, output;
    int familyCode = 0;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        const bool hasValue = i + 1 < args.size();
        if (a == "--uuid" && hasValue) {
            uuid = args.at(++i);
        } else if (a == "--ios-version" && hasValue) {
            version = args.at(++i);
        } else if (a == "--family-code" && hasValue) {
            bool ok = false;
            familyCode = args.at(++i).toInt(&ok);
            if (!ok)
                return usage();
        } else if (a == "-o" && hasValue) {
            output = args.at(++i);
        } else if (a.startsWith("-") || !picture.isEmpty()) {
            return usage();
        } else {
            picture = a;
        }
    }
    if (picture.isEmpty() || uuid.isEmpty() || output.isEmpty())
        return usage();

    QString why;
    // Only what an import takes: the same check, so the container of a
    // file the device would never receive is not made either.
    if (!PictureFiles::isImportable(picture, &why))
        return fail(QStringLiteral("could not make the container of %1: %2 (an import refuses it too)").arg(picture, why));
    if (!RegularFile::isWritableTarget(output, &why))
        return fail(QStringLiteral("cannot write %1").arg(why));
    ThumbnailContainer generator(familyCode, version);
    SyncItemInfo record;
    record.setPhotoName(picture);
    record.setPhotoUUID(uuid);
    QSaveFile file(output);
    if (!file.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("cannot write %1: %2").arg(output, file.errorString()));
    if (!generator.writeContainer(record, file) || !file.commit())
        return fail(QStringLiteral("could not make the container of %1").arg(picture));
    return 0;
}

int describeLibrary(const QStringList &args)
{
    DescribeLibrary command;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (i + 1 >= args.size())
            return usage();
        const QString value = args.at(++i);
        bool ok = true;
        if (a == "--simulate")
            command.deviceFolder = value;
        else if (a == "-o")
            command.output = value;
        else if (a == "--delete-photo")
            command.deletePhotos << value.toInt(&ok);
        else if (a == "--delete-album")
            command.deleteAlbums << value.toInt(&ok);
        else
            ok = false;
        if (!ok)
            return usage();
    }
    if (command.deviceFolder.isEmpty())
        return usage();
    return command.run();
}

// export and delete-camera-roll: the options, then the command.
int exportPictures(const QStringList &args)
{
    ExportCommand command;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == "--json") {
            command.json = true;
            continue;
        }
        if (i + 1 >= args.size())
            return usage();
        const QString value = args.at(++i);
        bool ok = true;
        if (a == "--simulate" && command.deviceFolder.isEmpty() && command.deviceUdid.isEmpty())
            command.deviceFolder = value;
        else if (a == "--device" && command.deviceUdid.isEmpty() && command.deviceFolder.isEmpty())
            command.deviceUdid = value;
        else if (a == "--to" && command.target.isEmpty())
            command.target = value;
        else if (a == "--category" && command.category.isEmpty())
            command.category = value;
        else if (a == "--album")
            command.albums << value;
        else if (a == "--photo")
            command.photoKeys << value.toInt(&ok);
        else
            ok = false;
        if (!ok)
            return usage();
    }
    const int status = command.run();
    return status == 2 ? usage() : status;
}

int deleteCameraRoll(const QStringList &args)
{
    DeleteCameraRollCommand command;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        bool ok = true;
        if (a == "--yes")
            command.confirmed = true;
        else if (a == "--simulate" && i + 1 < args.size() && command.deviceFolder.isEmpty() &&
                 command.deviceUdid.isEmpty())
            command.deviceFolder = args.at(++i);
        else if (a == "--device" && i + 1 < args.size() && command.deviceUdid.isEmpty() &&
                 command.deviceFolder.isEmpty())
            command.deviceUdid = args.at(++i);
        else if (a == "--photo" && i + 1 < args.size())
            command.photoKeys << args.at(++i).toInt(&ok);
        else
            ok = false;
        if (!ok)
            return usage();
    }
    const int status = command.run();
    return status == 2 && command.confirmed ? usage() : status;
}

// import, import-folder, rename-album, add-to-album, delete-photos and
// delete-albums: the options, then the edit.
int editLibrary(LibraryEditCommand::Kind kind, const QStringList &args)
{
    using Kind = LibraryEditCommand::Kind;
    LibraryEditCommand command;
    command.kind = kind;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        bool ok = true;
        const bool hasValue = i + 1 < args.size();
        if (a == "--yes" && (kind == Kind::DeletePhotos || kind == Kind::DeleteAlbums)) {
            command.confirmed = true;
        } else if (a == "--simulate" && hasValue && command.deviceFolder.isEmpty() && command.deviceUdid.isEmpty()) {
            command.deviceFolder = args.at(++i);
        } else if (a == "--device" && hasValue && command.deviceUdid.isEmpty() && command.deviceFolder.isEmpty()) {
            command.deviceUdid = args.at(++i);
        } else if (a == "--album" && hasValue && kind == Kind::DeleteAlbums) {
            command.albumKeys << args.at(++i).toInt(&ok);
        } else if (a == "--album" && hasValue && command.albumKey == 0 && command.newAlbum.isEmpty() &&
                   (kind == Kind::Import || kind == Kind::RenameAlbum || kind == Kind::AddToAlbum)) {
            command.albumKey = args.at(++i).toInt(&ok);
            ok = ok && command.albumKey != 0;
        } else if (a == "--new-album" && hasValue && kind == Kind::Import && command.albumKey == 0 &&
                   command.newAlbum.isEmpty()) {
            command.newAlbum = args.at(++i);
            ok = !command.newAlbum.trimmed().isEmpty();
        } else if (a == "--to" && hasValue && kind == Kind::RenameAlbum && command.title.isEmpty()) {
            command.title = args.at(++i);
            ok = !command.title.trimmed().isEmpty();
        } else if (a == "--photo" && hasValue && (kind == Kind::AddToAlbum || kind == Kind::DeletePhotos)) {
            command.photoKeys << args.at(++i).toInt(&ok);
        } else if (!a.startsWith("--") && kind == Kind::Import) {
            command.pictures << a;
        } else if (!a.startsWith("--") && kind == Kind::ImportFolder && command.folder.isEmpty()) {
            command.folder = a;
        } else {
            ok = false;
        }
        if (!ok)
            return usage();
    }
    if (kind == Kind::ImportFolder && command.folder.isEmpty())
        return usage();
    const int status = command.run();
    const bool unconfirmed = (kind == Kind::DeletePhotos || kind == Kind::DeleteAlbums) && !command.confirmed;
    return status == 2 && !unconfirmed ? usage() : status;
}

int run(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // The log's lines (and Qt's information lines) stay in the log file;
    // --verbose, anywhere among the arguments, shows them on standard error.
    if (args.removeAll(QStringLiteral("--verbose")) > 0)
        LogManager::singleton().setConsoleEcho(true);
    const QtMessageCapture capture;
    if (args.isEmpty())
        return usage();
    const QString verb = args.takeFirst();
    if (verb == "library")
        return library(args);
    if (verb == "make-container")
        return makeContainer(args);
    if (verb == "describe-library")
        return describeLibrary(args);
    if (verb == "devices")
        return devices(args);
    if (verb == "load")
        return load(args);
    if (verb == "export")
        return exportPictures(args);
    if (verb == "delete-camera-roll")
        return deleteCameraRoll(args);
    using Kind = LibraryEditCommand::Kind;
    if (verb == "import")
        return editLibrary(Kind::Import, args);
    if (verb == "import-folder")
        return editLibrary(Kind::ImportFolder, args);
    if (verb == "rename-album")
        return editLibrary(Kind::RenameAlbum, args);
    if (verb == "add-to-album")
        return editLibrary(Kind::AddToAlbum, args);
    if (verb == "delete-photos")
        return editLibrary(Kind::DeletePhotos, args);
    if (verb == "delete-albums")
        return editLibrary(Kind::DeleteAlbums, args);
    return usage();
}

} // namespace

int main(int argc, char **argv)
{
    // A real device's call may still be running (a pairing that makes keys):
    // the process then ends without pulling the libraries from under it.
    return UsbBoundedCall::settleBeforeExit(run(argc, argv));
}
