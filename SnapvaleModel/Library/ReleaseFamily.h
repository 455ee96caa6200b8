#pragma once

#include "PhotoSqlSchema.h"

#include <QString>

#include <memory>

class ReleaseQuerySet;

// Everything that differs between the iOS releases whose photo libraries the
// program reads, decided once from a device's product version:
//
//   family 5   5.0 up to 6.0      tables Z_6ASSETS, UUIDs as 16 bytes
//   family 6   6.0 up to 7.0      tables Z_8ASSETS, UUIDs as 16 bytes
//   family 7   7.0 up to 8.0      tables Z_11ASSETS, UUIDs as 16 bytes
//   family 8   8.0 and later      tables Z_16ASSETS (Z_17ASSETS for a version
//                                 that starts with "8.3"), UUIDs as text
//   code 1     anything older     unsupported
//
// Versions compare numerically ("8.10" after "8.9"). No other code compares
// release versions or switches on a family: it asks this value.
class ReleaseFamily {
public:
    explicit ReleaseFamily(const QString &productVersion = QString());

    const QString &productVersion() const { return version_; }
    // 5, 6, 7 or 8; 1 for an unsupported release.
    int code() const { return code_; }
    bool isSupported() const { return schema_ != nullptr; }
    // Within family 8, whether the database has the 8.3 tables.
    bool usesIos83Tables() const { return schema_ && schema_->is83; }

    // ---- The photo database ------------------------------------------

    // The statement pieces of the family's tables; nullptr when unsupported.
    const PhotoSqlSchema *schema() const { return schema_; }
    // Opens a working copy with the family's statements; nullptr when
    // unsupported. Prints the family's console line first.
    std::unique_ptr<ReleaseQuerySet> openQuerySet(const QString &databasePath) const;
    // Family 8 keeps UUIDs as text, the others as 16 bytes.
    bool storesUuidAsText() const { return code_ == 8; }
    // Families 7 and 8 leave an album without photos out of the album map;
    // 5 and 6 keep an empty list for it.
    bool keepsEmptyAlbumLists() const { return code_ == 5 || code_ == 6; }

    // ---- Display thumbnails ------------------------------------------

    // Families 5 and 6 keep few display thumbnails: a missing one is made on
    // the computer from the picture and uploaded. 7 and 8 keep their own.
    bool makesDisplayThumbnails() const { return code_ == 5 || code_ == 6; }
    // Families 7 and 8: the thumbnail file the release keeps for display
    // ("3505.JPG" for 8.1, "5005.JPG" for 8.2, "5003.JPG" otherwise), and the
    // older size looked for when it is missing.
    QString thumbnailFirstChoice() const;
    static QString thumbnailFallback();
    // Families 5 and 6: how many times the orientation's turn is applied to
    // a made thumbnail (family 6 records it so that it comes out three times
    // as large).
    int madeThumbnailTurns() const { return code_ == 6 ? 3 : 1; }

    // ---- Sync ----------------------------------------------------------

    // Whether a device of the product family code that takes the compact
    // thumbnail container may get it on this release (5 and later).
    bool allowsCompactContainer() const { return code_ >= 5; }
    // The saved-asset type a device gives a picture synced from a computer:
    // family 8 marks them 256 (its library queries select by it), the older
    // families leave 0.
    int syncedSavedAssetType() const { return code_ == 8 ? 256 : 0; }
    // Whether the device keeps its own display thumbnail files for a synced
    // picture (PhotoData/Thumbnails/V2/...), so the sync makes them.
    bool keepsSyncedThumbnailFiles() const { return isSupported() && !makesDisplayThumbnails(); }

private:
    QString version_;
    int code_ = 1;
    const PhotoSqlSchema *schema_ = nullptr;
};
