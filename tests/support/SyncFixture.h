/*
 * Builds a simulated device from generated options in a temporary folder, attaches it through a
 * SimulatedDeviceSession, and offers helpers for driving a SyncSession against it. ok() must be
 * true before record(), simulated(), agent() or anything built on them is used, because the
 * session is only made when generation worked. describe() reads a fresh working copy of the device
 * database, adds the given records and writes a binary plist, which sync() then sends through the
 * whole import conversation. sent() and commands() read back what the host told the simulated
 * agent.
 */
#pragma once

#include "DeviceGenerator.h"
#include "SyncDescriptionBuilder.h"
#include "SyncSession.h"
#include "ImmediateSyncPrompt.h"
#include "PropertyList.h"
#include "RegularFile.h"
#include "SampleJpeg.h"
#include "SimulatedDeviceSession.h"
#include "SimulatedSyncAgent.h"
#include "TempDir.h"

#include <QDir>
#include <QFile>

#include <memory>

// A generated simulated device, attached and registered, whose sync agent
// answers the sync session; sync descriptions made from its library with new
// pictures (JPEG files in the test's folder) and albums added.
class SyncFixture {
public:
    using Record = SyncSession::Record;

    // The defaults give a family 8.3 device with 8 GiB free (8 << 30 bytes) and a library of 3.
    explicit SyncFixture(const QString &family = QStringLiteral("8.3"), qint64 freeBytes = 8LL << 30,
                         int library = 3)
        : family_(family)
    {
        SimulatedSyncAgent::install();
        DeviceOptions o;
        o.family = family;
        o.cameraRoll = 2;
        o.library = library;
        o.stream = 1;
        o.albums = 2;
        o.pictureSize = {64, 48};
        o.freeBytes = freeBytes;
        // Dots are dropped from the family, so "8.3" gives the serial SYNC83.
        o.serialNumber = QStringLiteral("SYNC%1").arg(QString(family).remove('.'));
        ok_ = DeviceGenerator::write(o, device(), &error_);
        QDir().mkpath(work());
        if (ok_)
            session_ = std::make_unique<SimulatedDeviceSession>(device());
        // Short-circuiting keeps session_, which is null when generation failed, from being read;
        // ok_ also needs the registry to have made a record.
        ok_ = ok_ && session_->record;
    }

    bool ok() const { return ok_; }
    QString error() const { return error_; }
    QString device() const { return dir_.file("device"); }
    QString media() const { return device() + "/Media"; }
    QString work() const { return dir_.file("work"); }
    DeviceRecordPtr record() const { return session_->record; }
    const std::shared_ptr<SimulatedDevice> &simulated() const { return session_->device; }
    std::shared_ptr<SimulatedSyncAgent> agent() const { return SimulatedSyncAgent::of(session_->device); }
    std::unique_ptr<SyncSession> session(std::shared_ptr<SyncPrompt> prompt = nullptr) const
    {
        if (!prompt)
            prompt = std::make_shared<ImmediateSyncPrompt>();
        return std::make_unique<SyncSession>(record(), prompt, work());
    }

    // `n` new pictures: JPEG files with fresh UUIDs.
    QList<Record> pictures(int n, int firstNumber = 1) const
    {
        QList<Record> list;
        for (int i = 0; i < n; ++i) {
            const int number = firstNumber + i;
            // Files go in the test folder itself, not in work(), and are named by number, so calls
            // with overlapping numbers overwrite the same files.
            const QString path = dir_.file(QStringLiteral("import_%1.jpg").arg(number));
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(SampleJpeg::encode(SampleJpeg::scene(QSize(96, 64), 40 * number), 85));
            f.close();
            auto r = std::make_shared<SyncItemInfo>();
            r->setPhotoName(path);
            // The number is zero-padded to 12 digits, so 3 ends the UUID in 000000000003 and
            // distinct numbers give distinct UUIDs.
            r->setPhotoUUID(QStringLiteral("AAAAAAAA-0000-4000-8000-%1").arg(number, 12, 10, QChar('0')));
            // Dates grow by one with each number, so later-numbered pictures sort later.
            r->setPhotoDate(SyncDescriptionBuilder::kDateOffset + 450000000 + number);
            list << r;
        }
        return list;
    }

    // A working copy of the device's database, refreshed.
    QString workingCopy() const
    {
        const QString copy = work() + "/Photos.sqlite";
        // Old copies are removed first because QFile::copy does not overwrite an existing file;
        // the -wal and -shm companions are copied too so the copy holds the database's latest
        // state.
        for (const char *suffix : {"", "-wal", "-shm"}) {
            QFile::remove(copy + suffix);
            QFile::copy(media() + "/PhotoData/Photos.sqlite" + suffix, copy + suffix);
        }
        return copy;
    }

    // The description of the device's library as it is, with `added` in
    // "My Pictures" and, when `newAlbum` is given, also in a new album.
    // Deletions as SyncDescriptionBuilder takes them. Written to the work folder;
    // the path, or empty when the library could not be read.
    QString describe(const QList<Record> &added = {}, const QString &newAlbum = QString(),
                     const QList<int> &deletePhotos = {}, QVariantMap *out = nullptr) const
    {
        SyncDescriptionBuilder::Device d;
        d.productVersion = record()->deviceInfo()->productVersion();
        d.sqlPath = workingCopy();
        const QString uuidFile = media() + "/Photos/Sync/CurrentLibraryUUID.plist";
        d.currentLibraryUuidPlist = [uuidFile]() -> std::optional<QByteArray> {
            // An unreadable file yields an empty byte array, never nullopt.
            return RegularFile::read(uuidFile, PropertyList::kMaxBytes).value_or(QByteArray());
        };
        SyncDescriptionBuilder builder(d, {deletePhotos, {}, {}});
        auto description = builder.getPlistDictionary();
        // An empty path means the working copy could not be turned into a description.
        if (!description)
            return {};
        QVariantList updates = description->value("updates").toList();
        QStringList uuids;
        // Walking backwards with prepend keeps the order of added at the front: for [a, b], b is
        // prepended and then a, giving a, b and then the existing updates.
        for (qsizetype i = added.size() - 1; i >= 0; --i) {
            const Record &r = added[i];
            uuids.prepend(r->photoUUID());
            updates.prepend(QVariantMap{{"itemType", "Asset"}, {"caption", ""},
                                        {"modificationDate", r->photoDate()}, {"isVideo", false},
                                        {"latitude", float(qInf())}, {"longitude", float(qInf())},
                                        {"uuid", r->photoUUID()}});
        }
        for (QVariant &u : updates) {
            QVariantMap item = u.toMap();
            // Every update whose subclass is 5 gets the new UUIDs ahead of the ones it already
            // lists.
            if (item.value("subclass").toInt() == 5) {
                item.insert("assetUUIDs", uuids + item.value("assetUUIDs").toStringList());
                u = item;
            }
        }
        if (!newAlbum.isEmpty()) {
            // The new album is appended after all other updates and lists only the added pictures.
            QVariantMap album = builder.createNullAlbumInfo(newAlbum);
            album.insert("assetUUIDs", uuids);
            updates.append(album);
        }
        description->insert("updates", updates);
        if (out)
            *out = *description;
        return write(*description);
    }

    QString write(const QVariantMap &description) const
    {
        // Each call overwrites the same file; the result is an empty string when writing fails.
        const QString path = work() + "/PhotoLibrary.plist";
        return PropertyList::writeFile(path, description, PropertyList::Format::Binary) ? path : QString();
    }

    // The whole conversation of an import; true when the device confirmed.
    bool sync(SyncSession &s, const QString &plist, const QList<Record> &records) const
    {
        // Each step needs the one before it, and the first failure ends the conversation with
        // false.
        const auto ready = s.startSync();
        if (!ready || !s.sendPhotoDataSync(*ready, plist))
            return false;
        const auto manifest = s.waitAssetManifestDictionary();
        if (!manifest)
            return false;
        s.addPhotos(records, *manifest);
        return s.waitSyncFinished();
    }

    // The host's messages of one name, in order.
    QList<QVariantMap> sent(const QString &command) const
    {
        QList<QVariantMap> out;
        // Only the Params of matching messages are kept, in the order the agent recorded them.
        for (const QVariantMap &m : agent()->hostMessages())
            if (m.value("Command") == command)
                out << m.value("Params").toMap();
        return out;
    }
    QStringList commands() const
    {
        QStringList out;
        for (const QVariantMap &m : agent()->hostMessages())
            out << m.value("Command").toString();
        return out;
    }

private:
    // Declared first, so it is destroyed last, after session_ has detached the device from its
    // folder.
    TempDir dir_;
    QString family_;
    bool ok_ = false;
    QString error_;
    std::unique_ptr<SimulatedDeviceSession> session_;
};
