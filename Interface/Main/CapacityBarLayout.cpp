#include "CapacityBarLayout.h"

#include <algorithm>

namespace {

// trunc(bytes / total * 768), at least the minimum for a non-zero amount.
int unitsOf(qint64 bytes, qint64 total)
{
    if (bytes <= 0 || total <= 0)
        return 0;
    // Whole numbers: bytes * 768 stays far inside 64 bits for any real
    // capacity, and is capped before it could not.
    const qint64 capped = std::min(bytes, total);
    const int units = int(capped * CapacityBarLayout::kUnits / total);
    return std::max(units, int(CapacityBarLayout::kMinimumSegment));
}

} // namespace

CapacityBarLayout CapacityBarLayout::of(bool known, qint64 total, qint64 free, qint64 photo)
{
    CapacityBarLayout l;
    l.photo_ = std::max<qint64>(0, photo);
    if (!known || total <= 0)
        return l;
    l.hasBar_ = true;
    l.total_ = total;
    l.free_ = std::clamp<qint64>(free, 0, total);
    l.used_ = l.total_ - l.free_;
    l.other_ = std::max<qint64>(0, l.used_ - l.photo_);
    l.otherWidth_ = std::min(kUnits, unitsOf(l.other_, total));
    l.photoWidth_ = std::min(kUnits - l.otherWidth_, unitsOf(l.photo_, total));
    // A full device draws its segments up to the right cap: the truncation
    // of the two segments would otherwise leave a unit or two of "free".
    if (l.isFull()) {
        if (l.photoWidth_ > 0)
            l.photoWidth_ = kUnits - l.otherWidth_;
        else
            l.otherWidth_ = kUnits;
    }
    return l;
}

QString CapacityBarLayout::leftCap() const
{
    return otherWidth_ > 0 || photoWidth_ > 0 ? QStringLiteral("full_left") : QStringLiteral("default_left");
}

QString CapacityBarLayout::rightCap() const
{
    return isFull() ? QStringLiteral("full_right") : QStringLiteral("default_right");
}

int CapacityBarLayout::toPixels(int units, int width)
{
    if (width <= 0 || units <= 0)
        return 0;
    return int(qint64(units) * width / kUnits);
}
