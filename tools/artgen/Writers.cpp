/*
 * Builds BMP and GIF files byte by byte in memory and writes each to disk in one go. Both writers
 * append little-endian header fields through the same helpers, then a colour table, then the
 * pixels. The BMP path packs two pixels to a byte, while the GIF path sends its codes through a
 * bit packer and cuts the result into blocks. Pixels are read as one byte each, so images must be
 * 8-bit indexed.
 */
#include "Writers.h"

#include <QFile>
#include <QtEndian>

namespace {

void put16(QByteArray &out, quint16 v)
{
    out.append(char(v & 0xff));
    out.append(char(v >> 8));
}

void put32(QByteArray &out, quint32 v)
{
    put16(out, quint16(v & 0xffff));
    put16(out, quint16(v >> 16));
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Packs variable-width codes least significant bit first, as GIF stores them.
class BitPacker
{
public:
    // Fewer than 8 bits are left over between calls. The code must fit in its width, or its extra
    // bits would spill into the next code. After 256 at 9 bits, a 0 byte is out and one set bit
    // waits; a following 5 then gives the byte 0x0b.
    void put(unsigned code, int width)
    {
        bits_ |= static_cast<quint64>(code) << count_;
        count_ += width;
        while (count_ >= 8) {
            bytes_.append(char(bits_ & 0xff));
            bits_ >>= 8;
            count_ -= 8;
        }
    }
    // Call once, after the last code: the leftover bits go out as a byte padded with zeros.
    QByteArray finish()
    {
        if (count_ > 0)
            bytes_.append(char(bits_ & 0xff));
        return bytes_;
    }

private:
    QByteArray bytes_;
    quint64 bits_ = 0;
    int count_ = 0;
};

} // namespace

// The order matters, as pixel values index this list: 4 is navy and 12 bright blue.
const QList<QRgb> &standardPalette()
{
    static const QList<QRgb> palette = {
        qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
        qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
        qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
        qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255),
    };
    return palette;
}

bool write4BitBmp(const QImage &image, const QString &path)
{
    const QList<QRgb> &palette = standardPalette();
    // Two pixels a byte, rounded up to a multiple of 4 bytes: width 178 needs 89 bytes and takes
    // 92.
    const int rowBytes = ((image.width() + 1) / 2 + 3) / 4 * 4;
    const quint32 pixelOffset = 14 + 40 + 16 * 4;
    const quint32 fileSize = pixelOffset + quint32(rowBytes * image.height());
    QByteArray out;
    out.append("BM");
    put32(out, fileSize);
    put32(out, 0);
    put32(out, pixelOffset);
    put32(out, 40);
    put32(out, quint32(image.width()));
    put32(out, quint32(image.height()));
    put16(out, 1);
    put16(out, 4);
    put32(out, 0);
    put32(out, quint32(rowBytes * image.height()));
    put32(out, 3780); // 96 dpi
    put32(out, 3780);
    put32(out, 16);
    put32(out, 0);
    for (QRgb c : palette) {
        out.append(char(qBlue(c)));
        out.append(char(qGreen(c)));
        out.append(char(qRed(c)));
        out.append(char(0));
    }
    // A positive height in the header means the bottom row is stored first.
    for (int y = image.height() - 1; y >= 0; --y) {
        QByteArray row(rowBytes, 0);
        const uchar *line = image.constScanLine(y);
        // The left pixel of a pair takes the high half: 3 then 12 gives 0x3c.
        for (int x = 0; x < image.width(); ++x)
            row[x / 2] = char(row[x / 2] | ((line[x] & 0x0f) << (x % 2 ? 0 : 4)));
        out.append(row);
    }
    return writeFile(path, out);
}

bool writeGif(const QImage &image, const QString &path)
{
    QByteArray out("GIF89a");
    put16(out, quint16(image.width()));
    put16(out, quint16(image.height()));
    out.append(char(0xf7)); // a global table of 256 colours
    out.append(char(0));
    out.append(char(0));
    const QList<QRgb> table = image.colorTable();
    for (int i = 0; i < 256; ++i) {
        const QRgb c = i < table.size() ? table[i] : qRgb(0, 0, 0);
        out.append(char(qRed(c)));
        out.append(char(qGreen(c)));
        out.append(char(qBlue(c)));
    }
    out.append(',');
    put16(out, 0);
    put16(out, 0);
    put16(out, quint16(image.width()));
    put16(out, quint16(image.height()));
    out.append(char(0));
    out.append(char(8)); // minimum code size

    // Every pixel as a literal code, with a clear code often enough that the
    // decoder's table never outgrows nine-bit codes.
    constexpr unsigned Clear = 256, End = 257;
    BitPacker packer;
    int sinceClear = 0;
    packer.put(Clear, 9);
    for (int y = 0; y < image.height(); ++y) {
        const uchar *line = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            // A decoder adds one entry per code after the first, from 258 up, so 250 pixels reach
            // 506, below the 512 that would widen the codes.
            if (sinceClear == 250) {
                packer.put(Clear, 9);
                sinceClear = 0;
            }
            packer.put(line[x], 9);
            ++sinceClear;
        }
    }
    packer.put(End, 9);
    const QByteArray data = packer.finish();
    // Each block starts with its length in one byte, hence at most 255; a zero length ends the
    // data.
    for (qsizetype at = 0; at < data.size(); at += 255) {
        const qsizetype n = std::min<qsizetype>(255, data.size() - at);
        out.append(char(n));
        out.append(data.mid(at, n));
    }
    out.append(char(0));
    out.append(';');
    return writeFile(path, out);
}
