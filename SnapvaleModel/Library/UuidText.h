#pragma once

#include <QByteArray>
#include <QString>

// UUIDs and other identifiers between their bytes and their text forms.
class UuidText {
public:
    // Lower-case hexadecimal digits of the bytes, no separators.
    static QString hexOf(const QByteArray &data);
    // Upper-case 8-4-4-4-12 UUID text of a hexadecimal string; strings of
    // fewer than 11 digits are filled from the left with the zero UUID.
    static QString fromHex(const QString &hex);
    // The UUID text of a photo or album record: `text` where the library
    // keeps UUIDs as text (release 8), else its 16 bytes as UUID text; null
    // for a record without a UUID.
    static QString ofRecord(const QByteArray &bytes, const QString &text, bool textForm);
    // The four bytes of `value`, most significant first.
    static QByteArray bigEndianBytes(qint32 value);
    // Each pair of hexadecimal digits becomes one byte (length/2 bytes; an odd
    // trailing digit is ignored). Null when a digit is not hexadecimal.
    static QByteArray bytesOfHex(const QString &hex);
};
