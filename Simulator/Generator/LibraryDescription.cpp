/*
 * Generates the synthetic photo library a device holds. generated() creates three built-in albums,
 * then numbered user albums, then camera-roll, synced and stream assets whose keys count up from
 * 1. Times come from a generator seeded with `seed`, so equal arguments give an equal library.
 * demo() only retitles user albums. uuidBytes() turns a number into a 16-byte UUID for assets
 * (their key) and albums (an offset key).
 */
#include "LibraryDescription.h"

#include <QRandomGenerator>
#include <QtEndian>

QByteArray LibraryDescription::uuidBytes(quint64 n)
{
    // A fixed prefix keeps generated UUIDs recognisable; the last 8 bytes
    // carry the number big-endian, so larger numbers give larger UUIDs.
    QByteArray bytes(16, '\0');
    // The top 16 bits of n go into the prefix's low half, so nothing is lost; below 2^48 the first
    // 8 bytes are always the same.
    const quint64 prefix = 0x5A3E9C1D00000000ULL | (n >> 48);
    qToBigEndian(prefix, bytes.data());
    qToBigEndian(n, bytes.data() + 8);
    return bytes;
}

FixtureAlbum LibraryDescription::makeAlbum(int key, int kind, const QString &title, bool photoStream)
{
    FixtureAlbum a;
    a.key = key;
    a.kind = kind;
    a.title = title;
    a.photoStream = photoStream;
    // e.g. album key 10 uses number 0xAB0A.
    a.uuid = uuidBytes(0xAB00 + quint64(key));
    return a;
}

namespace {

FixtureAsset asset(int key, const QString &dir, const QString &name, double modified, int w, int h)
{
    FixtureAsset a;
    a.key = key;
    a.uuid = LibraryDescription::uuidBytes(quint64(key));
    a.directory = dir;
    a.fileName = name;
    // The title is the name up to the first dot, e.g. "IMG_0001"; created is one minute before
    // modified, and fileSize an estimate from the pixel count.
    a.title = name.section('.', 0, 0);
    a.created = modified - 60;
    a.modified = modified;
    a.width = w;
    a.height = h;
    a.originalWidth = w;
    a.originalHeight = h;
    a.fileSize = w * h / 4 + 1000;
    a.embeddedThumbWidth = 120;
    a.embeddedThumbHeight = 90;
    a.embeddedThumbLength = 4096;
    a.embeddedThumbOffset = 512;
    return a;
}

} // namespace

LibraryDescription LibraryDescription::generated(const QString &family, int cameraRoll, int library,
                                                 int stream, int albums, quint32 seed)
{
    LibraryDescription d;
    d.family = family;
    d.libraryUuid = QStringLiteral("6D1F2A40-0B7C-4E11-9C3A-%1").arg(seed, 12, 16, QChar('0')).toUpper();
    d.albums.append(makeAlbum(kCameraRollKey, 1000, "Camera Roll"));
    d.albums.append(makeAlbum(kPhotoLibraryKey, 1552, "Photo Library"));
    d.albums.append(makeAlbum(kPhotoStreamKey, 1500, "My Photo Stream", true));
    QList<int> synced;
    for (int i = 0; i < albums; ++i) {
        const int key = 10 + i;
        // Odd-indexed user albums (i = 1, 3 ...) are device-made with kind 2; the rest take kind
        // 1550 and are the ones synced assets join.
        const bool device = i % 2 == 1;
        d.albums.append(makeAlbum(key, device ? 2 : 1550, QStringLiteral("Album %1").arg(i + 1)));
        if (!device)
            synced.append(key);
    }
    QRandomGenerator rng(seed);
    const double base = 400000000.0; // about 2013
    int key = 1;
    // Within 700 days after base, drawn in call order, so assets get times in a fixed sequence for
    // a seed.
    auto time = [&] { return base + double(rng.bounded(60 * 60 * 24 * 700)); };
    for (int i = 0; i < cameraRoll; ++i, ++key) {
        FixtureAsset a = asset(key, "DCIM/100APPLE", QStringLiteral("IMG_%1.JPG").arg(key, 4, 10, QChar('0')),
                               time(), 3264, 2448);
        a.albums = {kCameraRollKey};
        // Indices 7, 32, 57 ... become videos with a .MOV file name; the title stays IMG_nnnn.
        if (i % 25 == 7) {
            a.kind = 1;
            a.fileName = QStringLiteral("IMG_%1.MOV").arg(key, 4, 10, QChar('0'));
            a.uniformType = "com.apple.quicktime-movie";
        }
        // Families starting with 5 or 6 get no panoramas; otherwise indices 3, 43, 83 ... are
        // 10800 x 2400.
        if (!family.startsWith('5') && !family.startsWith('6') && i % 40 == 3) {
            a.subtype = 1; // panorama
            a.width = a.originalWidth = 10800;
            a.height = a.originalHeight = 2400;
        }
        if (i % 6 == 1)
            a.orientation = 6;
        d.assets.append(a);
    }
    for (int i = 0; i < library; ++i, ++key) {
        FixtureAsset a = asset(key, QStringLiteral("PhotoData/Sync/100SYNCD"),
                               QStringLiteral("IMG_%1.JPG").arg(key, 4, 10, QChar('0')), time(), 2048, 1536);
        a.savedAssetType = 256; // synced from a computer
        a.albums = {kPhotoLibraryKey};
        // Every third synced asset joins a synced user album in turn, e.g. with two such albums i
        // = 0 joins the first and i = 3 the second.
        if (!synced.isEmpty() && i % 3 == 0)
            a.albums.append(synced.at(i % synced.size()));
        d.assets.append(a);
    }
    for (int i = 0; i < stream; ++i, ++key) {
        FixtureAsset a = asset(key, QStringLiteral("PhotoStreamsData/1/100APPLE"),
                               QStringLiteral("IMG_%1.JPG").arg(key, 4, 10, QChar('0')), time(), 2048, 1536);
        a.savedAssetType = 3;
        a.albums = {kPhotoStreamKey};
        d.assets.append(a);
    }
    // Device-made albums hold some camera-roll pictures.
    for (int i = 0; i < albums; ++i) {
        if (i % 2 == 1 && cameraRoll > 0) {
            // Device album i holds camera-roll assets i, i + 37, ...; camera-roll assets come
            // first in d.assets, so j indexes them directly.
            for (int j = i; j < cameraRoll; j += 37)
                d.assets[j].albums.append(10 + i);
        }
    }
    return d;
}

LibraryDescription LibraryDescription::demo(const QString &family)
{
    // The first three user albums, keys 10 to 12, get these titles.
    LibraryDescription d = generated(family, 12, 9, 4, 3, 2015);
    const QStringList titles = {"Beach", "Mountains", "Birthday"};
    int t = 0;
    for (auto &a : d.albums) {
        if (a.key >= 10)
            a.title = titles.value(t++, a.title);
    }
    return d;
}
