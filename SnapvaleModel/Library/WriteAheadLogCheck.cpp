#include "WriteAheadLogCheck.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cstdint>
#include <vector>

namespace {

// The log's layout (SQLite's file format, "WAL file format"): a 32-byte
// header, then frames of a 24-byte frame header and one page each.
constexpr int kHeaderSize = 32;
constexpr int kFrameHeaderSize = 24;
constexpr std::uint32_t kMagic = 0x377f0682; // the low bit says which byte order the checksums use
constexpr std::uint32_t kVersion = 3007000;

std::uint32_t be32(const unsigned char *p) { return qFromBigEndian<std::uint32_t>(p); }

// SQLite's running checksum over `n` bytes (a multiple of 8), continuing
// from `s`.
void checksum(bool bigEndian, const unsigned char *data, qsizetype n, std::uint32_t s[2])
{
    for (qsizetype i = 0; i + 8 <= n; i += 8) {
        const std::uint32_t x0 = bigEndian ? qFromBigEndian<std::uint32_t>(data + i)
                                           : qFromLittleEndian<std::uint32_t>(data + i);
        const std::uint32_t x1 = bigEndian ? qFromBigEndian<std::uint32_t>(data + i + 4)
                                           : qFromLittleEndian<std::uint32_t>(data + i + 4);
        s[0] += x0 + s[1];
        s[1] += x1 + s[0];
    }
}

QString damaged(const QString &name, const QString &what)
{
    return QStringLiteral("the database's log file %1 %2, so the changes it holds are not shown").arg(name, what);
}

} // namespace

QString WriteAheadLogCheck::problem(const QString &databasePath)
{
    const QString path = databasePath + QStringLiteral("-wal");
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.exists() || file.size() == 0)
        return QString();
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("the database's log file %1 cannot be read: %2").arg(name, file.errorString());
    const qint64 size = file.size();
    unsigned char header[kHeaderSize];
    if (size < kHeaderSize || file.read(reinterpret_cast<char *>(header), kHeaderSize) != kHeaderSize)
        return damaged(name, QStringLiteral("is cut short (%1 bytes)").arg(size));
    const std::uint32_t magic = be32(header);
    const std::uint32_t pageSize = be32(header + 8);
    if ((magic & ~1u) != kMagic || be32(header + 4) != kVersion || pageSize < 512 || pageSize > 65536
        || (pageSize & (pageSize - 1)) != 0)
        return damaged(name, QStringLiteral("has no valid header"));
    const bool bigEndian = (magic & 1u) != 0;
    std::uint32_t sum[2] = {0, 0};
    checksum(bigEndian, header, 24, sum);
    if (sum[0] != be32(header + 24) || sum[1] != be32(header + 28))
        return damaged(name, QStringLiteral("has a damaged header"));

    // The frames SQLite takes: each must carry the header's salt and
    // continue the running checksum; reading stops at the first that does
    // not. Only changes up to the last complete transaction count.
    const qint64 frameSize = kFrameHeaderSize + qint64(pageSize);
    std::vector<unsigned char> frame(static_cast<size_t>(frameSize));
    qint64 valid = 0, committed = 0;
    while (file.pos() + frameSize <= size) {
        if (file.read(reinterpret_cast<char *>(frame.data()), frameSize) != frameSize)
            break;
        const unsigned char *h = frame.data();
        if (be32(h) == 0 || be32(h + 8) != be32(header + 16) || be32(h + 12) != be32(header + 20))
            break;
        std::uint32_t next[2] = {sum[0], sum[1]};
        checksum(bigEndian, h, 8, next);
        checksum(bigEndian, h + kFrameHeaderSize, qsizetype(pageSize), next);
        if (next[0] != be32(h + 16) || next[1] != be32(h + 20))
            break;
        sum[0] = next[0];
        sum[1] = next[1];
        ++valid;
        if (be32(h + 4) != 0)
            committed = valid;
    }
    if (valid == 0 && size >= kHeaderSize + frameSize)
        return damaged(name, QStringLiteral("is damaged"));
    if (valid == 0 && size > kHeaderSize)
        return damaged(name, QStringLiteral("is cut short (%1 bytes)").arg(size));
    if (valid > committed)
        return QStringLiteral("the database's log file %1 ends in the middle of a change, so that change is not "
                              "shown")
            .arg(name);
    return QString();
}
