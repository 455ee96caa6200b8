#pragma once

#include "PhotoRecord.h"

// Figures and orderings of photo lists.
class PhotoLists {
public:
    // Sum of the photos' file sizes; 0 for a null list.
    static qint64 totalSize(const PhotoList &photos);
    // Largest albumZpk of the list; 0 for a null or empty list.
    static int largestAlbumKey(const PhotoList &albums);
    // A new list, newest photoDateData first, equal times keeping their
    // order. A null or empty input gives a new empty list.
    static PhotoList newestFirst(const PhotoList &photos);
};
