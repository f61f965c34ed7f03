#include "pictures/FormatChecks.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <vector>

namespace {

// Progressive JPEG files use about ten scans; thousands only slow the decoder down.
constexpr int MaxJpegScans = 256;
// A colour profile is a few kilobytes; a larger one is dropped whole.
constexpr qsizetype MaxIccBytes = 1024 * 1024;

// Huffman codes of at most 16 bits and 11 more for each of a block's 64 coefficients
// take 216 bytes for 64 pixels of a component, some 10 bytes a pixel for three; the
// refining scans of a progressive picture add as much again. Tables for any number of
// scans take some kilobytes.
qint64 jpegKeptBound(QSize wanted) { return 32 * qint64(wanted.width()) * wanted.height() + 256 * 1024; }

// Multi-byte fields; callers have checked that the bytes are there.
quint32 byteAt(QByteArrayView d, qsizetype at) { return quint8(d[at]); }
quint16 be16(QByteArrayView d, qsizetype at) { return quint16(byteAt(d, at) << 8 | byteAt(d, at + 1)); }
quint32 be32(QByteArrayView d, qsizetype at) { return quint32(be16(d, at)) << 16 | be16(d, at + 2); }
quint16 le16(QByteArrayView d, qsizetype at) { return quint16(byteAt(d, at) | byteAt(d, at + 1) << 8); }
quint32 le32(QByteArrayView d, qsizetype at) { return le16(d, at) | quint32(le16(d, at + 2)) << 16; }

QSize clampedSize(qint64 width, qint64 height)
{
    return QSize(int(std::min<qint64>(width, 1 << 30)), int(std::min<qint64>(height, 1 << 30)));
}

// Orientations 5 to 8 turn the picture a quarter, so its width is the stored height.
QSize shownSize(QSize stored, int orientation) { return orientation >= 5 ? stored.transposed() : stored; }

// --- PNG ---------------------------------------------------------------------------

QByteArray pngChunk(QByteArrayView type, QByteArrayView body)
{
    QByteArray chunk(4, '\0');
    const auto length = quint32(body.size());
    for (int i = 0; i < 4; ++i)
        chunk[i] = char(length >> (24 - 8 * i));
    chunk += type;
    chunk += body;
    uLong crc = crc32(0, reinterpret_cast<const Bytef *>(chunk.constData() + 4), uInt(4 + body.size()));
    for (int i = 0; i < 4; ++i)
        chunk += char(crc >> (24 - 8 * i));
    return chunk;
}

// How many bytes the filtered scanlines of a picture take once inflated: a filter byte
// and the packed pixels for every row, of each of the seven passes when interlaced.
// Zero for a colour type or depth that PNG does not have.
qint64 pngRawBytes(QSize size, int depth, int colourType, bool interlaced)
{
    static constexpr int Channels[] = {1, 0, 3, 1, 2, 0, 4}; // by colour type
    if (colourType < 0 || colourType > 6 || Channels[colourType] == 0 || depth < 1 || depth > 16)
        return 0;
    const qint64 bits = qint64(depth) * Channels[colourType];
    const auto rows = [bits](qint64 width, qint64 height) {
        return width > 0 && height > 0 ? height * (1 + (width * bits + 7) / 8) : 0;
    };
    if (!interlaced)
        return rows(size.width(), size.height());
    // Adam7: each pass's first column and row, and its steps.
    static constexpr std::array<std::array<int, 4>, 7> Passes = {
        {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}};
    qint64 total = 0;
    for (const auto &[x, y, dx, dy] : Passes)
        total += rows((size.width() - x + dx - 1) / dx, (size.height() - y + dy - 1) / dy);
    return total;
}

// Deflate stores incompressible data with 5 bytes a 64 KiB block, and fixed-code
// literals take at most 9 bits a byte: no encoder needs more than this for `raw` bytes.
qint64 deflateBound(qint64 raw) { return raw + raw / 8 + 1024; }

// True when the zlib stream inflates to no more than `raw` bytes. Inflating stops
// there, so a stream that would go on far past the picture's rows costs no more than
// the picture itself.
bool inflatesWithin(QByteArrayView stream, qint64 raw)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return false;
    std::array<Bytef, 64 * 1024> scratch;
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(stream.data()));
    z.avail_in = uInt(stream.size());
    qint64 produced = 0;
    int status = Z_OK;
    while (status == Z_OK && produced <= raw) {
        z.next_out = scratch.data();
        z.avail_out = uInt(scratch.size());
        status = inflate(&z, Z_NO_FLUSH);
        produced += qint64(scratch.size() - z.avail_out);
        if (status == Z_BUF_ERROR && z.avail_in == 0)
            break; // cut short: the decoder finds that out itself
    }
    inflateEnd(&z);
    return produced <= raw && (status == Z_STREAM_END || status == Z_BUF_ERROR || status == Z_OK);
}

// The colour key of a 16-bit grey or true-colour picture's tRNS chunk.
std::optional<QRgba64> pngColourKey(QByteArrayView body, int colourType)
{
    if (colourType == 0 && body.size() == 2)
        return QRgba64::fromRgba64(be16(body, 0), be16(body, 0), be16(body, 0), 0xffff);
    if (colourType == 2 && body.size() == 6)
        return QRgba64::fromRgba64(be16(body, 0), be16(body, 2), be16(body, 4), 0xffff);
    return std::nullopt;
}

// Every chunk lies within the file up to IEND. The decoder sees only the chunks its
// pixels need, each the first of its type, and the image data gathered into one
// chunk; text, profiles, animation frames, private chunks and repeated chunks never
// reach it. The image data must fit what the header's size needs, compressed and
// inflated, so what is kept of any file is bounded by its size, whatever the count of
// its chunks.
std::optional<CheckedPicture> checkPng(const QByteArray &data, QSize wanted)
{
    static constexpr QByteArrayView Kept[] = {"IHDR", "PLTE", "tRNS"};
    CheckedPicture checked{"png", {}, 1, {}, {}};
    QByteArray kept;   // the kept chunks before the image data
    QByteArray pixels; // the image data, when the picture may be of the wanted size
    std::array<bool, std::size(Kept)> seen{}; // by the kept types
    qint64 idatBytes = 0, idatBound = 0, raw = 0;
    int depth = 0, colourType = 0;
    bool wantedSize = false;
    qsizetype at = 8;
    for (bool first = true; at + 12 <= data.size(); first = false) {
        const quint32 length = be32(data, at);
        if (length > quint64(data.size() - at - 12))
            return std::nullopt;
        const QByteArrayView type(data.constData() + at + 4, 4);
        const QByteArrayView body(data.constData() + at + 8, length);
        if (first) {
            if (type != "IHDR" || length != 13)
                return std::nullopt;
            checked.size = clampedSize(be32(body, 0), be32(body, 4));
            depth = quint8(body[8]);
            colourType = quint8(body[9]);
            // A picture that cannot be of the wanted size is bounded by the file alone.
            wantedSize = checked.size == wanted || checked.size.transposed() == wanted;
            raw = wantedSize ? pngRawBytes(checked.size, depth, colourType, body[12] != 0) : 0;
            idatBound = wantedSize ? deflateBound(raw) : data.size();
        }
        if (type == "IEND")
            break;
        const auto once = std::size_t(std::find(std::begin(Kept), std::end(Kept), type) - std::begin(Kept));
        if (type == "IDAT") {
            if ((idatBytes += body.size()) > idatBound)
                return std::nullopt;
            if (wantedSize)
                pixels += body;
        } else if (type == "eXIf") {
            checked.orientation = exifOrientation(body);
        } else if (once < seen.size() && idatBytes == 0 && !seen[once]) {
            seen[once] = true;
            if (type == "tRNS" && depth == 16)
                checked.colourKey = pngColourKey(body, colourType); // never shown to the decoder
            else
                kept += data.mid(at, 12 + qsizetype(length));
        }
        at += 12 + qsizetype(length);
    }
    if (at + 12 > data.size() || QByteArrayView(data.constData() + at + 4, 4) != "IEND")
        return std::nullopt;
    checked.size = shownSize(checked.size, checked.orientation);
    if (checked.size != wanted)
        return checked;
    if (raw == 0 || !inflatesWithin(pixels, raw))
        return std::nullopt;
    checked.forDecoder = data.left(8) + kept + pngChunk("IDAT", pixels) + pngChunk("IEND", {});
    return checked;
}

// --- JPEG --------------------------------------------------------------------------

// The application segments the decoder needs for colour: JFIF, an ICC profile and
// Adobe's colour transform. Comments and the rest (EXIF, XMP, thumbnails) stay out.
bool colourSegment(quint8 marker, QByteArrayView body)
{
    return marker == 0xe0 || marker == 0xee || (marker == 0xe2 && body.startsWith("ICC_PROFILE"));
}

// What a marker is to the decoder: one that stands alone (restart and TEM markers
// outside a scan are passed over), one followed by a segment of its own length, the
// frame header of a kind it decodes, or one that ends the picture as damaged.
enum class JpegMarker { Alone, Segment, Frame, Scan, End, Damaged };

JpegMarker jpegMarker(quint8 marker)
{
    if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7))
        return JpegMarker::Alone;
    if (marker == 0xc0 || marker == 0xc1 || marker == 0xc2 || marker == 0xc9 || marker == 0xca)
        return JpegMarker::Frame;
    if (marker == 0xda)
        return JpegMarker::Scan;
    if (marker == 0xd9)
        return JpegMarker::End;
    // Tables, restart interval, line count, application segments and comments.
    const bool segment = marker == 0xc4 || marker == 0xcc || (marker >= 0xdb && marker <= 0xdd) ||
                         (marker >= 0xe0 && marker <= 0xef) || marker == 0xfe;
    return segment ? JpegMarker::Segment : JpegMarker::Damaged;
}

// A frame header: precision, height, width and 1 to 4 components of 3 bytes each.
bool jpegFrameIsWhole(QByteArrayView body)
{
    return body.size() >= 6 && quint8(body[5]) >= 1 && quint8(body[5]) <= 4 && body.size() == 6 + 3 * quint8(body[5]);
}

// A scan header: 1 to 4 components of 2 bytes each, and 3 bytes of progression.
bool jpegScanIsWhole(QByteArrayView body)
{
    return body.size() >= 1 && quint8(body[0]) >= 1 && quint8(body[0]) <= 4 && body.size() == 4 + 2 * quint8(body[0]);
}

// Where a scan's entropy-coded data ends: at the first marker that is neither a
// stuffed FF 00 nor a restart marker, which the data holds; -1 when the file ends first.
qsizetype jpegEntropyEnd(QByteArrayView data, qsizetype at)
{
    for (; at + 1 < data.size(); ++at) {
        if (quint8(data[at]) != 0xff)
            continue;
        const quint8 next = quint8(data[at + 1]);
        if (next != 0 && next != 0xff && (next < 0xd0 || next > 0xd7))
            return at;
        if (next == 0xff) // fill bytes before a marker
            continue;
        ++at;
    }
    return -1;
}

// The file read marker by marker as the decoder reads it: any number of fill bytes
// before a marker, markers that stand alone, segments that fit in the file, exactly
// one frame header before the first scan, few scans, every header whole, and the
// end-of-image marker after the last scan's data. What is kept for the decoder, the
// tables and the scans, is bounded by the picture's size.
std::optional<CheckedPicture> checkJpeg(const QByteArray &data, QSize wanted)
{
    CheckedPicture checked{"jpeg", {}, 1, {}, {}};
    QByteArray kept = data.left(2);
    QByteArray profile;
    qsizetype profileAt = -1; // where the profile stood among the kept segments
    bool exifRead = false;
    int frames = 0, scans = 0;
    qsizetype at = 2;
    const auto keeping = [&] { return frames == 1 && shownSize(checked.size, checked.orientation) == wanted; };
    while (at + 2 <= data.size()) {
        if (quint8(data[at]) != 0xff)
            return std::nullopt;
        const quint8 marker = quint8(data[at + 1]);
        if (marker == 0xff) { // a fill byte
            ++at;
            continue;
        }
        const JpegMarker kind = jpegMarker(marker);
        if (kind == JpegMarker::Damaged)
            return std::nullopt;
        if (kind == JpegMarker::Alone) {
            at += 2;
            continue;
        }
        if (kind == JpegMarker::End) {
            if (frames != 1 || scans == 0 || checked.size.isEmpty())
                return std::nullopt;
            checked.size = shownSize(checked.size, checked.orientation);
            if (checked.size == wanted) {
                // A colour profile is handed on whole or not at all.
                if (profileAt >= 0 && profile.size() <= MaxIccBytes)
                    kept.insert(profileAt, profile);
                checked.forDecoder = kept + "\xff\xd9";
            }
            return checked;
        }
        if (at + 4 > data.size())
            return std::nullopt;
        const qsizetype length = be16(data, at + 2);
        if (length < 2 || at + 2 + length > data.size())
            return std::nullopt;
        const QByteArrayView segment(data.constData() + at, 2 + length);
        const QByteArrayView body = segment.sliced(4);
        at += 2 + length;
        if (kind == JpegMarker::Frame) {
            if (++frames > 1 || scans > 0 || !jpegFrameIsWhole(body))
                return std::nullopt;
            checked.size = QSize(be16(body, 3), be16(body, 1));
        }
        if (marker == 0xe1 && !exifRead && body.startsWith(QByteArrayView("Exif\0\0", 6))) {
            checked.orientation = exifOrientation(body.sliced(6));
            exifRead = true;
        }
        const bool application = (marker >= 0xe0 && marker <= 0xef) || marker == 0xfe;
        if (marker == 0xe2 && colourSegment(marker, body)) {
            if (profileAt < 0)
                profileAt = kept.size();
            if (profile.size() <= MaxIccBytes)
                profile += segment;
        } else if (!application || colourSegment(marker, body)) {
            kept += segment;
        }
        if (kind == JpegMarker::Scan) {
            if (++scans > MaxJpegScans || frames != 1 || !jpegScanIsWhole(body))
                return std::nullopt;
            const qsizetype end = jpegEntropyEnd(data, at);
            if (end < 0)
                return std::nullopt;
            if (keeping())
                kept += QByteArrayView(data.constData() + at, end - at);
            at = end;
        }
        // Tables may be repeated without end; no picture needs more of them, nor of
        // its scans' data, than a bound of a few bytes a pixel.
        if (kept.size() > jpegKeptBound(wanted))
            return std::nullopt;
    }
    return std::nullopt;
}

// --- BMP ---------------------------------------------------------------------------

// Run-length bitmap data, read as the decoder reads it. Every row is written whole,
// from its first pixel to its last, by runs that end at the row's end, and the
// end-of-bitmap mark follows the last row: deltas, early ends of row and runs past
// the row's end would leave pixels that no byte of the file defines. Every index
// names a colour of the palette.
bool bmpRunsAreWhole(QByteArrayView data, qsizetype at, qint64 width, qint64 height, bool fourBit, int colours)
{
    qint64 row = 0, x = 0;
    const auto put = [&](qint64 pixels, auto index) {
        if (row >= height || x + pixels > width)
            return false;
        for (qint64 i = 0; i < pixels; ++i)
            if (index(i) >= colours)
                return false;
        x += pixels;
        return true;
    };
    while (at + 2 <= data.size()) {
        const quint8 count = quint8(data[at]);
        const quint8 code = quint8(data[at + 1]);
        at += 2;
        if (count > 0) { // a run of one index, or of two alternating in a nibble each
            if (!put(count, [&](qint64 i) { return fourBit ? (i % 2 ? code & 15 : code >> 4) : code; }))
                return false;
        } else if (code == 0 || code == 1) { // end of row, end of bitmap
            if (x != width)
                return false;
            x = 0;
            if (++row == height || code == 1)
                return row == height && (code == 1 || (at + 2 <= data.size() && be16(data, at) == 1));
        } else if (code == 2) {
            return false; // a delta skips pixels
        } else { // a literal run of `code` indices
            const qsizetype bytes = fourBit ? (code + 1) / 2 : code;
            if (at + bytes > data.size())
                return false;
            const qsizetype from = at;
            if (!put(code, [&](qint64 i) {
                    const quint8 b = quint8(data[from + (fourBit ? i / 2 : i)]);
                    return fourBit ? (i % 2 ? b & 15 : b >> 4) : b;
                }))
                return false;
            at += (bytes + 1) / 2 * 2;
        }
    }
    return false;
}

// A header of a known kind with sane fields, the palette an indexed picture needs
// between the header and the pixels, and every row it announces.
std::optional<CheckedPicture> checkBmp(const QByteArray &data, QSize wanted)
{
    if (data.size() < 26)
        return std::nullopt;
    const qint64 pixelsAt = le32(data, 10);
    const qint64 headerSize = le32(data, 14);
    qint64 width = 0;
    qint64 height = 0;
    quint16 bits = 0;
    quint32 compression = 0;
    qint64 colours = 0; // in the palette, as the header says
    int colourBytes = 4;
    if (headerSize == 12) { // the old OS/2 header
        width = le16(data, 18);
        height = le16(data, 20);
        bits = le16(data, 24);
        colourBytes = 3;
    } else if (headerSize >= 40 && data.size() >= 54) {
        width = qint32(le32(data, 18));
        height = qAbs(qint64(qint32(le32(data, 22))));
        bits = le16(data, 28);
        compression = le32(data, 30);
        colours = le32(data, 46);
    } else {
        return std::nullopt;
    }
    if (bits <= 8)
        colours = colours == 0 ? qint64(1) << bits : colours;
    else
        colours = 0; // a palette of true-colour pictures is only a hint, never read
    if (width <= 0 || height <= 0 || colours > 256 || pixelsAt > data.size() ||
        pixelsAt < 14 + headerSize + colours * colourBytes)
        return std::nullopt;
    const QSize size = clampedSize(width, height);
    const CheckedPicture checked{"bmp", size, 1, size == wanted ? data : QByteArray(), {}};
    if ((compression == 1 && bits == 8) || (compression == 2 && bits == 4))
        return bmpRunsAreWhole(data, pixelsAt, width, height, bits == 4, int(colours)) ? std::optional(checked)
                                                                                       : std::nullopt;
    const bool knownBits = bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    if (!knownBits || (compression != 0 && !(compression == 3 && (bits == 16 || bits == 32))))
        return std::nullopt;
    const qint64 rowBytes = (width * bits + 31) / 32 * 4;
    // Divided rather than multiplied: the header's numbers may be anything.
    return height <= (data.size() - pixelsAt) / rowBytes ? std::optional(checked) : std::nullopt;
}

// --- GIF ---------------------------------------------------------------------------

// How many pixels the LZW codes of `stream` stand for, counted up to `limit`, without
// expanding a single string: each dictionary entry's length is its prefix's plus one.
qint64 lzwPixels(QByteArrayView stream, int minimumCodeSize, qint64 limit)
{
    const int clear = 1 << minimumCodeSize;
    std::array<quint16, 4096> length{};
    std::fill_n(length.begin(), clear, quint16(1));
    int width = minimumCodeSize + 1;
    int next = clear + 2;
    int previous = -1;
    qint64 pixels = 0;
    quint32 bits = 0;
    int held = 0;
    for (const char byte : stream) {
        bits |= quint32(quint8(byte)) << held;
        held += 8;
        while (held >= width) {
            const int code = int(bits & ((1u << width) - 1));
            bits >>= width;
            held -= width;
            if (code == clear) {
                width = minimumCodeSize + 1;
                next = clear + 2;
                previous = -1;
                continue;
            }
            if (code == clear + 1)
                return pixels;
            int produced = 0;
            if (code < clear)
                produced = 1;
            else if (previous >= 0 && code < next)
                produced = length[std::size_t(code)];
            else if (previous >= 0 && code == next)
                produced = length[std::size_t(previous)] + 1;
            else
                return pixels; // a code the decoder cannot read ends its image
            if (previous >= 0 && next < 4096) {
                length[std::size_t(next)] = quint16(std::min(length[std::size_t(previous)] + 1, 4096));
                if (++next == 1 << width && width < 12)
                    ++width;
            }
            previous = code;
            pixels += produced;
            if (pixels > limit)
                return pixels;
        }
    }
    return pixels;
}

// The blocks up to the end of the first image's data are all in the file; the picture
// has the size of the logical screen and its first frame, not empty, lies within it.
// Its LZW data is no larger than any picture of that size can need and stands for
// every pixel the frame holds and few more; the decoder sees the file up to that frame.
std::optional<CheckedPicture> checkGif(const QByteArray &data, QSize wanted)
{
    if (data.size() < 13)
        return std::nullopt;
    CheckedPicture checked{"gif", QSize(le16(data, 6), le16(data, 8)), 1, {}, {}};
    const auto colourTable = [](quint8 flags) { return (flags & 0x80) ? 3 * (2 << (flags & 7)) : 0; };
    // Where the sub-blocks from `from` on end, or -1 when the file ends first; with
    // `gathered`, their data.
    const auto subBlocks = [&](qsizetype from, QByteArray *gathered = nullptr) -> qsizetype {
        while (from < data.size()) {
            const quint8 n = quint8(data[from]);
            if (n == 0)
                return from + 1;
            if (gathered)
                *gathered += data.mid(from + 1, n);
            from += 1 + n;
        }
        return -1;
    };
    qsizetype at = 13 + colourTable(quint8(data[10]));
    while (at >= 0 && at < data.size()) {
        const quint8 block = quint8(data[at]);
        if (block == 0x21 && at + 2 <= data.size()) {
            at = subBlocks(at + 2);
            continue;
        }
        if (block != 0x2c || at + 10 > data.size())
            return std::nullopt;
        const qint64 left = le16(data, at + 1), top = le16(data, at + 3);
        const qint64 width = le16(data, at + 5), height = le16(data, at + 7);
        if (width == 0 || height == 0 || left + width > checked.size.width() || top + height > checked.size.height())
            return std::nullopt;
        at += 10 + colourTable(quint8(data[at + 9]));
        if (at >= data.size())
            return std::nullopt;
        const int codeSize = quint8(data[at]);
        const qsizetype end = subBlocks(at + 1);
        if (end < 0 || codeSize < 1 || codeSize > 11)
            return std::nullopt;
        if (checked.size != wanted)
            return checked;
        // A pixel needs one code of at most 12 bits, and at worst a clear code before
        // it; a few codes past the frame's end are tolerated, as decoders tolerate them.
        const qint64 area = width * height;
        const qint64 lzwBound = 3 * area + 256;
        if ((end - at) * 255 / 256 > lzwBound) // the data less a byte a block, at most
            return std::nullopt;
        QByteArray lzw;
        subBlocks(at + 1, &lzw);
        // Data that ends before the frame's last pixel leaves the rest to the decoder's
        // guess: a damaged picture.
        const qint64 pixels = lzw.size() > lzwBound ? 0 : lzwPixels(lzw, codeSize, area + 4096);
        if (pixels < area || pixels > area + 4096)
            return std::nullopt;
        checked.forDecoder = data.left(end) + ';';
        return checked;
    }
    return std::nullopt;
}

struct Format
{
    QByteArrayView signature;
    std::optional<CheckedPicture> (*check)(const QByteArray &, QSize);
};

constexpr Format Formats[] = {
    {"\x89PNG\r\n\x1a\n", checkPng}, {"\xff\xd8", checkJpeg}, {"BM", checkBmp},
    {"GIF87a", checkGif},            {"GIF89a", checkGif},
};

} // namespace

std::optional<CheckedPicture> checkPictureData(const QByteArray &data, QSize wanted)
{
    for (const Format &format : Formats)
        if (data.startsWith(format.signature))
            return format.check(data, wanted);
    return std::nullopt;
}

int exifOrientation(QByteArrayView tiff)
{
    if (tiff.size() < 8)
        return 1;
    const bool little = tiff.startsWith(QByteArrayView("II*\0", 4));
    if (!little && !tiff.startsWith(QByteArrayView("MM\0*", 4)))
        return 1;
    const auto u16 = [&](qsizetype at) { return little ? le16(tiff, at) : be16(tiff, at); };
    const auto u32 = [&](qsizetype at) { return little ? le32(tiff, at) : be32(tiff, at); };
    const quint32 directory = u32(4);
    if (directory > quint32(tiff.size()) - 2)
        return 1;
    const int entries = u16(directory);
    for (int i = 0; i < entries; ++i) {
        const qint64 entry = qint64(directory) + 2 + 12 * i;
        if (entry + 12 > tiff.size())
            return 1;
        if (u16(entry) == 0x0112) { // Orientation, one SHORT
            const int value = u16(entry + 2) == 3 ? u16(entry + 8) : 1;
            return value >= 1 && value <= 8 ? value : 1;
        }
    }
    return 1;
}
