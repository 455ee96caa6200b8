/*
 * Converts identifiers between raw bytes, hexadecimal digits and upper-case UUID text. fromHex and
 * ofRecord build on hexOf, and bytesOfHex reverses hexOf.
 */
#include "UuidText.h"

#include <QtEndian>

QString UuidText::hexOf(const QByteArray &data)
{
    // An empty input gives an empty but non-null string, unlike ofRecord's null for a record
    // without bytes.
    if (data.isEmpty())
        return QStringLiteral("");
    return QString::fromLatin1(data.toHex());
}

QString UuidText::fromHex(const QString &hex)
{
    const qsizetype n = hex.size();
    QString text;
    if (n >= 11) {
        // Strings shorter than 20 digits leave the later groups short or
        // empty; mid() clamps, so nothing is read past the end.
        text = hex.mid(0, 8) + u'-' + hex.mid(8, 4) + u'-' + hex.mid(12, 4) + u'-'
               + hex.mid(16, 4) + u'-' + hex.mid(20);
    } else {
        static const QString zero = QStringLiteral("00000000-0000-0000-0000-000000000000");
        // Short inputs are right-aligned into the zero UUID: "1a" keeps its first 34 characters
        // and gives 00000000-0000-0000-0000-00000000001A.
        text = zero.left(zero.size() - n) + hex;
    }
    return text.toUpper();
}

QString UuidText::ofRecord(const QByteArray &bytes, const QString &text, bool textForm)
{
    if (textForm)
        return text;
    return bytes.isEmpty() ? QString() : fromHex(hexOf(bytes));
}

QByteArray UuidText::bigEndianBytes(qint32 value)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray UuidText::bytesOfHex(const QString &hex)
{
    const auto nibble = [](QChar c) -> int {
        const char16_t u = c.unicode();
        if (u >= '0' && u <= '9')
            return u - '0';
        if (u >= 'A' && u <= 'F')
            return u - 'A' + 10;
        if (u >= 'a' && u <= 'f')
            return u - 'a' + 10;
        return -1;
    };
    // The halving drops an odd trailing digit: "A1f" gives one byte, 0xA1. Any non-hex digit makes
    // the whole result null.
    const qsizetype count = hex.size() / 2;
    QByteArray bytes(count, Qt::Uninitialized);
    for (qsizetype k = 0; k < count; ++k) {
        const int high = nibble(hex[2 * k]);
        const int low = nibble(hex[2 * k + 1]);
        if (high < 0 || low < 0)
            return {};
        bytes[k] = static_cast<char>(high << 4 | low);
    }
    return bytes;
}
