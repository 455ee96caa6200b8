#pragma once

// Solid-colour PNG files of every colour type and bit depth a picture from a
// computer may come in, written byte by byte (Qt's own writer cannot make a
// grey+alpha or a 1-bit palette file with a one-entry palette, which is what
// common image tools write for a single-colour picture), and QImages of every
// pixel format Qt may hand over after a decode. Pictures made from them must
// come out close to `colour` wherever they are turned into thumbnails.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QString>
#include <QtEndian>

#include <array>

namespace PngKinds {

struct Kind {
    const char *name;
    int colourType; // 0 grey, 2 RGB, 3 palette, 4 grey+alpha, 6 RGBA
    int bitDepth;
    QColor colour; // what every pixel shows
};

// The kinds worth telling apart: each takes a different path through the
// decoder (1-bit palette and 8-bit palette become indexed images, grey ones
// grey images, 16-bit ones 64-bit images).
inline QList<Kind> kinds()
{
    return {
        {"1-bit palette", 3, 1, QColor(128, 0, 128)},
        {"8-bit palette", 3, 8, QColor(30, 160, 90)},
        {"8-bit grey", 0, 8, QColor(140, 140, 140)},
        {"16-bit grey", 0, 16, QColor(60, 60, 60)},
        {"grey+alpha", 4, 8, QColor(200, 200, 200)},
        {"16-bit RGB", 2, 16, QColor(128, 32, 192)},
        {"RGBA", 6, 8, QColor(200, 100, 50)},
    };
}

inline quint32 crc32(const QByteArray &bytes)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 c = 0xFFFFFFFFu;
    for (const char b : bytes)
        c = table[(c ^ quint8(b)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

inline void appendBig32(QByteArray &out, quint32 v)
{
    char b[4];
    qToBigEndian(v, b);
    out.append(b, 4);
}

inline void appendChunk(QByteArray &out, const char *type, const QByteArray &data)
{
    appendBig32(out, quint32(data.size()));
    const QByteArray body = QByteArray(type, 4) + data;
    out.append(body);
    appendBig32(out, crc32(body));
}

// A `width` x `height` PNG of `kind`, every pixel its colour. Palette kinds
// put the colour at the last index and other colours everywhere else in the
// palette, so a reader that takes an index for a colour shows it.
inline QByteArray png(const Kind &kind, int width, int height)
{
    const int channels = kind.colourType == 2 ? 3 : kind.colourType == 4 ? 2 : kind.colourType == 6 ? 4 : 1;
    const int bitsPerPixel = channels * kind.bitDepth;
    const int rowBytes = (width * bitsPerPixel + 7) / 8;
    const int grey = kind.colour.red();

    QByteArray row(rowBytes, '\0');
    QByteArray palette;
    switch (kind.colourType) {
    case 3: {
        const int entries = 1 << kind.bitDepth;
        for (int i = 0; i < entries - 1; ++i)
            palette.append(char(255 - i)).append(char(i * 7)).append(char(255));
        palette.append(char(kind.colour.red())).append(char(kind.colour.green())).append(char(kind.colour.blue()));
        // Every pixel takes the last index: all bits set.
        for (int x = 0; x < width * kind.bitDepth; x += 8)
            row[x / 8] = char(0xFF);
        if (const int spare = (width * kind.bitDepth) % 8)
            row[rowBytes - 1] = char(0xFF << (8 - spare));
        break;
    }
    case 0:
        for (int x = 0; x < width; ++x) {
            if (kind.bitDepth == 16) {
                row[2 * x] = char(grey);
                row[2 * x + 1] = char(grey);
            } else {
                row[x] = char(grey);
            }
        }
        break;
    case 4:
        for (int x = 0; x < width; ++x) {
            row[2 * x] = char(grey);
            row[2 * x + 1] = char(255);
        }
        break;
    case 2:
        for (int x = 0; x < width; ++x) {
            const int c[3] = {kind.colour.red(), kind.colour.green(), kind.colour.blue()};
            for (int i = 0; i < 3; ++i) {
                row[6 * x + 2 * i] = char(c[i]);
                row[6 * x + 2 * i + 1] = char(c[i]);
            }
        }
        break;
    case 6:
        for (int x = 0; x < width; ++x) {
            row[4 * x] = char(kind.colour.red());
            row[4 * x + 1] = char(kind.colour.green());
            row[4 * x + 2] = char(kind.colour.blue());
            row[4 * x + 3] = char(255);
        }
        break;
    default: break;
    }
    QByteArray raw;
    raw.reserve(qsizetype(height) * (rowBytes + 1));
    for (int y = 0; y < height; ++y) {
        raw.append('\0'); // filter: none
        raw.append(row);
    }

    QByteArray out("\x89PNG\r\n\x1A\n", 8);
    QByteArray header;
    appendBig32(header, quint32(width));
    appendBig32(header, quint32(height));
    header.append(char(kind.bitDepth)).append(char(kind.colourType)).append(QByteArray(3, '\0'));
    appendChunk(out, "IHDR", header);
    if (!palette.isEmpty())
        appendChunk(out, "PLTE", palette);
    appendChunk(out, "IDAT", qCompress(raw, 9).mid(4)); // qCompress puts a 4-byte length before the zlib stream
    appendChunk(out, "IEND", QByteArray());
    return out;
}

struct ImageKind {
    const char *name;
    QImage::Format format;
};

// Pixel formats a decode may answer (palette, grey, 16-bit, 64-bit, with and
// without alpha).
inline QList<ImageKind> imageFormats()
{
    return {
        {"Mono", QImage::Format_Mono},
        {"MonoLSB", QImage::Format_MonoLSB},
        {"Indexed8", QImage::Format_Indexed8},
        {"Grayscale8", QImage::Format_Grayscale8},
        {"Grayscale16", QImage::Format_Grayscale16},
        {"RGB16", QImage::Format_RGB16},
        {"RGB555", QImage::Format_RGB555},
        {"RGB888", QImage::Format_RGB888},
        {"ARGB32", QImage::Format_ARGB32},
        {"RGBA8888", QImage::Format_RGBA8888},
        {"RGBA64", QImage::Format_RGBA64},
        {"RGBX64", QImage::Format_RGBX64},
    };
}

// A solid image of `colour` in `format` (grey formats get the colour's grey,
// indexed formats a colour table with the colour at one index).
inline QImage solidImage(QImage::Format format, const QColor &colour, int width, int height)
{
    if (format == QImage::Format_Mono || format == QImage::Format_MonoLSB) {
        QImage image(width, height, format);
        image.setColorTable({colour.rgb(), qRgb(0, 255, 0)});
        image.fill(0);
        return image;
    }
    if (format == QImage::Format_Indexed8) {
        // The colour at the last index, other colours at the others.
        QList<QRgb> table;
        for (int i = 0; i < 255; ++i)
            table.append(qRgb(255 - i, i, 255));
        table.append(colour.rgb());
        QImage image(width, height, format);
        image.setColorTable(table);
        image.fill(255);
        return image;
    }
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    return image.convertToFormat(format);
}

// The colour `solidImage` really holds (a grey format keeps only the grey).
inline QColor expectedColour(QImage::Format format, const QColor &colour)
{
    if (format == QImage::Format_Grayscale8 || format == QImage::Format_Grayscale16) {
        const int g = qGray(colour.rgb());
        return QColor(g, g, g);
    }
    return colour;
}

} // namespace PngKinds
