#pragma once

// Picture files crafted to cost a reader more than a picture of their size should,
// and valid pictures of unusual build, for the tests, the benchmark and the fuzzer's
// seeds. Each takes the size it should reach in bytes, where it has one.

#include "PngChunk.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <functional>

namespace crafted {

// A 200 x 200 picture of noise, which no encoder can make much smaller than its pixels.
inline QImage noise()
{
    QImage image(200, 200, QImage::Format_RGB32);
    quint32 state = 1;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            state = state * 1664525u + 1013904223u;
            image.setPixel(x, y, state >> 8);
        }
    return image;
}

// GIF sub-blocks of at most 255 bytes holding `data`, and the terminator.
inline QByteArray gifSubBlocks(const QByteArray &data)
{
    QByteArray blocks;
    for (qsizetype at = 0; at < data.size(); at += 255) {
        const QByteArray block = data.mid(at, 255);
        blocks += char(block.size()) + block;
    }
    return blocks + '\0';
}

// A GIF of a 200 x 200 screen with a global table of 256 grey colours, and the start
// of an image descriptor for a frame of `width` x `height` at its corner.
inline QByteArray gifHead(quint16 width, quint16 height)
{
    QByteArray gif("GIF89a\xc8\x00\xc8\x00\xf7\x00\x00", 13);
    for (int i = 0; i < 256; ++i)
        gif += QByteArray(3, char(i));
    QByteArray descriptor("\x2c\0\0\0\0\0\0\0\0\0", 10);
    qToLittleEndian(width, descriptor.data() + 5);
    qToLittleEndian(height, descriptor.data() + 7);
    return gif + descriptor + '\x08'; // code size 8
}

// LZW codes of an image of `codeSize` bits a pixel, written at the width the decoder
// reads them with.
class LzwWriter
{
public:
    explicit LzwWriter(int codeSize = 8) : codeSize_(codeSize) { reset(); }

    int clear() const { return 1 << codeSize_; }
    int end() const { return clear() + 1; }

    void put(int code)
    {
        bits_ |= quint64(code) << held_;
        held_ += width_;
        while (held_ >= 8) {
            out_ += char(bits_ & 0xff);
            bits_ >>= 8;
            held_ -= 8;
        }
        if (code == clear()) {
            reset();
            return;
        }
        if (!first_ && next_ < 4096 && ++next_ == 1 << width_ && width_ < 12)
            ++width_;
        first_ = false;
    }
    int next() const { return next_; }
    qsizetype size() const { return out_.size(); }
    QByteArray finish()
    {
        if (held_ > 0)
            out_ += char(bits_ & 0xff);
        return out_;
    }

private:
    void reset()
    {
        width_ = codeSize_ + 1;
        next_ = clear() + 2;
        first_ = true;
    }

    int codeSize_;
    QByteArray out_;
    quint64 bits_ = 0;
    int held_ = 0;
    int width_ = 0;
    int next_ = 0;
    bool first_ = true;
};

// A 200 x 200 GIF whose LZW data ends, with its end code, after `pixels` pixels of
// the frame of `width` x `height`.
inline QByteArray gifEndingEarly(quint16 width, quint16 height, int pixels)
{
    LzwWriter lzw;
    lzw.put(lzw.clear());
    for (int i = 0; i < pixels; ++i) {
        if (lzw.next() >= 4000) // before the dictionary is full: start again
            lzw.put(lzw.clear());
        lzw.put(i % 256);
    }
    lzw.put(lzw.end());
    return gifHead(width, height) + gifSubBlocks(lzw.finish()) + ';';
}

// A 200 x 200 GIF whose LZW data fills the dictionary with ever longer runs of one
// colour and then repeats the longest, 3,838 pixels a code, far past the frame's end.
inline QByteArray gifLzwBomb(qsizetype bytes)
{
    LzwWriter lzw;
    lzw.put(256);
    lzw.put(0);
    while (lzw.next() < 4096)
        lzw.put(lzw.next()); // the entry being made: the last run and one more pixel
    while (lzw.size() < bytes)
        lzw.put(4095);
    lzw.put(257);
    return gifHead(200, 200) + gifSubBlocks(lzw.finish()) + ';';
}

// A 200 x 200 screen holding an 8192 x 8192 frame of one colour, in runs that grow
// a pixel a code until the dictionary is full, then start again.
inline QByteArray gifWithGiantFrame()
{
    constexpr qint64 Area = 8192LL * 8192;
    LzwWriter lzw;
    for (qint64 pixels = 0; pixels < Area;) {
        lzw.put(256);
        lzw.put(0);
        ++pixels;
        for (int run = 2; lzw.next() < 4096 && pixels < Area; ++run, pixels += run - 1)
            lzw.put(lzw.next());
    }
    lzw.put(257);
    return gifHead(8192, 8192) + gifSubBlocks(lzw.finish()) + ';';
}

// A zlib stream of about `bytes` that inflates to zero bytes, about a thousand times
// as many: deflate's output for one more megabyte of zeros, flushed to a byte's end,
// is the same every time, so it is made once and repeated.
inline QByteArray zerosStream(qsizetype bytes, qint64 *inflated = nullptr)
{
    constexpr int Megabyte = 1024 * 1024;
    const QByteArray zeros(Megabyte, '\0');
    z_stream z{};
    deflateInit(&z, 9);
    QByteArray out[2];
    for (QByteArray &part : out) {
        part.resize(Megabyte);
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.constData()));
        z.avail_in = uInt(zeros.size());
        z.next_out = reinterpret_cast<Bytef *>(part.data());
        z.avail_out = uInt(part.size());
        deflate(&z, Z_SYNC_FLUSH);
        part.resize(part.size() - qsizetype(z.avail_out));
    }
    deflateEnd(&z);
    QByteArray stream = out[0];
    qint64 count = Megabyte;
    while (stream.size() + out[1].size() <= bytes) {
        stream += out[1];
        count += Megabyte;
    }
    stream += QByteArray("\x03\x00", 2); // an empty final block
    QByteArray adler(4, '\0');
    qToBigEndian(quint32(count % 65521) << 16 | 1u, adler.data()); // the checksum of `count` zeros
    if (inflated)
        *inflated = count;
    return stream + adler;
}

inline QByteArray pngSignature() { return QByteArray("\x89PNG\r\n\x1a\n", 8); }

inline QByteArray pngIhdr(quint32 width, quint32 height, char colourType = 2)
{
    QByteArray ihdr(13, '\0');
    qToBigEndian(width, ihdr.data());
    qToBigEndian(height, ihdr.data() + 4);
    ihdr[8] = 8; // bit depth
    ihdr[9] = colourType;
    return pngChunk("IHDR", ihdr);
}

// A 200 x 200 PNG whose image data inflates to some thousand times its 120,200 bytes.
inline QByteArray pngIdatBomb(qsizetype bytes)
{
    return pngSignature() + pngIhdr(200, 200) + pngChunk("IDAT", zerosStream(bytes)) + pngChunk("IEND", {});
}

// The chunks of a PNG, each as it stands in the file.
inline QList<QByteArray> pngChunks(const QByteArray &png)
{
    QList<QByteArray> chunks;
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const qsizetype length = qFromBigEndian<quint32>(png.constData() + at);
        chunks << png.mid(at, 12 + length);
        at += 12 + length;
    }
    return chunks;
}

inline QByteArray chunkType(const QByteArray &chunk) { return chunk.mid(4, 4); }

// `png` with its image data split into chunks of `size` bytes.
inline QByteArray pngWithSmallIdat(const QByteArray &png, qsizetype size)
{
    QByteArray before, pixels, after;
    for (const QByteArray &chunk : pngChunks(png)) {
        if (chunkType(chunk) == "IDAT")
            pixels += chunk.mid(8, chunk.size() - 12);
        else
            (pixels.isEmpty() ? before : after) += chunk;
    }
    QByteArray out = pngSignature() + before;
    for (qsizetype at = 0; at < pixels.size(); at += size)
        out += pngChunk("IDAT", pixels.mid(at, size));
    return out + after;
}

// `png` with `chunks` inserted before its image data.
inline QByteArray pngBeforeIdat(const QByteArray &png, const QByteArray &chunks)
{
    QByteArray out = png;
    return out.insert(png.indexOf("IDAT") - 4, chunks);
}

inline QByteArray textChunks(int count)
{
    QByteArray chunks;
    for (int i = 0; i < count; ++i)
        chunks += pngChunk("tEXt", QByteArray("Comment\0", 8) + QByteArray::number(i));
    return chunks;
}

// An animated PNG of `frames` frames whose default image is `png`; the frames after
// it each redraw one pixel.
inline QByteArray animatedPng(const QByteArray &png, int frames)
{
    const auto be32 = [](quint32 v) {
        QByteArray b(4, '\0');
        qToBigEndian(v, b.data());
        return b;
    };
    quint32 sequence = 0;
    const auto frameControl = [&](quint32 width, quint32 height) {
        return pngChunk("fcTL", be32(sequence++) + be32(width) + be32(height) + be32(0) + be32(0) +
                                    QByteArray("\x00\x01\x00\x0a\x00\x00", 6));
    };
    QByteArray out = pngBeforeIdat(png, pngChunk("acTL", be32(quint32(frames)) + be32(0)) + frameControl(200, 200));
    const QByteArray pixel = qCompress(QByteArray(4, '\0')).mid(4); // a filter byte and one RGB pixel
    QByteArray rest;
    for (int i = 1; i < frames; ++i) {
        rest += frameControl(1, 1);
        rest += pngChunk("fdAT", be32(sequence++) + pixel);
    }
    return out.insert(out.indexOf("IEND") - 4, rest);
}

// A TIFF structure of one directory holding only an orientation, as EXIF stores it.
inline QByteArray exifOrientationTiff(int orientation)
{
    QByteArray tiff("MM\0*\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\0\0\0\0\0\0\0", 26);
    tiff[19] = char(orientation);
    return tiff;
}

inline QByteArray pngWithOrientation(const QByteArray &png, int orientation)
{
    return pngBeforeIdat(png, pngChunk("eXIf", exifOrientationTiff(orientation)));
}

// `jpeg` with an application or comment segment of `marker` inserted after its start.
inline QByteArray jpegWithSegment(const QByteArray &jpeg, quint8 marker, const QByteArray &body)
{
    QByteArray segment("\xff", 1);
    segment += char(marker);
    QByteArray length(2, '\0');
    qToBigEndian(quint16(body.size() + 2), length.data());
    QByteArray out = jpeg;
    return out.insert(2, segment + length + body);
}

inline QByteArray jpegWithOrientation(const QByteArray &jpeg, int orientation)
{
    return jpegWithSegment(jpeg, 0xe1, QByteArray("Exif\0\0", 6) + exifOrientationTiff(orientation));
}

// `jpeg` with comment segments of 64 KB before its frame, about `bytes` of them.
inline QByteArray jpegWithComments(const QByteArray &jpeg, qsizetype bytes)
{
    QByteArray out = jpeg;
    const QByteArray comment = jpegWithSegment(QByteArray("\xff\xd8", 2), 0xfe, QByteArray(65533, 'c')).mid(2);
    QByteArray comments;
    while (comments.size() < bytes)
        comments += comment;
    return out.insert(2, comments);
}

// `jpeg`'s segment of `marker` (its first), as it stands in the file.
inline QByteArray jpegSegment(const QByteArray &jpeg, quint8 marker)
{
    for (qsizetype at = 2; at + 4 <= jpeg.size() && quint8(jpeg[at]) == 0xff;) {
        const qsizetype length = qFromBigEndian<quint16>(jpeg.constData() + at + 2);
        if (quint8(jpeg[at + 1]) == marker)
            return jpeg.mid(at, 2 + length);
        at += 2 + length;
    }
    return {};
}

// `jpeg` with its first scan header repeated `extra` times before its end, each with a
// byte of entropy-coded data.
inline QByteArray jpegWithScans(const QByteArray &jpeg, int extra)
{
    QByteArray out = jpeg;
    return out.insert(out.size() - 2, (jpegSegment(jpeg, 0xda) + '\0').repeated(extra));
}

// `jpeg` with a copy of its frame header, of another size, after the first.
inline QByteArray jpegWithSecondFrame(const QByteArray &jpeg, quint16 width, quint16 height)
{
    const QByteArray frame = jpegSegment(jpeg, 0xc0);
    QByteArray second = frame;
    qToBigEndian(height, second.data() + 5);
    qToBigEndian(width, second.data() + 7);
    QByteArray out = jpeg;
    return out.insert(out.indexOf(frame) + frame.size(), second);
}

// `jpeg` with `hidden` before its end, behind a marker that stands alone (a restart
// marker or TEM) followed by two fill bytes, FF FF: read as a length, they would
// pass over the 65,533 bytes after them, which hold `hidden` and a comment.
inline QByteArray jpegHiding(const QByteArray &jpeg, quint8 marker, const QByteArray &hidden)
{
    QByteArray hiding("\xff", 1);
    hiding += char(marker);
    hiding += QByteArray("\xff\xff", 2) + hidden;
    const qsizetype padding = 65533 - hidden.size() - 4;
    QByteArray comment("\xff\xfe\0\0", 4);
    qToBigEndian(quint16(padding + 2), comment.data() + 2);
    hiding += comment + QByteArray(padding, 'c');
    QByteArray out = jpeg;
    return out.insert(out.size() - 2, hiding);
}

// `jpeg` with copies of its quantisation tables before its frame, about `bytes` of them.
inline QByteArray jpegWithRepeatedTables(const QByteArray &jpeg, qsizetype bytes)
{
    const QByteArray tables = jpegSegment(jpeg, 0xdb);
    QByteArray copies;
    while (copies.size() < bytes)
        copies += tables;
    QByteArray out = jpeg;
    return out.insert(out.indexOf(tables), copies);
}

// A 200 x 200 BMP of 4 or 8 bits a pixel with a palette of `colours` greys, its
// pixels the run-length data `runs` (bottom row first).
inline QByteArray rleBmp(int bits, int colours, const QByteArray &runs)
{
    QByteArray bmp(54, '\0');
    bmp[0] = 'B';
    bmp[1] = 'M';
    qToLittleEndian(quint32(54 + 4 * colours), bmp.data() + 10);
    qToLittleEndian(quint32(40), bmp.data() + 14);
    qToLittleEndian(qint32(200), bmp.data() + 18);
    qToLittleEndian(qint32(200), bmp.data() + 22);
    qToLittleEndian(quint16(1), bmp.data() + 26);
    qToLittleEndian(quint16(bits), bmp.data() + 28);
    qToLittleEndian(quint32(bits == 8 ? 1 : 2), bmp.data() + 30);
    qToLittleEndian(quint32(colours), bmp.data() + 46);
    for (int i = 0; i < colours; ++i)
        bmp += QByteArray(3, char(i * 255 / std::max(colours - 1, 1))) + '\0';
    bmp += runs;
    qToLittleEndian(quint32(bmp.size()), bmp.data() + 2);
    return bmp;
}

// Run-length rows of 200 pixels, each row `row` as runs and its end mark, the last
// row's end mark the end of the bitmap.
inline QByteArray rleRows(const QByteArray &row)
{
    QByteArray runs;
    for (int y = 0; y < 200; ++y)
        runs += row + QByteArray(y == 199 ? "\0\x01" : "\0\0", 2);
    return runs;
}

// A 200 x 200 BMP of `bits` a pixel as Qt writes it, its header size and pixel offset
// set to `headerSize` and `pixelsAt`.
inline QByteArray bmpWithOffsets(const QByteArray &bmp, quint32 headerSize, quint32 pixelsAt)
{
    QByteArray out = bmp;
    qToLittleEndian(pixelsAt, out.data() + 10);
    qToLittleEndian(headerSize, out.data() + 14);
    return out;
}

// `bmp`, of 8 bits a pixel, with its palette taken out.
inline QByteArray bmpWithoutPalette(const QByteArray &bmp)
{
    const quint32 pixelsAt = qFromLittleEndian<quint32>(bmp.constData() + 10);
    QByteArray out = bmp.left(54) + bmp.mid(pixelsAt);
    qToLittleEndian(quint32(54), out.data() + 10);
    qToLittleEndian(quint32(0), out.data() + 46);
    qToLittleEndian(quint32(out.size()), out.data() + 2);
    return out;
}

// `png`, 16 bits a sample, with a tRNS chunk making the samples `key` transparent:
// one value for a grey picture, three for a true-colour one.
inline QByteArray pngWithKey(const QByteArray &png, QList<quint16> key)
{
    QByteArray body;
    for (const quint16 sample : key) {
        QByteArray be(2, '\0');
        qToBigEndian(sample, be.data());
        body += be;
    }
    return pngBeforeIdat(png, pngChunk("tRNS", body));
}

// The markers of a JPEG's segments in order, up to its first scan.
inline QByteArray jpegMarkers(const QByteArray &jpeg)
{
    QByteArray markers;
    for (qsizetype at = 2; at + 4 <= jpeg.size() && quint8(jpeg[at]) == 0xff;) {
        markers += jpeg[at + 1];
        if (quint8(jpeg[at + 1]) == 0xda)
            break;
        at += 2 + qFromBigEndian<quint16>(jpeg.constData() + at + 2);
    }
    return markers;
}

} // namespace crafted
