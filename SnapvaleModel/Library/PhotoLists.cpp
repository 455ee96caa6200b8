/*
 * Computes figures and orderings over shared photo lists; each function skips null records and
 * treats a null list as empty, and none of them changes the records it is given.
 */
#include "PhotoLists.h"

#include <algorithm>
#include <vector>

qint64 PhotoLists::totalSize(const PhotoList &photos)
{
    qint64 total = 0;
    if (!photos)
        return total;
    for (const PhotoRecordPtr &photo : *photos) {
        if (photo)
            total += photo->photoSize;
    }
    return total;
}

int PhotoLists::largestAlbumKey(const PhotoList &albums)
{
    bool found = false;
    int largest = 0;
    if (!albums)
        return 0;
    for (const PhotoRecordPtr &album : *albums) {
        if (!album)
            continue;
        // The first real album sets the starting value, so all-negative keys still win: keys -102
        // and -100 give -100, not 0.
        if (!found || album->albumZpk > largest)
            largest = album->albumZpk;
        found = true;
    }
    return largest;
}

PhotoList PhotoLists::newestFirst(const PhotoList &photos)
{
    // The copy holds the same record pointers, so sorting reorders only the new list and leaves
    // the caller's list as it was.
    PhotoList sorted = makePhotoList();
    if (!photos)
        return sorted;
    *sorted = *photos;
    // A missing record sorts after every real one.
    const auto key = [](const PhotoRecordPtr &p) {
        return p ? static_cast<qint64>(p->photoDateData) : std::numeric_limits<qint64>::min();
    };
    // The comparison is strict, as stable_sort needs: times 100, 300, 200 come out as 300, 200,
    // 100.
    std::stable_sort(sorted->begin(), sorted->end(),
                     [&key](const PhotoRecordPtr &a, const PhotoRecordPtr &b) { return key(a) > key(b); });
    return sorted;
}
