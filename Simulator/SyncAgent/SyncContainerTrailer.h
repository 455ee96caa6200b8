#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Reads the trailer of a thumbnail container the way the device checks an
// upload: the last four bytes "imth" with layout version 2, then either the
// full trailer (124 bytes, kind 4035, six entries) or the compact one (88
// bytes, kind 4036, three entries). The whole length, the end of the
// thumbnails, the picture length, every thumbnail entry's offset and length
// and the UUID must agree with the container; anything else is refused with
// a reason. The container is untrusted input: nothing outside it is read.
class SyncContainerTrailer {
public:
    // The picture part's length when the container is valid for the asset
    // `uuidText` (8-4-4-4-12); nullopt with `why` set otherwise.
    static std::optional<qsizetype> pictureLength(const QByteArray &container, const QString &uuidText,
                                                  QString *why = nullptr);
};
