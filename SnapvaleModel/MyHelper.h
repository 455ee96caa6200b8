#pragma once

#include "NVXDeviceData.h"
#include "NVXIPod.h"
#include "NVXPhotoData.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>

#include <memory>

// Stateless helpers shared by the whole photo subsystem: the local folders,
// the release-family code of a device version, date and UUID text, size text,
// unique file names and the image helpers behind covers, display thumbnails
// and the 16-bit device thumbnails.
//
// Every operation is a static member, keeps no state and may run on any
// thread. Bad input (a missing file, a picture that does not decode, a null
// list) gives a null or empty answer, never a crash.
class MyHelper {
public:
    // The largest device files copied to the computer, by kind: far above
    // what a device really keeps, small enough that a crafted device cannot
    // fill the computer's disk with one file.
    static constexpr qint64 kMaxThumbnailFileBytes = qint64(16) << 20;
    static constexpr qint64 kMaxPictureFileBytes = qint64(1) << 30;
    static constexpr qint64 kMaxDatabaseFileBytes = qint64(4) << 30;

    MyHelper() = delete;

    // ---- Local folders ---------------------------------------------------

    // <generic data location>/com.norvix.Snapvale/Snapvale, created on use.
    static QString getAppSupportPath();
    // The application support folder + "/tmp", created on use.
    static QString getAppTempPath();
    // Where the program keeps what it has of one device (the working copy
    // of its photo database, its display thumbnails, the sync description,
    // scratch files): the record's own session folder, so that no two
    // devices share a file; the temporary folder without a record.
    static QString deviceWorkPath(const NVXIPodPtr &ipod);
    // Size of the file (symbolic links followed); 0 when it cannot be read,
    // INT32_MAX for files too large for 32 bits.
    static qint32 getFileLength(const QString &path);

    // ---- Dates -------------------------------------------------------------

    // Database time (whole seconds) as "yyyy-MM-dd HH:mm:ss" local time,
    // counted from the local time 2001-01-01 08:00:00. Null when the result
    // cannot be represented.
    static QString dateToString(quint64 seconds);
    // The same text as dateToString into a caller's buffer (no terminating
    // zero); false where dateToString answers null.
    static bool dateToChars(quint64 seconds, char (&text)[19]);
    // Whole seconds from the local time 1904-01-01 00:00:00 to `date`
    // (fraction truncated); 0 for an invalid date or one before 1904.
    static quint64 getTimeStampFromDate(const QDateTime &date);

    // ---- Identifiers and bytes --------------------------------------------

    // Lower-case hexadecimal digits of the bytes, no separators.
    static QString NSdatatoNSString(const QByteArray &data);
    // Upper-case 8-4-4-4-12 UUID text of a hexadecimal string; strings of
    // fewer than 11 digits are filled from the left with the zero UUID.
    static QString createPhotoUUID(const QString &hex);
    // The UUID text of a photo or album record: `text` where the library
    // keeps UUIDs as text (release 8), else its 16 bytes as UUID text; null
    // for a record without a UUID.
    static QString recordUuidText(const QByteArray &bytes, const QString &text, bool textForm);
    // The four bytes of `value`, most significant first.
    static QByteArray intToBytes(qint32 value);
    // Each pair of hexadecimal digits becomes one byte (length/2 bytes; an odd
    // trailing digit is ignored). Null when a digit is not hexadecimal.
    static QByteArray My16NSStringToNSData(const QString &hex);

    // ---- Sizes and lists ---------------------------------------------------

    // Size text shown to the user, the number in the locale's own form and
    // the unit from the text table: "1 byte", "512 bytes", "1.00 KB",
    // "3.25 MB", "1.50 GB" (English). `reserved` decimals (1, 3 or 4; 2
    // otherwise) for KB and MB; gigabytes always show two. The unit changes
    // only above 1024 of the smaller one.
    static QString getFileSizeString(qint64 size, int reserved);
    static qint64 getPhotosTotalSize(const NVXPhotoList &photos);
    // Largest albumZpk of the list; 0 for a null or empty list.
    static int getMaxAlbumZpk(const NVXPhotoList &albums);
    // A new list, newest photoDateData first, equal times keeping their
    // order. A null or empty input gives a new empty list.
    static NVXPhotoList sortPicturesByTime1(const NVXPhotoList &photos);
    // Extension (lower-cased) is png, jpg, gif, bmp or jpeg.
    static bool checkFileIsPicture(const QString &path);
    // Every picture file below `folder`, recursively, as folder + "/" +
    // relative path; empty when the folder cannot be listed.
    static QStringList getPictureFile(const QString &folder);
    // `path` when nothing is there, otherwise the first free
    // freeNameCandidate(path, n), n = 1, 2, ...
    static QString getFilePathAlias(const QString &path);
    // The n-th alternative name of `path` (n >= 1): "<stem>(n).<extension>"
    // where the last path component has an extension, "<path>(n)" where it
    // has none (a leading dot names a hidden file, not an extension:
    // ".hidden" gives ".hidden(1)"). `path` itself for n <= 0.
    static QString freeNameCandidate(const QString &path, int counter);
    // Whether a file a person picked can be imported: a raster picture of a
    // kind the device keeps (told by its content, never its name), whose size
    // can be read. `why` says why not. The import and `snapvale-cli
    // make-container` both ask this.
    static bool isImportablePicture(const QString &path, QString *why = nullptr);

    // ---- Images ------------------------------------------------------------

    // Centred square of the picture scaled to length x length; null when the
    // file does not decode.
    static QImage getAlbumCoverImage(const QString &path, int length);
    // Crop of `image` for a target of width x height; type "H" cuts the
    // horizontal middle, anything else the vertical middle. Null for a null
    // image or a size that is not positive.
    static QImage cutImageForSize(const QImage &image, int width, int height, const QString &type);
    // A new opaque width x height image with the whole picture drawn into it
    // (transparent parts come out black). Null for a null image or a size
    // that is not positive.
    static QImage suchAsScalingImage(const QImage &image, int width, int height);
    // The picture as 16-bit pixels: ARGB1555 for "Format16bppRgb555", RGB565
    // for any other name; width * height * 2 bytes, rows top to bottom. Null
    // for a null image.
    static QByteArray convetToAirlockData(const QImage &image, const QString &format);

    // ---- The device's photo database and device type ----------------------

    // Whether the device holds "/PhotoData/Photos.sqlite" with its "-shm"
    // and "-wal" files (tested in that order, stopping at the first missing
    // one). False for a null record or a device that left.
    static bool isExistDatabase(const NVXIPodPtr &ipod);
    // Refreshes the local working copy in the temporary folder: deletes the
    // three local files first (so a stale journal never pairs with a fresh
    // database), then copies each device file that exists. Answers the local
    // "Photos.sqlite" path whether or not the copy succeeded.
    static QString getPhotoSqlityeDB(const NVXIPodPtr &ipod);
    // The same refresh, telling whether it gave a working copy to read:
    // `error` is empty when the database (and each journal file the device
    // has) was copied, and otherwise says why not (no device, no photo
    // database on it, a copy that failed). A failed copy leaves no local
    // database behind, so nothing stale or partial is read in its place.
    static QString getPhotoSqlityeDB(const NVXIPodPtr &ipod, QString *error);
    // The same, and `notice` says what of the copied library cannot be read
    // although the rest can (a damaged write-ahead log: WriteAheadLogCheck);
    // empty when everything can.
    static QString getPhotoSqlityeDB(const NVXIPodPtr &ipod, QString *error, QString *notice);
    // 4 for an iPad, 3 for an iPhone, 2 for an iPod, 3 otherwise.
    static int getProgressTransSub(const NVXIPodPtr &ipod);
    // The capacity record of the device overview (one entry).
    static QList<std::shared_ptr<NVXDeviceData>> getConDeviceBaseInfo(const NVXIPodPtr &ipod);
};
