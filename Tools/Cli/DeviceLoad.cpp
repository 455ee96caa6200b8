/*
 * Loads a device's lists through a device session and writes them as a text or JSON listing. Each
 * listed picture's thumbnail is fetched before its line is written, so the listing can say whether
 * the thumbnail file is there. run() waits for the load, then walks the categories and albums as
 * start, photo and end entries kept in a sliding window. Thumbnail requests go out in batches, and
 * each thumbnailReady signal releases entries, writing whatever is ready at the front in listing
 * order. ListingWriter formats every entry into one buffer that is flushed in chunks.
 */
#include "DeviceLoad.h"

#include "CliOutput.h"
#include "JsonStream.h"
#include "DeviceTime.h"
#include "UuidText.h"
#include "LogManager.h"
#include "ReleaseFamily.h"
#include "ThumbnailLoader.h"

#include <QEventLoop>
#include <QFileInfo>

#include <deque>
#include <vector>

namespace {

// A null list counts as zero, in the counts and in the headers alike.
int listSize(const PhotoList &list) { return list ? int(list->size()) : 0; }

// A thumbnail counts as present only when the record names a path and that file exists at the
// moment the line is written.
bool thumbExists(const PhotoRecord &p) { return !p.thumbPath.isEmpty() && QFileInfo::exists(p.thumbPath); }

// One list of the listing: a category, or an album with its photos.
struct ListRef {
    const char *title = nullptr;   // a category's text title; null for an album
    const char *jsonKey = nullptr; // a category's JSON key; null for an album
    PhotoRecordPtr album;
    PhotoList photos;
};

// Writes the listing piece by piece, through one buffer handed to the output
// in chunks.
class ListingWriter {
public:
    // The UUID form is chosen once per listing from the release family of the device's product
    // version.
    ListingWriter(DeviceLoad::Format format, FILE *out, const DeviceRecordPtr &record, const DeviceLists &lists)
        : json_(format == DeviceLoad::Format::Json), out_(out), record_(record), lists_(lists),
          textUuid_(ReleaseFamily(record->deviceInfo()->productVersion()).storesUuidAsText())
    {
    }

    // In JSON the top object is left open after libraryNotice, and every later piece starts with
    // ",\n", so no trailing comma ever needs removing.
    void begin(const QString &notice)
    {
        const DeviceDetails *info = record_->deviceInfo();
        if (!json_) {
            text("Device: " + printable(info->deviceName()) + " (" + printable(info->familyName()) +
                 ", iOS " + printable(info->productVersion()) + ", serial " + printable(info->serialNumber()) + ")\n");
            if (!notice.isEmpty())
                text("Notice: " + printable(notice) + '\n');
            return;
        }
        out_ << "{\n  \"device\": {";
        out_.field("name", info->deviceName(), true);
        out_.field("family", info->familyName());
        out_.field("productType", info->productType());
        out_.field("iosVersion", info->productVersion());
        out_.field("serialNumber", info->serialNumber());
        out_ << "},\n  \"libraryNotice\": ";
        // An empty notice is passed as a null string, so an empty notice and a missing one are
        // written alike.
        out_.string(notice.isEmpty() ? QString() : notice);
    }

    void startList(const ListRef &ref, bool firstAlbum)
    {
        if (!json_) {
            // In text, the "Albums:" header comes before the first album only; end() writes
            // "Albums: 0" when no album came.
            if (firstAlbum)
                text("Albums: " + QByteArray::number(listSize(lists_.albums)) + '\n');
            if (ref.album) {
                const PhotoRecord &a = *ref.album;
                text("  " + printable(a.albumTitle) + " (key " + QByteArray::number(a.albumZpk) + ", kind " +
                     QByteArray::number(a.albumKind) + "): " + QByteArray::number(listSize(ref.photos)) + '\n');
            } else {
                text(QByteArray(ref.title) + ": " + QByteArray::number(listSize(ref.photos)) + '\n');
            }
            return;
        }
        // The albums array is opened by the first album and closed in end().
        if (firstAlbum)
            out_ << ",\n  \"albums\": [";
        if (ref.album) {
            const PhotoRecord &a = *ref.album;
            out_ << (firstAlbum ? "\n    {" : ",\n    {");
            out_.field("key", a.albumZpk, true);
            out_.field("title", a.albumTitle);
            out_.field("kind", a.albumKind);
            out_.field("uuid", UuidText::ofRecord(a.albumUUID, a.albumUUIDString, textUuid_));
            out_.field("photoCounts", a.photoCounts);
            // hasList tells an album whose photo list was loaded apart from one with none, since
            // both can show an empty "photos".
            out_.flag("hasList", lists_.albumPhotos.contains(a.albumZpk));
            out_ << ",\"photos\": [";
        } else {
            out_ << ",\n  \"" << ref.jsonKey << "\": [";
        }
        // Reset for each list, so the first photo of every list gets no leading comma.
        firstPhoto_ = true;
    }

    void photo(const PhotoRecord &p, bool inAlbum)
    {
        const bool exists = thumbExists(p);
        if (!json_) {
            const QByteArray indent = inAlbum ? "    " : "  ";
            // A negative photoDateData is clamped to 0 before being read as a device time, here
            // and in the JSON date field.
            text(indent + printable(p.photoPath) + '/' + printable(p.photoName) + "  " +
                 DeviceTime::text(quint64(qMax(0, p.photoDateData))).toUtf8() + "  thumb " +
                 (p.thumbPath.isEmpty() ? QByteArray("(none)") : printable(p.thumbPath)) +
                 (exists ? " [present]" : " [missing]") + '\n');
            return;
        }
        out_ << (firstPhoto_ ? "\n" : ",\n") << (inAlbum ? "        {" : "    {");
        firstPhoto_ = false;
        out_.field("key", p.photoZpk, true);
        out_.field("name", p.photoName);
        out_.field("path", p.photoPath);
        out_.field("uuid", UuidText::ofRecord(p.photoUUID, p.photoUUIDString, textUuid_));
        out_.field("kind", p.photoKind);
        out_.field("subtype", p.photoKindSubtype);
        out_.field("orientation", p.photoOrientation);
        out_.field("width", p.photoWidth);
        out_.field("height", p.photoHeight);
        out_.dateField("modified", quint64(qMax(0, p.photoDateData)));
        out_.field("thumbPath", p.thumbPath);
        out_.flag("thumbExists", exists);
        out_ << "}";
        // Flushing when the buffer is full, after each photo, keeps memory bounded for long lists.
        out_.flushIfFull();
    }

    void endList(const ListRef &ref)
    {
        if (!json_)
            return;
        // An empty list closes on its own line; otherwise the bracket is indented to its list's
        // depth, and an album also closes its object.
        out_ << (firstPhoto_ ? "]" : (ref.album ? "\n      ]" : "\n  ]"));
        if (ref.album)
            out_ << "}";
    }

    void end(bool anyAlbum, const QStringList &countLines)
    {
        if (!json_) {
            if (!anyAlbum)
                text("Albums: 0\n");
            for (const QString &line : countLines)
                text(line.toUtf8() + '\n');
            return;
        }
        // With no album started there is no "albums" key yet, so an empty array is written here
        // instead of a closing bracket.
        out_ << (anyAlbum ? "\n  ]" : ",\n  \"albums\": []");
        out_ << ",\n  \"allPhotos\": ";
        out_.number(listSize(lists_.allPhotos));
        out_ << ",\n  \"countLines\": [";
        bool first = true;
        for (const QString &line : countLines) {
            out_ << (first ? "\n    " : ",\n    ");
            out_.string(line);
            first = false;
        }
        out_ << "\n  ]\n}\n";
    }

    bool flush() { return out_.flush(); }

private:
    void text(const QByteArray &bytes)
    {
        // Text goes into the JSON stream's buffer, so both formats share one buffer and one
        // flushing rule.
        out_.buf.append(bytes.constData(), size_t(bytes.size()));
        out_.flushIfFull();
    }

    const bool json_;
    JsonStream out_;
    DeviceRecordPtr record_;
    const DeviceLists &lists_;
    const bool textUuid_;
    bool firstPhoto_ = true;
};

} // namespace

bool DeviceLoad::run(const DeviceRecordPtr &record, Format format, FILE *out, QString *error)
{
    record_ = record;
    // The error starts empty, so finish keeps only the first reason given.
    error->clear();
    DeviceSession session(record);
    // The listing shows no image: a small cache of decoded thumbnails is
    // enough to spare a second fetch of a picture listed twice.
    session.setThumbnailLimits(kLoaderThreads, kCacheBytes);
    QEventLoop loop;
    bool done = false;
    // An empty `why` marks a normal end and leaves the error empty; a failure or departure later
    // in the listing is caught by the same connections.
    const auto finish = [&](const QString &why) {
        if (error->isEmpty())
            *error = why;
        done = true;
        loop.quit();
    };
    QObject::connect(&session, &DeviceSession::failed, &loop, finish);
    QObject::connect(&session, &DeviceSession::left, &loop,
                     [&] { finish(QStringLiteral("the device left during the load")); });
    bool loaded = false;
    QObject::connect(&session, &DeviceSession::loaded, &loop, [&](const DeviceLists &lists) {
        lists_ = lists;
        loaded = true;
        done = true;
        loop.quit();
    });
    session.load();
    // load() may already have signalled before it returns, as in CliDevice::open.
    if (!done)
        loop.exec();
    // On any failure the lists are emptied, so countLines() afterwards reports zeros, not a
    // partial load.
    if (!loaded || !error->isEmpty()) {
        lists_ = DeviceLists();
        return false;
    }
    for (const QString &line : countLines())
        LogManager::singleton().writeInfoLog(line);
    if (!lists_.libraryNotice.isEmpty())
        std::fprintf(stderr, "snapvale-cli: the photo library may be incomplete: %s\n",
                     printable(lists_.libraryNotice).constData());

    // The lists in listing order: references only, no copy of the records.
    std::vector<ListRef> lists{{"Camera Roll", "cameraRoll", nullptr, lists_.cameraRoll},
                               {"Photo Library", "photoLibrary", nullptr, lists_.photoLibrary},
                               {"Photo Stream", "photoStream", nullptr, lists_.photoStream}};
    // Albums follow the three categories in the order of lists_.albums; an album missing from
    // albumPhotos gets a null list and shows no photos.
    if (lists_.albums) {
        for (const PhotoRecordPtr &a : *lists_.albums)
            lists.push_back({nullptr, nullptr, a, lists_.albumPhotos.value(a->albumZpk)});
    }

    // The window of what is to be written next, in order: list starts and
    // ends, and records whose thumbnail is being fetched or is there.
    struct Entry {
        enum Kind { Start, Photo, End } kind;
        size_t list;
        PhotoRecordPtr photo;
        // The thumbnail file named for the photo, compared to find two entries waiting on one
        // fetch.
        QString key;
        // Whether the entry may be written; a photo is set unready when added to the window and
        // made ready once its thumbnail is at hand.
        bool ready = true;
        // Whether request() has run; only requested entries count when looking for a shared fetch.
        bool requested = false;
    };
    std::deque<Entry> window;
    size_t nextList = 0;
    qsizetype nextPhoto = -1; // -1: the list's start is next
    int waiting = 0;
    // Without a loader, request() leaves every photo ready, so the listing is written without
    // waiting.
    ThumbnailLoader *loader = session.thumbnails();

    ListingWriter writer(format, out, record, lists_);
    writer.begin(lists_.libraryNotice);
    bool anyAlbum = false;
    // `done` is reused for the listing phase; finish() sets it again when the listing ends or
    // fails.
    done = false;

    // The next entry of the listing; false at its end.
    const auto nextEntry = [&](Entry *e) {
        // A list of two photos yields Start, Photo, Photo, End: nextPhoto goes -1, 0, 1, 2, and
        // End resets it to -1 and moves to the next list; a null list yields Start then End.
        if (nextList >= lists.size())
            return false;
        const ListRef &ref = lists[nextList];
        if (nextPhoto < 0) {
            *e = Entry{Entry::Start, nextList, nullptr, QString(), true, false};
            nextPhoto = 0;
        } else if (ref.photos && nextPhoto < ref.photos->size()) {
            *e = Entry{Entry::Photo, nextList, ref.photos->at(nextPhoto++), QString(), true, false};
        } else {
            *e = Entry{Entry::End, nextList, nullptr, QString(), true, false};
            ++nextList;
            nextPhoto = -1;
        }
        return true;
    };
    // Asks for the entry's thumbnail; it is ready at once when none will
    // come (no file for it, or the loader has the picture already).
    const auto request = [&](Entry &e) {
        e.requested = true;
        e.key = session.thumbnailFileOf(*e.photo);
        if (e.key.isEmpty() || !loader)
            return;
        // A record whose file another unready entry in the window is already fetching stays
        // unready, so it is written only after that fetch ends.
        bool joins = false;
        for (const Entry &other : window)
            joins = joins || (other.requested && !other.ready && other.kind == Entry::Photo && other.key == e.key);
        const int before = loader->pendingCount();
        loader->request(e.photo);
        // A fetch is taken to be queued when the loader's pending count grew; pending 3 before and
        // 3 after, with no shared fetch, means the picture is at hand and the entry is ready now.
        e.ready = !joins && loader->pendingCount() == before;
        if (e.ready && e.photo->thumbPath.isEmpty())
            e.photo->thumbPath = e.key; // the file an earlier record of the picture fetched
        // `waiting` counts the entries in the window held up by a fetch; the thumbnailReady
        // handler lowers it.
        waiting += e.ready ? 0 : 1;
    };
    const auto write = [&](const Entry &e) {
        const ListRef &ref = lists[e.list];
        if (e.kind == Entry::Start) {
            // `firstAlbum` is true only for the first album, which opens the albums header or
            // array.
            writer.startList(ref, ref.album && !anyAlbum);
            anyAlbum = anyAlbum || bool(ref.album);
        } else if (e.kind == Entry::Photo) {
            writer.photo(*e.photo, bool(ref.album));
        } else {
            writer.endList(ref);
        }
    };
    // Writes what is ready at the front and asks for more, until the window
    // waits for a fetch or the listing is complete. More is asked for in
    // batches, once fewer fetches are left than the loader has threads (so
    // they are all in flight, none waiting in its queue); the loader serves
    // the most recent request first, so a batch is asked for last entry
    // first, and the records come back in listing order.
    const auto pump = [&] {
        for (;;) {
            // Entries leave only from the front, so the output keeps listing order even when later
            // fetches end first.
            while (!window.empty() && window.front().ready) {
                write(window.front());
                window.pop_front();
            }
            // With as many entries waiting as the loader has threads, nothing more is asked for
            // until one is released.
            if (waiting >= kLoaderThreads)
                break;
            const size_t start = window.size();
            Entry e;
            // A batch adds at most kAhead entries, and the window never holds more than 4 *
            // kAhead, which bounds memory on large libraries.
            while (window.size() - start < size_t(kAhead) && window.size() < size_t(4 * kAhead) && nextEntry(&e)) {
                if (e.kind == Entry::Photo)
                    e.ready = false; // until asked for below
                window.push_back(std::move(e));
            }
            // Nothing was added: the listing is at its end or the window is full.
            if (window.size() == start)
                break;
            // The decrement sits in the test, so the unsigned index stops at `start` without
            // wrapping below zero.
            for (size_t i = window.size(); i-- > start;) {
                if (window[i].kind == Entry::Photo)
                    request(window[i]);
            }
            // If the front still waits, only a thumbnailReady signal can move the listing on;
            // otherwise the loop writes what became ready and may ask for more.
            if (!window.front().ready)
                break;
        }
        // The listing ends only when the window is drained and no list is left; until then each
        // pass flushes, so written lines reach the output while fetches go on, and a failed write
        // ends the run.
        if (window.empty() && nextList >= lists.size())
            finish(QString());
        else if (!writer.flush())
            finish(QStringLiteral("could not write the listing"));
    };
    if (loader) {
        QObject::connect(loader, &ThumbnailLoader::thumbnailReady, &loop,
                         [&](const PhotoRecordPtr &photo, bool) {
                             // Only the first unready entry for this record is released, so a
                             // record listed twice is released one signal at a time, in window
                             // order.
                             for (Entry &e : window) {
                                 if (!e.ready && e.photo == photo) {
                                     e.ready = true;
                                     --waiting;
                                     break;
                                 }
                             }
                             // Each arrival writes whatever it unblocked and asks for the next
                             // batch.
                             pump();
                         });
    }
    pump();
    // pump() may already have finished the listing, for example when no loader was there.
    if (!done)
        loop.exec();
    if (!error->isEmpty()) {
        writer.flush(); // what was listed stays listed; the error says it ends there
        return false;
    }
    // The closing part is written only after a complete listing, so a failed listing ends where
    // its lines stop.
    writer.end(anyAlbum, countLines());
    if (!writer.flush()) {
        *error = QStringLiteral("could not write the listing");
        return false;
    }
    return true;
}

// The same lines are logged after the load and written at the end of the listing; a null list
// counts 0.
QStringList DeviceLoad::countLines() const
{
    const DeviceLists &s = lists_;
    return {QStringLiteral("--------In device, photo counts---------"),
            QStringLiteral("In device, all photo counts: %1").arg(listSize(s.allPhotos)),
            QStringLiteral("In device, CameraRoll photo counts: %1").arg(listSize(s.cameraRoll)),
            QStringLiteral("In device, PhotoLibrary photo counts: %1").arg(listSize(s.photoLibrary)),
            QStringLiteral("In device, PhotoStream photo counts: %1").arg(listSize(s.photoStream)),
            QStringLiteral("In device, album counts: %1").arg(listSize(s.albums)),
            QStringLiteral("----------------------------------------")};
}
