#pragma once

#include <QByteArray>
#include <QSize>

#include <map>
#include <tuple>

// Encoded sample pictures shared by the assets of a simulated device.
//
// Encoding one JPEG per asset would make large devices slow to build, so
// each look (stored size, orientation, edited or not) has a small set of
// variants in different colours, encoded on first use; an asset's key picks
// its variant. Every sample comes with the device thumbnails made from it.
class SamplePictures {
public:
    struct Sample {
        QByteArray file;      // the full-size file (a movie's bytes for a video)
        QByteArray thumbnail; // upright JPEG, longer side kThumbnailSide
        QByteArray square;    // upright JPEG, centred square of kSquareSide
    };
    static constexpr int kThumbnailSide = 120;
    static constexpr int kSquareSide = 98;

    explicit SamplePictures(quint32 seed) : seed_(seed) {}

    // The picture stored as `storedSize` pixels with EXIF `orientation`;
    // null when it cannot be made (an empty or huge size).
    const Sample *still(const QSize &storedSize, int orientation, int key, bool edited = false);
    // A short placeholder movie and the thumbnails of its first frame.
    const Sample &video();

    // Variants per look: fewer for larger pictures, which take longer to encode.
    static int variantsFor(const QSize &size);

private:
    quint32 seed_;
    std::map<std::tuple<int, int, int, int, bool>, Sample> stills_;
    Sample video_;
};
