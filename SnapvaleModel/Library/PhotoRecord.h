#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

// One photo or album of the device library, as read from the device
// database. Which fields are meaningful depends on the query that made the
// record: album queries fill the album fields, photo queries the photo
// fields; everything else keeps its initial value (0 or null).
//
// Records are shared, never copied: the same record object sits in a
// category list and in the list of every photo, and edits rely on that
// identity.
class PhotoRecord {
public:
    // Album fields.
    int albumZpk = 0;          // ZGENERICALBUM.Z_PK; -102 new album placeholder, -100/-101 pseudo-albums
    int photoCounts = 0;       // member count of the album
    int albumKind = 0;         // 2 made on the device, 1550 synced from a computer
    QString albumTitle;        // ZTITLE
    QByteArray albumUUID;      // ZUUID as bytes
    QString albumUUIDString;   // ZUUID as text (text-UUID databases only)

    // Photo fields.
    int photoAsset = 0;        // album key the photo was listed for (album-photos query)
    int photoZpk = 0;          // ZGENERICASSET.Z_PK
    int photoHeight = 0;
    int photoWidth = 0;
    int photoKind = 0;         // 0 still picture, 1 video
    int photoKindSubtype = 0;  // 1 panorama (text-subtype databases only)
    int photoOrientation = 0;      // EXIF orientation 1..8 of the full-size file
    int photoDateData = 0;     // ZMODIFICATIONDATE, whole seconds since 2001-01-01
    int photoSize = 0;         // full-size file length in bytes
    QDateTime photoDate;       // ZDATECREATED
    QString photoName;         // file name on the device
    QString photoTitle;        // ZTITLE, or the name without extension
    QString photoPath;         // device folder relative to the media root
    QByteArray photoUUID;      // ZUUID as bytes
    QString photoUUIDString;   // ZUUID as text (text-UUID databases only)
    QString thumbPath;         // local thumbnail file
    int thumbnailList = 0;     // the list that made the record, which names its thumbnail file:
                               // 1 camera roll, 2 photo library, 3 photo stream, 4 an album; 0 none
    QImage photoImage;         // decoded display thumbnail

    // The album kinds of the device database (ZKIND).
    static constexpr int kDeviceMadeAlbumKind = 2;
    static constexpr int kSyncedAlbumKind = 1550;  // synced or imported from a computer
    static constexpr int kLibraryAlbumKind = 1552; // the library-wide album of synced pictures

    // An album synced from a computer: the only kind the program edits.
    bool isSyncedAlbum() const { return albumKind == kSyncedAlbumKind; }
    // An album made on the device, which the program only reads.
    bool isDeviceMadeAlbum() const { return albumKind == kDeviceMadeAlbumKind; }
};

using PhotoRecordPtr = std::shared_ptr<PhotoRecord>;
using PhotoArray = QList<PhotoRecordPtr>;
// A list shared between the data service and the views ("shared, not copied").
using PhotoList = std::shared_ptr<PhotoArray>;

inline PhotoList makePhotoList() { return std::make_shared<PhotoArray>(); }

// Records and lists travel inside open-ended dictionaries (the export request).
Q_DECLARE_METATYPE(PhotoRecordPtr)
