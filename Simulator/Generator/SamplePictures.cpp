#include "SamplePictures.h"

#include "SampleJpeg.h"

#include <QImage>

#include <algorithm>

namespace {

constexpr int kPictureQuality = 85;
constexpr int kThumbnailQuality = 80;
// Larger sides than this are refused (a 32-bit image would not fit memory).
constexpr int kMaxSide = 20000;

void addThumbnails(const QImage &upright, SamplePictures::Sample *s)
{
    const QImage small = upright.scaled(SamplePictures::kThumbnailSide, SamplePictures::kThumbnailSide,
                                        Qt::KeepAspectRatio, Qt::SmoothTransformation);
    s->thumbnail = SampleJpeg::encode(small, kThumbnailQuality);
    const int side = std::min(upright.width(), upright.height());
    const QImage square = upright.copy((upright.width() - side) / 2, (upright.height() - side) / 2, side, side)
                              .scaled(SamplePictures::kSquareSide, SamplePictures::kSquareSide,
                                      Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    s->square = SampleJpeg::encode(square, kThumbnailQuality);
}

} // namespace

int SamplePictures::variantsFor(const QSize &size)
{
    const qint64 area = qint64(size.width()) * size.height();
    return int(std::clamp<qint64>(area > 0 ? 12000000 / area : 16, 2, 16));
}

const SamplePictures::Sample *SamplePictures::still(const QSize &storedSize, int orientation, int key, bool edited)
{
    if (storedSize.isEmpty() || storedSize.width() > kMaxSide || storedSize.height() > kMaxSide)
        return nullptr;
    const int variants = variantsFor(storedSize);
    const int variant = int(quint32(key) % quint32(variants));
    const auto look = std::make_tuple(storedSize.width(), storedSize.height(), orientation, variant, edited);
    const auto found = stills_.find(look);
    if (found != stills_.end())
        return &found->second;

    // Spread the variants round the colour wheel; the seed and the look turn
    // it so that different looks of one device do not all share colours.
    const int hue = int((seed_ * 67u + quint32(variant) * (360u / quint32(variants)) + quint32(orientation) * 23u +
                         quint32(storedSize.width() + 3 * storedSize.height()) % 97u) % 360u);
    const QImage upright = SampleJpeg::scene(SampleJpeg::displaySize(storedSize, orientation), hue, edited);
    if (upright.isNull())
        return nullptr;
    Sample s;
    s.file = SampleJpeg::encode(SampleJpeg::stored(upright, orientation), kPictureQuality, orientation);
    if (s.file.isEmpty())
        return nullptr;
    addThumbnails(upright, &s);
    return &stills_.emplace(look, std::move(s)).first->second;
}

const SamplePictures::Sample &SamplePictures::video()
{
    if (video_.file.isEmpty()) {
        // A QuickTime file type box and an empty media data box: enough for
        // anything that only looks at the first bytes.
        static constexpr char movie[] = "\x00\x00\x00\x14" "ftypqt  " "\x00\x00\x00\x00" "qt  "
                                        "\x00\x00\x00\x08" "mdat";
        video_.file = QByteArray(movie, sizeof movie - 1);
        addThumbnails(SampleJpeg::scene(QSize(160, 90), int(seed_ * 67u % 360u)), &video_);
    }
    return video_;
}
