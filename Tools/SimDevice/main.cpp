// snapvale-simdevice: builds simulated device content for tests and demos.
//
//   snapvale-simdevice library --family F [--demo | --camera-roll N --library N --stream N --albums N]
//                              [--seed S] -o Photos.sqlite
//   snapvale-simdevice device -o DIR [--family F] [--version V] [--product-type T] [--name NAME]
//                             [--serial S] [--photos N] [--camera-roll N] [--library N] [--stream N]
//                             [--albums M] [--picture-size WxH] [--free BYTES]
//                             [--missing-thumbnail-every N] [--no-device-thumbnails] [--locked]
//                             [--jailbroken] [--seed S] [--demo] [--link usb2|none]
//
// "device" writes a whole simulated device folder; --photos N shares N
// pictures out as N/2 camera roll, 3N/10 photo library and the rest photo
// stream (an explicit count wins), and --demo starts from the demo preset.
// --link usb2 makes the device model a USB 2 connection (1 ms per file
// request, 30,000,000 bytes per second); none, the default, answers at once.

#include "DeviceGenerator.h"
#include "LibraryDescription.h"
#include "PhotoLibraryGenerator.h"

#include <QCoreApplication>
#include <QSize>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

// Prints the usage of the library subcommand on standard error; main also prints it, next to the
// device usage, when no known subcommand is given.
void libraryUsage()
{
    std::fprintf(stderr,
                 "usage: snapvale-simdevice library --family 5|6|7|8.0|8.3 [--demo | --camera-roll N --library N\n"
                 "                                  --stream N --albums N] [--seed S] -o Photos.sqlite\n");
}

void deviceUsage()
{
    std::fprintf(stderr,
                 "usage: snapvale-simdevice device -o DIR [--family 5|6|7|8.0|8.3] [--version V]\n"
                 "                                 [--product-type T] [--name NAME] [--serial S] [--photos N]\n"
                 "                                 [--camera-roll N] [--library N] [--stream N] [--albums M]\n"
                 "                                 [--picture-size WxH] [--free BYTES]\n"
                 "                                 [--missing-thumbnail-every N] [--no-device-thumbnails]\n"
                 "                                 [--locked] [--jailbroken] [--seed S] [--demo]\n"
                 "                                 [--link usb2|none]\n");
}

// The library subcommand's failure path: it prints only the library usage and answers exit status
// 2, while device() has its own lambda that prints the device usage instead.
int usage()
{
    libraryUsage();
    return 2;
}

// Reads "WxH" as a positive size, so "640x480" gives 640 by 480. "640x", "0x480" and "1x2x3" all
// give nothing, because the text must split into exactly two parts and both must be integers above
// zero.
std::optional<QSize> parseSize(const QString &text)
{
    const QStringList parts = text.split('x');
    bool okW = false, okH = false;
    const int w = parts.value(0).toInt(&okW), h = parts.value(1).toInt(&okH);
    if (parts.size() != 2 || !okW || !okH || w <= 0 || h <= 0)
        return std::nullopt;
    return QSize(w, h);
}

// Each option is held in an optional, so only options that were given override the base options,
// which are either the demo preset or the defaults. A missing value, an unknown option, a negative
// count or a bad number prints the device usage and answers 2. A generator failure answers 1.
int device(const QStringList &args)
{
    auto bad = [] {
        deviceUsage();
        return 2;
    };
    QString family = "8.3", out;
    std::optional<QString> version, productType, name, serial;
    std::optional<int> photos, cameraRoll, library, stream, albums, missingEvery;
    std::optional<qint64> freeBytes;
    std::optional<quint32> seed;
    std::optional<QSize> pictureSize;
    SimulatedLink::Settings link; // off unless --link asks for one
    bool demo = false, locked = false, jailbroken = false, noThumbnails = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString a = args.at(i);
        bool ok = true;
        // Takes the option's value and steps i past it, so the loop does not read that value as an
        // option. A trailing option with no value sets ok to false.
        auto next = [&]() -> QString {
            ok = i + 1 < args.size();
            return ok ? args.at(++i) : QString();
        };
        // A non-negative integer value. When next() already failed, ok stays false and 0 is
        // returned. "-3" parses as a number but is refused by the n >= 0 check.
        auto count = [&]() -> int {
            const QString v = next();
            const int n = ok ? v.toInt(&ok) : 0;
            ok = ok && n >= 0;
            return n;
        };
        if (a == "-o") out = next();
        else if (a == "--family") family = next();
        else if (a == "--version") version = next();
        else if (a == "--product-type") productType = next();
        else if (a == "--name") name = next();
        else if (a == "--serial") serial = next();
        else if (a == "--photos") photos = count();
        else if (a == "--camera-roll") cameraRoll = count();
        else if (a == "--library") library = count();
        else if (a == "--stream") stream = count();
        else if (a == "--albums") albums = count();
        else if (a == "--missing-thumbnail-every") missingEvery = count();
        else if (a == "--no-device-thumbnails") noThumbnails = true;
        else if (a == "--locked") locked = true;
        else if (a == "--jailbroken") jailbroken = true;
        else if (a == "--demo") demo = true;
        else if (a == "--seed") {
            const QString v = next();
            // toUInt refuses negative and non-numeric text, which clears ok. The 0 stored in that
            // case is never used, because the check below returns first.
            seed = ok ? v.toUInt(&ok) : 0;
        } else if (a == "--free") {
            const QString v = next();
            freeBytes = ok ? v.toLongLong(&ok) : 0;
            ok = ok && *freeBytes >= 0;
        } else if (a == "--link") {
            const QString v = next();
            if (v == "usb2") link = SimulatedLink::usb2();
            else if (v == "none") link = SimulatedLink::Settings{};
            else ok = false;
        } else if (a == "--picture-size") {
            // If next() found no value, parseSize of the empty string also gives nothing, so this
            // case fails like a malformed size.
            pictureSize = parseSize(next());
            ok = ok && pictureSize.has_value();
        } else {
            ok = false;
        }
        if (!ok)
            return bad();
    }
    if (out.isEmpty() || (version && version->isEmpty()))
        return bad();
    PhotoLibraryGenerator::Numbering numbering;
    // The family is checked through numberingFor, so an unknown family prints the usage before
    // anything is written.
    if (!PhotoLibraryGenerator::numberingFor(family, &numbering))
        return bad();

    // The family is set again after the demo preset, so the family actually given is always the
    // one written.
    DeviceOptions o = demo ? DeviceOptions::demo(family) : DeviceOptions();
    o.family = family;
    if (version) o.productVersion = *version;
    if (productType) o.productType = *productType;
    if (name) o.deviceName = *name;
    if (serial) o.serialNumber = *serial;
    // The N pictures are split with integer division, and the stream takes the remainder so the
    // three counts sum to N. For 25: camera roll 12, library 7 (75 / 10), stream 6. The explicit
    // counts are applied below, so they win.
    if (photos) {
        o.cameraRoll = *photos / 2;
        o.library = *photos * 3 / 10;
        o.stream = *photos - o.cameraRoll - o.library;
    }
    if (cameraRoll) o.cameraRoll = *cameraRoll;
    if (library) o.library = *library;
    if (stream) o.stream = *stream;
    if (albums) o.albums = *albums;
    if (pictureSize) o.pictureSize = *pictureSize;
    if (freeBytes) {
        o.freeBytes = *freeBytes;
        // Total space is raised to at least the free space, so free never exceeds total. For
        // example, --free above the preset's total makes the total equal to it.
        o.totalBytes = std::max(o.totalBytes, o.freeBytes);
    }
    if (missingEvery) o.missingThumbnailEvery = *missingEvery;
    // This is applied after --missing-thumbnail-every, so it overrides that count when both are
    // given.
    if (noThumbnails) o.missingThumbnailEvery = 1;
    if (seed) o.seed = *seed;
    // The lock, jailbreak and link settings are always taken from the command line. Without the
    // flags, they replace whatever the demo preset held with false and with no link.
    o.passcodeLocked = locked;
    o.jailbroken = jailbroken;
    o.link = link;

    QString error;
    if (!DeviceGenerator::write(o, out, &error)) {
        std::fprintf(stderr, "snapvale-simdevice: %s\n", error.toUtf8().constData());
        return 1;
    }
    // The three counts are summed as long long, so very large counts do not overflow int in the
    // total.
    std::printf("%s: family %s, version %s, %lld assets (camera roll %d, library %d, stream %d), %d albums\n",
                out.toUtf8().constData(), family.toUtf8().constData(), o.version().toUtf8().constData(),
                static_cast<long long>(o.cameraRoll) + o.library + o.stream, o.cameraRoll, o.library, o.stream,
                o.albums);
    return 0;
}

// The counts are camera roll, library, stream and albums, in that order, with defaults 20, 20, 5
// and 4. The seed defaults to 1.
int library(QStringList args)
{
    QString family = "8.3", out;
    bool demo = false;
    int counts[4] = {20, 20, 5, 4};
    quint32 seed = 1;
    for (int i = 0; i < args.size(); ++i) {
        const QString a = args.at(i);
        // toInt(&ok) overwrites the ok that next() set. After a missing value, the empty string
        // fails to parse, so ok stays false either way.
        auto next = [&](bool *ok) -> QString {
            *ok = i + 1 < args.size();
            return *ok ? args.at(++i) : QString();
        };
        bool ok = true;
        if (a == "--family") family = next(&ok);
        else if (a == "-o") out = next(&ok);
        else if (a == "--demo") demo = true;
        else if (a == "--camera-roll") counts[0] = next(&ok).toInt(&ok);
        else if (a == "--library") counts[1] = next(&ok).toInt(&ok);
        else if (a == "--stream") counts[2] = next(&ok).toInt(&ok);
        else if (a == "--albums") counts[3] = next(&ok).toInt(&ok);
        else if (a == "--seed") seed = next(&ok).toUInt(&ok);
        else ok = false;
        if (!ok)
            return usage();
    }
    // Negative counts pass toInt, so they are refused here, after parsing.
    for (int c : counts) {
        if (c < 0)
            return usage();
    }
    if (out.isEmpty())
        return usage();
    // --demo takes the family's demo description and ignores the counts and the seed.
    const LibraryDescription d = demo ? LibraryDescription::demo(family)
                                      : LibraryDescription::generated(family, counts[0], counts[1], counts[2],
                                                                      counts[3], seed);
    QString error;
    if (!PhotoLibraryGenerator::write(d, out, &error)) {
        std::fprintf(stderr, "snapvale-simdevice: %s\n", error.toUtf8().constData());
        return 1;
    }
    std::printf("%s: %lld assets, %lld albums, family %s\n", out.toUtf8().constData(),
                static_cast<long long>(d.assets.size()), static_cast<long long>(d.albums.size()),
                family.toUtf8().constData());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // "device" is matched first. Anything other than "library" prints both usages and answers 2.
    if (!args.isEmpty() && args.first() == "device")
        return device(args.mid(1));
    if (args.isEmpty() || args.first() != "library") {
        libraryUsage();
        deviceUsage();
        return 2;
    }
    args.removeFirst();
    return library(args);
}
