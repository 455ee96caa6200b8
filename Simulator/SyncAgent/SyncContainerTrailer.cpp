/*
 * Checks an uploaded thumbnail container by its fixed-size trailer and gives the length of the
 * picture at its start. The tail is checked first (signature, version, whole length), then the
 * UUID text is parsed, and then each known layout is tried by the kind number at its start. The
 * first layout whose kind matches decides: the container is either valid or refused with a reason.
 */
#include "SyncContainerTrailer.h"

#include <QtEndian>

namespace {

constexpr int kFull = 124;
constexpr int kCompact = 88;

quint32 be32(const QByteArray &b, qsizetype at)
{
    return qFromBigEndian<quint32>(b.constData() + at);
}

} // namespace

std::optional<qsizetype> SyncContainerTrailer::pictureLength(const QByteArray &c, const QString &uuidText,
                                                              QString *why)
{
    auto refuse = [&](const QString &reason) -> std::optional<qsizetype> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    const qsizetype n = c.size();
    // The trailer keeps the whole length in 32 bits, so longer data can never match. 89 bytes is
    // the least that holds the compact trailer and one picture byte.
    if (n < kCompact + 1 || n > qsizetype(0xFFFFFFFFu))
        return refuse(QStringLiteral("length %1 cannot hold a picture and a trailer").arg(n));
    if (c.right(4) != "imth" || be32(c, n - 8) != 2 || be32(c, n - 12) != quint32(n))
        return refuse(QStringLiteral("no container trailer (signature, version or whole length)"));

    const QByteArray uuid = QByteArray::fromHex(uuidText.toLatin1().replace('-', ""));
    if (uuid.size() != 16)
        return refuse(QStringLiteral("\"%1\" is no asset UUID").arg(uuidText));

    // Where the trailer starts, its entries (format, offset, length), which
    // entries carry a real length, and where the UUID and E sit.
    struct Layout {
        int size, kind, entries, endAt, uuidAt, checkedLengths;
    };
    // In each layout the kind is followed by the picture's offset and length (at +4 and +8), then
    // by 12-byte thumbnail entries from +12. The UUID ends 12 bytes before the data's end, where
    // the whole length sits.
    const Layout layouts[] = {{kFull, 4035, 6, 92, 96, 4}, {kCompact, 4036, 3, 56, 60, 1}};
    for (const Layout &l : layouts) {
        if (n <= l.size)
            continue;
        // Example: a compact container of 1000 bytes has its trailer at 912, so the entry count 3
        // must sit at 960, the 12 at 964 and 912 at 968.
        const qsizetype t = n - l.size;
        if (be32(c, t) != quint32(l.kind))
            continue;
        const qsizetype end = t; // E: thumbnails end where the trailer starts
        if (be32(c, t + l.endAt - 8) != quint32(l.entries) || be32(c, t + l.endAt - 4) != 12 ||
            be32(c, t + l.endAt) != quint32(end))
            return refuse(QStringLiteral("the trailer's entry count or thumbnail end does not match"));
        const qsizetype picture = be32(c, t + 8);
        if (picture <= 0 || picture > end)
            return refuse(QStringLiteral("the picture length %1 lies outside the container").arg(picture));
        // Thumbnail entries: offsets in order between the picture's end and
        // E; the lengths that are not written as constants must fit.
        qsizetype previous = picture;
        // The picture is one of the entries, so six entries leave five thumbnails and three
        // entries leave two.
        const int thumbnails = l.kind == 4035 ? 5 : 2;
        for (int i = 0; i < thumbnails; ++i) {
            const qsizetype at = t + 12 + 12 * i;
            const qsizetype offset = be32(c, at + 4), length = be32(c, at + 8);
            if (offset < previous || offset > end || (i < l.checkedLengths && offset + length > end))
                return refuse(QStringLiteral("thumbnail entry %1 lies outside the container").arg(i + 1));
            previous = offset;
        }
        if (c.mid(t + l.uuidAt, 16) != uuid)
            return refuse(QStringLiteral("the container belongs to another asset"));
        return picture;
    }
    return refuse(QStringLiteral("unknown container kind"));
}
