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

// Every chunk lies within the file up to IEND. The decoder sees only the chunks its
// pixels need, the image data gathered into one chunk; text, profiles, animation
// frames and private chunks never reach it. The image data must fit what the
// header's size needs, compressed and inflated.
std::optional<CheckedPicture> checkPng(const QByteArray &data, QSize wanted)
{
    static constexpr QByteArrayView Kept[] = {"IHDR", "PLTE", "tRNS"};
    CheckedPicture checked{"png", {}, 1, {}};
    QByteArray kept;     // the kept chunks before the image data
    std::vector<QByteArrayView> idat; // every IDAT's body, in order
    qint64 idatBytes = 0;
    int depth = 0, colourType = 0;
    bool interlaced = false;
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
            interlaced = body[12] != 0;
        }
        if (type == "IEND")
            break;
        if (type == "IDAT") {
            idat.push_back(body);
            idatBytes += body.size();
        } else if (type == "eXIf") {
            checked.orientation = exifOrientation(body);
        } else if (idat.empty() && std::find(std::begin(Kept), std::end(Kept), type) != std::end(Kept)) {
            kept += data.mid(at, 12 + qsizetype(length));
        }
        at += 12 + qsizetype(length);
    }
    if (at + 12 > data.size() || QByteArrayView(data.constData() + at + 4, 4) != "IEND")
        return std::nullopt;
    const QSize stored = checked.size;
    checked.size = shownSize(stored, checked.orientation);
    if (checked.size != wanted)
        return checked;
    const qint64 raw = pngRawBytes(stored, depth, colourType, interlaced);
    if (raw == 0 || idatBytes > deflateBound(raw))
        return std::nullopt;
    QByteArray pixels;
    pixels.reserve(idatBytes);
    for (const QByteArrayView body : idat)
        pixels += body;
    if (!inflatesWithin(pixels, raw))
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

// Every segment fits in the file, a frame header gives the size, the scans are few,
// and the end-of-image marker closes the file's last scan.
std::optional<CheckedPicture> checkJpeg(const QByteArray &data, QSize wanted)
{
    CheckedPicture checked{"jpeg", {}, 1, {}};
    QByteArray kept = data.left(2);
    QByteArray profile;
    qsizetype profileAt = -1; // where the profile stood among the kept segments
    bool exifRead = false;
    int scans = 0;
    qsizetype at = 2;
    while (at + 2 <= data.size()) {
        if (quint8(data[at]) != 0xff)
            return std::nullopt;
        const quint8 marker = quint8(data[at + 1]);
        if (marker == 0xff) { // fill byte
            ++at;
            continue;
        }
        if (marker == 0xd9) {
            if (!checked.size.isValid() || scans == 0)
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
        const bool frame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (frame && length >= 8)
            checked.size = QSize(be16(data, at + 7), be16(data, at + 5));
        if (marker == 0xe1 && !exifRead && body.startsWith(QByteArrayView("Exif\0\0", 6))) {
            checked.orientation = exifOrientation(body.sliced(6));
            exifRead = true;
        }
        const bool application = (marker >= 0xe0 && marker <= 0xef) || marker == 0xfe;
        if (marker == 0xe2 && colourSegment(marker, body)) {
            if (profileAt < 0)
                profileAt = kept.size();
            profile += segment;
        }
        else if (!application || colourSegment(marker, body))
            kept += segment;
        at += 2 + length;
        if (marker == 0xda) {
            if (++scans > MaxJpegScans || !checked.size.isValid())
                return std::nullopt;
            // Entropy-coded data runs to the next marker; FF 00 and restart markers
            // belong to it.
            const qsizetype start = at;
            while (at + 1 < data.size() &&
                   !(quint8(data[at]) == 0xff && quint8(data[at + 1]) != 0 &&
                     (quint8(data[at + 1]) < 0xd0 || quint8(data[at + 1]) > 0xd7)))
                ++at;
            if (at + 1 >= data.size())
                return std::nullopt;
            if (shownSize(checked.size, checked.orientation) == wanted)
                kept += QByteArrayView(data.constData() + start, at - start);
        }
    }
    return std::nullopt;
}

// --- BMP ---------------------------------------------------------------------------

// Run-length bitmap data: runs, deltas and literal runs up to the end-of-bitmap
// mark, which must come after the last row.
bool bmpRunsAreWhole(const QByteArray &data, qsizetype at, qint64 height, bool fourBit)
{
    qint64 row = 0;
    while (at + 2 <= data.size()) {
        const quint8 count = quint8(data[at]);
        const quint8 code = quint8(data[at + 1]);
        at += 2;
        if (count > 0)
            continue;
        if (code == 0) {
            ++row;
        } else if (code == 1) {
            return row >= height - 1;
        } else if (code == 2) {
            if (at + 2 > data.size())
                return false;
            row += quint8(data[at + 1]);
            at += 2;
        } else {
            const qsizetype bytes = fourBit ? (code + 1) / 2 : code;
            at += (bytes + 1) / 2 * 2;
        }
    }
    return false;
}

// A header of a known kind with sane fields, and every row it announces.
std::optional<CheckedPicture> checkBmp(const QByteArray &data, QSize wanted)
{
    if (data.size() < 26)
        return std::nullopt;
    const quint32 pixelsAt = le32(data, 10);
    const quint32 headerSize = le32(data, 14);
    qint64 width = 0;
    qint64 height = 0;
    quint16 bits = 0;
    quint32 compression = 0;
    if (headerSize == 12) { // the old OS/2 header
        width = le16(data, 18);
        height = le16(data, 20);
        bits = le16(data, 24);
    } else if (headerSize >= 40 && data.size() >= 54) {
        width = qint32(le32(data, 18));
        height = qAbs(qint64(qint32(le32(data, 22))));
        bits = le16(data, 28);
        compression = le32(data, 30);
    } else {
        return std::nullopt;
    }
    if (width <= 0 || height <= 0 || pixelsAt > quint32(data.size()) || pixelsAt < 14 + headerSize)
        return std::nullopt;
    const QSize size = clampedSize(width, height);
    const CheckedPicture checked{"bmp", size, 1, size == wanted ? data : QByteArray()};
    if (compression == 1 && bits == 8)
        return bmpRunsAreWhole(data, pixelsAt, height, false) ? std::optional(checked) : std::nullopt;
    if (compression == 2 && bits == 4)
        return bmpRunsAreWhole(data, pixelsAt, height, true) ? std::optional(checked) : std::nullopt;
    const bool knownBits = bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    if (!knownBits || (compression != 0 && !(compression == 3 && (bits == 16 || bits == 32))))
        return std::nullopt;
    const qint64 rowBytes = (width * bits + 31) / 32 * 4;
    // Divided rather than multiplied: the header's numbers may be anything.
    return height <= (data.size() - qint64(pixelsAt)) / rowBytes ? std::optional(checked) : std::nullopt;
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
// has the size of the logical screen and its first frame lies within it. Its LZW data
// is no larger than any picture of that size can need and stands for no more pixels
// than the frame holds; the decoder sees the file up to that frame.
std::optional<CheckedPicture> checkGif(const QByteArray &data, QSize wanted)
{
    if (data.size() < 13)
        return std::nullopt;
    CheckedPicture checked{"gif", QSize(le16(data, 6), le16(data, 8)), 1, {}};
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
        if (left + width > checked.size.width() || top + height > checked.size.height())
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
        if (lzw.size() > lzwBound || lzwPixels(lzw, codeSize, area + 4096) > area + 4096)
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
