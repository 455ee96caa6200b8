/*
 * Holds the out-of-line parts of JsonStream: escaping a QString into a quoted UTF-8 JSON string,
 * and writing a date field. Both append to the public buffer, which the header's flush methods
 * hand to the output.
 */
#include "JsonStream.h"

#include "DeviceTime.h"

#include <QChar>

// Written through a pointer into room reserved up front: at most six output
// bytes per UTF-16 unit.
void JsonStream::string(const QString &s)
{
    // A null QString becomes JSON null, while an empty one becomes "".
    if (s.isNull()) {
        buf += "null";
        return;
    }
    const size_t start = buf.size();
    // Sized for the worst case plus two quotes. A control character takes six bytes, a character
    // below U+10000 at most three, and a surrogate pair takes four bytes for its two units. The
    // unused tail is trimmed at the end.
    buf.resize(start + 2 + 6 * size_t(s.size()));
    char *o = buf.data() + start;
    *o++ = '"';
    const char16_t *p = reinterpret_cast<const char16_t *>(s.utf16());
    const char16_t *end = p + s.size();
    static const char hex[] = "0123456789abcdef";
    for (; p < end; ++p) {
        char32_t c = *p;
        if (c < 0x80) {
            if (c >= 0x20 && c != '"' && c != '\\') {
                *o++ = char(c);
                continue;
            }
            *o++ = '\\';
            switch (c) {
            case '"': *o++ = '"'; break;
            case '\\': *o++ = '\\'; break;
            case '\n': *o++ = 'n'; break;
            case '\r': *o++ = 'r'; break;
            case '\t': *o++ = 't'; break;
            default:
                *o++ = 'u';
                *o++ = '0';
                *o++ = '0';
                *o++ = hex[c >> 4];
                *o++ = hex[c & 0xF];
            }
            continue;
        }
        // A valid surrogate pair is joined into one code point and written as four bytes: U+1F600
        // arrives as two units and leaves as F0 9F 98 80.
        if (QChar::isHighSurrogate(c) && p + 1 < end && QChar::isLowSurrogate(p[1]))
            c = QChar::surrogateToUcs4(char16_t(c), *++p);
        else if (QChar::isSurrogate(c))
            c = 0xFFFD; // a lone surrogate is not text
        if (c < 0x800) {
            *o++ = char(0xC0 | (c >> 6));
        } else if (c < 0x10000) {
            *o++ = char(0xE0 | (c >> 12));
            *o++ = char(0x80 | ((c >> 6) & 0x3F));
        } else {
            *o++ = char(0xF0 | (c >> 18));
            *o++ = char(0x80 | ((c >> 12) & 0x3F));
            *o++ = char(0x80 | ((c >> 6) & 0x3F));
        }
        *o++ = char(0x80 | (c & 0x3F));
    }
    *o++ = '"';
    // Shrinks the buffer back to the bytes actually written.
    buf.resize(size_t(o - buf.data()));
}

void JsonStream::dateField(const char *key, quint64 seconds)
{
    key_(key, false);
    // All 19 bytes are appended, so writeText must fill every one of them when it succeeds; a time
    // it cannot write becomes null.
    char text[19];
    if (DeviceTime::writeText(seconds, text)) {
        buf += '"';
        buf.append(text, sizeof text);
        buf += '"';
    } else {
        buf += "null";
    }
}
