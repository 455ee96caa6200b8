#pragma once

#include <QString>
#include <QtGlobal>

// The figures and the bar of the device overview's capacity display,
// worked out without a window.
//
// The bar is 768 units long for the whole capacity, whatever its width on
// screen: the "other used" segment starts at 0, the photo segment follows
// it; a segment for a non-zero amount is at least 4 units wide so that a
// little is still seen. Every figure is clamped at 0 and the free space at
// the total, so a device that reports odd numbers (free above total, photos
// above what is used) never draws a negative or overlong segment. Without a
// known total there is nothing to divide by: the figures are 0 (the photo
// figure excepted, which comes from the lists), no segment is drawn and the
// caps are the empty ones.
class CapacityBarLayout {
public:
    static constexpr int kUnits = 768;
    static constexpr int kMinimumSegment = 4;

    // `known`: the device gave its total capacity; `total` and `free` in
    // bytes as the device gave them; `photo`: the bytes of all pictures.
    static CapacityBarLayout of(bool known, qint64 total, qint64 free, qint64 photo);

    bool hasBar() const { return hasBar_; }
    qint64 total() const { return total_; }
    qint64 free() const { return free_; }
    qint64 used() const { return used_; }
    qint64 other() const { return other_; }
    qint64 photo() const { return photo_; }

    // Segments in bar units.
    int otherWidth() const { return otherWidth_; }
    int photoX() const { return otherWidth_; }
    int photoWidth() const { return photoWidth_; }

    // The pictures of the end caps: "full_left" once anything is drawn,
    // else "default_left"; "full_right" when the device is full, else
    // "default_right".
    QString leftCap() const;
    QString rightCap() const;
    bool isFull() const { return hasBar_ && used_ == total_; }

    // A bar position in units, as pixels of a bar `width` pixels wide.
    static int toPixels(int units, int width);

private:
    bool hasBar_ = false;
    qint64 total_ = 0;
    qint64 free_ = 0;
    qint64 used_ = 0;
    qint64 other_ = 0;
    qint64 photo_ = 0;
    int otherWidth_ = 0;
    int photoWidth_ = 0;
};
