/*
 * Packs images into one ICO file: a 6-byte header, a 16-byte directory entry for each image, then
 * the image data in the same order. The images are encoded first, because the directory states the
 * size and offset of each one. Those at least 256 pixels wide are stored as PNG, smaller ones as
 * bitmaps.
 */
#include "tools/artwork/ico.h"

#include <QBuffer>
#include <QtEndian>

namespace zembra::artwork {
namespace {

void put16(QByteArray& out, quint16 value) {
    const quint16 le = qToLittleEndian(value);
    out.append(reinterpret_cast<const char*>(&le), sizeof le);
}

void put32(QByteArray& out, quint32 value) {
    const quint32 le = qToLittleEndian(value);
    out.append(reinterpret_cast<const char*>(&le), sizeof le);
}

QByteArray png_entry(const QImage& image) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

// A bitmap entry stores the colour rows bottom-up, then a one-bit mask (1 = transparent)
// whose rows are padded to four bytes; the header counts both halves in its height.
QByteArray bitmap_entry(const QImage& source) {
    // The fixed format gives four bytes a pixel with unmultiplied alpha, which the QRgb casts
    // below rely on.
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int w = image.width();
    const int h = image.height();
    // Rounds up to whole 32-bit words: a width of 48 needs 6 bytes of bits but takes 8.
    const int mask_stride = ((w + 31) / 32) * 4;
    QByteArray out;
    put32(out, 40);
    put32(out, static_cast<quint32>(w));
    put32(out, static_cast<quint32>(h * 2));
    put16(out, 1);
    put16(out, 32);
    put32(out, 0);
    put32(out, static_cast<quint32>((w * 4 + mask_stride) * h));
    for (int i = 0; i < 4; ++i) put32(out, 0);
    for (int y = h - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        // Written little-endian, a QRgb comes out as blue, green, red, alpha, the order a 32-bit
        // bitmap uses.
        for (int x = 0; x < w; ++x) put32(out, row[x]);
    }
    for (int y = h - 1; y >= 0; --y) {
        QByteArray mask(mask_stride, '\0');
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
        for (int x = 0; x < w; ++x)
            if (qAlpha(row[x]) == 0)
                mask[x / 8] = static_cast<char>(mask[x / 8] | (0x80 >> (x % 8)));
        out.append(mask);
    }
    return out;
}

}  // namespace

QByteArray ico_file(const QList<QImage>& images) {
    QList<QByteArray> entries;
    for (const QImage& image : images)
        entries.append(image.width() >= 256 ? png_entry(image) : bitmap_entry(image));

    QByteArray out;
    put16(out, 0);
    put16(out, 1);
    put16(out, static_cast<quint16>(images.size()));
    // Image data starts after the directory; with three images that is 6 + 48 = 54.
    quint32 offset = 6 + 16 * static_cast<quint32>(images.size());
    for (qsizetype i = 0; i < images.size(); ++i) {
        // A side of 256 is written as 0 in the one-byte fields.
        out.append(static_cast<char>(images[i].width() & 0xff));
        out.append(static_cast<char>(images[i].height() & 0xff));
        out.append('\0');
        out.append('\0');
        put16(out, 1);
        put16(out, 32);
        put32(out, static_cast<quint32>(entries[i].size()));
        put32(out, offset);
        offset += static_cast<quint32>(entries[i].size());
    }
    for (const QByteArray& entry : entries) out.append(entry);
    return out;
}

}  // namespace zembra::artwork
