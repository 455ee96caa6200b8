/*
 * Simulates the picture side of a camera on top of a device folder, with all files reached through
 * the confined `media_` area. Opening a session sets `open_` and tells the delegate through
 * `report()`; listing and removal both require that session. A removal first checks that the item
 * is among the listed pictures, then deletes the picture, its side files and finally its
 * photo-library rows. The shared `faults_` switches and counters let callers refuse the camera,
 * count sessions and removals, or make it stop answering.
 */
#include "SimulatedCamera.h"

#include "ImageCapture.h"
#include "ReleaseFamily.h"
#include "SimulatedDevice.h"
#include "SqliteDatabase.h"

#include <QFileInfo>

#include <sqlite3.h>

#include <cerrno>
#include <sys/stat.h>

namespace {

const QString kDeviceLeft = QStringLiteral("the device has left");

// One plain name: no separator, NUL, "." or "..".
bool isPlainName(const QString &name)
{
    // Guards a name that is joined into a longer file name: "100APPLE" passes, while "..", "a/b"
    // or an empty name fails.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains('/') &&
           !name.contains('\\') && !name.contains(QChar(0));
}

// A prepared statement, finalized with the object.
class Statement {
public:
    Statement(sqlite3 *db, const QString &sql)
    {
        // A failed prepare leaves `st_` null, and `sqlite3_finalize` on null does nothing, so the
        // destructor holds in either case.
        ok_ = sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st_, nullptr) == SQLITE_OK;
    }
    ~Statement() { sqlite3_finalize(st_); }
    bool ok() const { return ok_; }
    sqlite3_stmt *get() const { return st_; }

private:
    sqlite3_stmt *st_ = nullptr;
    bool ok_ = false;
};

} // namespace

SimulatedCamera::SimulatedCamera(std::shared_ptr<SimulatedDevice> device, std::shared_ptr<SimulatedCameraFaults> faults)
    : device_(std::move(device)), faults_(std::move(faults)), media_(device_->folder() + QStringLiteral("/Media"))
{
    name_ = device_->copyValue(QString(), QStringLiteral("DeviceName")).toString();
    serial_ = device_->copyValue(QString(), QStringLiteral("SerialNumberForHashing")).toString();
    // The serial falls back to UniqueDeviceID only when SerialNumberForHashing is empty.
    if (serial_.isEmpty())
        serial_ = device_->copyValue(QString(), QStringLiteral("UniqueDeviceID")).toString();
    productVersion_ = device_->copyValue(QString(), QStringLiteral("ProductVersion")).toString();
}

QString SimulatedCamera::unavailableReason() const
{
    return faults_->noCamera.load() ? ImageCapture::unsupportedDeviceReason() : QString();
}

void SimulatedCamera::requestOpenSession()
{
    report([this](ICCameraDeviceDelegate &d) {
        // A detached device is checked before the no-camera fault, so a device that has left
        // reports that reason. On success `open_` is set before the delegate hears of it, so the
        // delegate's own calls already find the session open.
        if (device_->isDetached()) {
            d.didOpenSessionWithError(*this, kDeviceLeft);
            return;
        }
        if (faults_->noCamera.load()) {
            d.didOpenSessionWithError(*this, unavailableReason());
            return;
        }
        open_.store(true);
        ++faults_->sessionsOpened;
        d.didOpenSessionWithError(*this, QString());
        d.deviceDidBecomeReady(*this);
    });
}

void SimulatedCamera::requestCloseSession()
{
    // The exchange reports the close at most once, and a camera that was never opened reports
    // nothing.
    const bool wasOpen = open_.exchange(false);
    if (wasOpen)
        report([this](ICCameraDeviceDelegate &d) { d.didCloseSessionWithError(*this, QString()); });
}

QList<ICCameraItem> SimulatedCamera::mediaFiles() const
{
    QList<ICCameraItem> out;
    // A closed session or a detached device gives an empty list, not an error.
    if (!open_.load() || device_->isDetached())
        return out;
    // Folders and files as themselves: a link among them is no camera file.
    QList<ConfinedFolder::Entry> folders;
    media_.list(QStringLiteral("DCIM"), &folders);
    for (const ConfinedFolder::Entry &folder : std::as_const(folders)) {
        if (folder.type != S_IFDIR || folder.name.startsWith('.'))
            continue; // the device's own thumbnail folders start with a dot
        const QString path = QStringLiteral("DCIM/") + folder.name;
        QList<ConfinedFolder::Entry> files;
        media_.list(path, &files);
        for (const ConfinedFolder::Entry &file : std::as_const(files))
            if (file.type == S_IFREG)
                out.append(ICCameraItem{path, file.name});
    }
    return out;
}

void SimulatedCamera::requestDeleteFiles(const QList<ICCameraItem> &items)
{
    report([this, items](ICCameraDeviceDelegate &d) {
        for (const ICCameraItem &item : items) {
            // A negative limit means no limit. For example, with a limit of 2 and 1 removal
            // already counted, the first item is removed and the next returns with no delegate
            // call, so every item after it goes unanswered.
            const int limit = faults_->answerRemovals.load();
            if (limit >= 0 && faults_->removals.load() >= limit)
                return; // the camera stopped answering
            QString why;
            // Detachment is checked per item, so a device that leaves mid-list fails the remaining
            // items.
            if (device_->isDetached())
                d.didFailToDeleteItem(*this, item, kDeviceLeft);
            else if (remove(item, &why)) {
                ++faults_->removals;
                d.didRemoveItems(*this, {item});
            } else
                d.didFailToDeleteItem(*this, item, why);
        }
    });
}

bool SimulatedCamera::remove(const ICCameraItem &item, QString *why)
{
    if (!open_.load()) {
        *why = QStringLiteral("no session is open");
        return false;
    }
    // Deleting only what a fresh listing shows confines removal to regular files directly inside
    // DCIM's subfolders.
    if (!mediaFiles().contains(item)) {
        *why = QStringLiteral("%1 is not a picture of the camera").arg(item.path());
        return false;
    }
    // Every name below is resolved inside the media area: a folder that is
    // a link leading out of it counts as missing, and a link is removed as
    // itself, so nothing outside the device folder is ever removed.
    if (media_.remove(item.path()) != 0) {
        *why = QStringLiteral("%1 could not be removed").arg(item.path());
        return false;
    }
    // What the device keeps beside the picture: its display thumbnails
    // (releases 7 and 8), its small thumbnails (5 and 6), its edited
    // version and its video poster.
    media_.removeTree(QStringLiteral("PhotoData/Thumbnails/V2/") + item.path());
    const QString metadata = QStringLiteral("PhotoData/Metadata/") + item.folder + '/';
    media_.remove(metadata + item.name);
    // For IMG_0001.JPG listed in DCIM/100APPLE, the paths are
    // PhotoData/Metadata/DCIM/100APPLE/IMG_0001.JPG and …/IMG_0001.THM; completeBaseName drops
    // only the last suffix.
    media_.remove(metadata + QFileInfo(item.name).completeBaseName() + QStringLiteral(".THM"));
    // "DCIM/100APPLE" gives "100APPLE". A name that is not plain skips the thumbnail search rather
    // than building a prefix containing separators.
    const QString folderName = item.folder.section('/', -1);
    if (isPlainName(folderName)) {
        const QString thumbs = QStringLiteral("DCIM/.THMB");
        // For example "100APPLE___IMG_0001.JPG.", matched against regular files in each subfolder
        // of DCIM/.THMB.
        const QString prefix = folderName + QStringLiteral("___") + item.name + '.';
        QList<ConfinedFolder::Entry> subs;
        media_.list(thumbs, &subs);
        for (const ConfinedFolder::Entry &sub : std::as_const(subs)) {
            if (sub.type != S_IFDIR)
                continue;
            QList<ConfinedFolder::Entry> files;
            media_.list(thumbs + '/' + sub.name, &files);
            for (const ConfinedFolder::Entry &f : std::as_const(files))
                if (f.type == S_IFREG && f.name.startsWith(prefix))
                    media_.remove(thumbs + '/' + sub.name + '/' + f.name);
        }
    }
    // Rows go last: a failure here reports the item as failed even though its files are already
    // gone.
    return removeRows(item, why);
}

bool SimulatedCamera::removeRows(const ICCameraItem &item, QString *why)
{
    // A library that is not a file inside (missing, or a link leading out)
    // is no library of this device: it has no rows to remove.
    QString path;
    const int found = media_.databasePath(QStringLiteral("PhotoData/Photos.sqlite"), &path);
    // A missing library, or a path through a non-folder, counts as nothing to remove and succeeds.
    if (found == ENOENT || found == ENOTDIR)
        return true;
    if (found != 0) {
        *why = QStringLiteral("the photo library or its journal is not a plain file");
        return false;
    }
    // The release from ProductVersion picks the schema, whose join table and asset column vary
    // between releases.
    const ReleaseFamily family(productVersion_);
    if (!family.schema()) {
        *why = QStringLiteral("the library's release is not known");
        return false;
    }
    const PhotoSqlSchema &s = *family.schema();
    // The simulated device's own database, which it changes itself.
    SqliteDatabase db(path, SqliteDatabase::Mode::ReadWriteCreate);
    if (!db.isOpen()) {
        *why = QStringLiteral("the photo library does not open: %1").arg(db.lastError());
        return false;
    }
    sqlite3 *h = db.handle();
    // Closing the handle does not checkpoint the write-ahead log into the main database file.
    sqlite3_db_config(h, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    Statement find(h, QStringLiteral("SELECT Z_PK FROM ZGENERICASSET WHERE ZDIRECTORY = ? AND ZFILENAME = ?"));
    Statement dropJoin(h, QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(s.joinTable, s.assetColumn));
    Statement dropAttr(h, QStringLiteral("DELETE FROM ZADDITIONALASSETATTRIBUTES WHERE ZASSET = ?"));
    Statement dropAsset(h, QStringLiteral("DELETE FROM ZGENERICASSET WHERE Z_PK = ?"));
    // All four statements are prepared before anything changes, so a table this release lacks
    // fails the call with the library untouched.
    if (!find.ok() || !dropJoin.ok() || !dropAttr.ok() || !dropAsset.ok()) {
        *why = QStringLiteral("the library's tables are not the release's: %1").arg(QString::fromUtf8(sqlite3_errmsg(h)));
        return false;
    }
    const QByteArray folder = item.folder.toUtf8(), name = item.name.toUtf8();
    sqlite3_bind_text(find.get(), 1, folder.constData(), int(folder.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(find.get(), 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    // A folder and name may match several assets; every key found is deleted.
    QList<qint64> keys;
    while (sqlite3_step(find.get()) == SQLITE_ROW)
        keys.append(sqlite3_column_int64(find.get(), 0));
    // IMMEDIATE takes the write lock at once, so a busy library fails here with nothing changed.
    if (!db.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        *why = QStringLiteral("the library is busy");
        return false;
    }
    for (qint64 key : keys) {
        // For each key, the join rows and attribute rows are deleted before the asset row that
        // they refer to.
        for (sqlite3_stmt *st : {dropJoin.get(), dropAttr.get(), dropAsset.get()}) {
            // Each statement is reused for every key, so it is reset before being bound again.
            sqlite3_reset(st);
            sqlite3_bind_int64(st, 1, key);
            if (sqlite3_step(st) != SQLITE_DONE) {
                *why = QStringLiteral("removing the library rows failed: %1").arg(QString::fromUtf8(sqlite3_errmsg(h)));
                // Rolling back on any failed step keeps the removal all or nothing across all
                // keys.
                db.exec(QStringLiteral("ROLLBACK"));
                return false;
            }
        }
    }
    if (!db.exec(QStringLiteral("COMMIT"))) {
        *why = QStringLiteral("the library change could not be committed");
        return false;
    }
    return true;
}
