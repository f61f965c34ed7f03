#include "pictures/PictureFile.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

namespace {

// A 200 x 200 picture is far smaller in any of the formats read; larger files are
// not read at all, which keeps a hostile file's cost to a few megabytes.
constexpr qint64 MaxFileBytes = 16 * 1024 * 1024;
// Progressive JPEG files use about ten scans; thousands only slow the decoder down.
constexpr int MaxJpegScans = 256;
// A PNG of 200 x 200 pixels needs a few chunks; millions would only cost time.
constexpr int MaxPngChunks = 4096;
// What a decoder may allocate, in megabytes: a few wanted-size pictures.
constexpr int DecoderBudgetMb = 8;

// Reads a whole regular file without ever blocking on a FIFO or device.
std::optional<QByteArray> readRegularFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    std::optional<QByteArray> bytes;
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size <= MaxFileBytes) {
        QByteArray data(static_cast<qsizetype>(status.st_size), Qt::Uninitialized);
        qsizetype done = 0;
        while (done < data.size()) {
            const ssize_t n = ::read(fd, data.data() + done, static_cast<size_t>(data.size() - done));
            if (n <= 0)
                break;
            done += n;
        }
        data.truncate(done);
        bytes = std::move(data);
    }
    ::close(fd);
    return bytes;
}

// Multi-byte fields; callers have checked that the bytes are there.
quint32 byteAt(const QByteArray &d, qsizetype at) { return quint8(d[at]); }
quint16 be16(const QByteArray &d, qsizetype at) { return quint16(byteAt(d, at) << 8 | byteAt(d, at + 1)); }
quint32 be32(const QByteArray &d, qsizetype at) { return quint32(be16(d, at)) << 16 | be16(d, at + 2); }
quint16 le16(const QByteArray &d, qsizetype at) { return quint16(byteAt(d, at) | byteAt(d, at + 1) << 8); }
quint32 le32(const QByteArray &d, qsizetype at) { return le16(d, at) | quint32(le16(d, at + 2)) << 16; }

// What the structural check of a format hands on: the size from its header and the
// bytes the decoder may see.
struct Checked
{
    QSize size;
    QByteArray forDecoder;
};

// PNG: every chunk lies within the file up to IEND. The decoder sees only the chunks
// its pixels need; text, colour profiles and private chunks never reach it, so none
// can make it inflate or reserve anything.
std::optional<Checked> checkPng(const QByteArray &data)
{
    static constexpr QByteArrayView Kept[] = {"IHDR", "PLTE", "tRNS", "IDAT", "IEND"};
    Checked checked{{}, data.left(8)};
    qsizetype at = 8;
    for (int chunks = 0; chunks < MaxPngChunks && at + 12 <= data.size(); ++chunks) {
        const quint32 length = be32(data, at);
        if (length > quint64(data.size() - at - 12))
            return std::nullopt;
        const QByteArrayView type(data.constData() + at + 4, 4);
        if (chunks == 0) {
            if (type != "IHDR" || length != 13)
                return std::nullopt;
            checked.size = QSize(int(qMin<quint32>(be32(data, at + 8), 1 << 30)),
                                 int(qMin<quint32>(be32(data, at + 12), 1 << 30)));
        }
        if (std::find(std::begin(Kept), std::end(Kept), type) != std::end(Kept))
            checked.forDecoder += data.mid(at, 12 + qsizetype(length));
        if (type == "IEND")
            return checked;
        at += 12 + qsizetype(length);
    }
    return std::nullopt;
}

// JPEG: every segment fits in the file, a frame header gives the size, the scans
// are few, and the end-of-image marker closes the file's last scan.
std::optional<Checked> checkJpeg(const QByteArray &data)
{
    QSize size;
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
        if (marker == 0xd9)
            return size.isValid() && scans > 0 ? std::optional(Checked{size, data}) : std::nullopt;
        if (at + 4 > data.size())
            return std::nullopt;
        const qsizetype length = be16(data, at + 2);
        if (length < 2 || at + 2 + length > data.size())
            return std::nullopt;
        const bool frame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (frame && length >= 8)
            size = QSize(be16(data, at + 7), be16(data, at + 5));
        at += 2 + length;
        if (marker == 0xda) {
            if (++scans > MaxJpegScans || !size.isValid())
                return std::nullopt;
            // Entropy-coded data runs to the next marker; FF 00 and restart markers
            // belong to it.
            while (at + 1 < data.size() &&
                   !(quint8(data[at]) == 0xff && quint8(data[at + 1]) != 0 &&
                     (quint8(data[at + 1]) < 0xd0 || quint8(data[at + 1]) > 0xd7)))
                ++at;
            if (at + 1 >= data.size())
                return std::nullopt;
        }
    }
    return std::nullopt;
}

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

// BMP: a header of a known kind with sane fields, and every row it announces.
std::optional<Checked> checkBmp(const QByteArray &data)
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
    const Checked checked{QSize(int(qMin<qint64>(width, 1 << 30)), int(qMin<qint64>(height, 1 << 30))), data};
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

// GIF: the blocks up to the end of the first image's data are all in the file. The
// picture has the size of the logical screen.
std::optional<Checked> checkGif(const QByteArray &data)
{
    if (data.size() < 13)
        return std::nullopt;
    const Checked checked{QSize(le16(data, 6), le16(data, 8)), data};
    const auto colourTable = [](quint8 flags) { return (flags & 0x80) ? 3 * (2 << (flags & 7)) : 0; };
    qsizetype at = 13 + colourTable(quint8(data[10]));
    const auto skipSubBlocks = [&](qsizetype from) -> qsizetype {
        while (from < data.size()) {
            const quint8 n = quint8(data[from]);
            if (n == 0)
                return from + 1;
            from += 1 + n;
        }
        return -1;
    };
    while (at >= 0 && at < data.size()) {
        const quint8 block = quint8(data[at]);
        if (block == 0x21 && at + 2 <= data.size()) {
            at = skipSubBlocks(at + 2);
        } else if (block == 0x2c && at + 10 <= data.size()) {
            at += 10 + colourTable(quint8(data[at + 9])) + 1; // descriptor, table, code size
            return at <= data.size() && skipSubBlocks(at) > 0 ? std::optional(checked) : std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

struct Format
{
    QByteArrayView signature;
    const char *decoder;
    std::optional<Checked> (*check)(const QByteArray &);
};

constexpr Format Formats[] = {
    {"\x89PNG\r\n\x1a\n", "png", checkPng},
    {"\xff\xd8", "jpeg", checkJpeg},
    {"BM", "bmp", checkBmp},
    {"GIF87a", "gif", checkGif},
    {"GIF89a", "gif", checkGif},
};

// Decoders report a picture cut short only as a warning (libjpeg's "Premature end
// of JPEG file"); while one decodes, any warning it gives marks the picture damaged.
class DecoderWarnings
{
public:
    DecoderWarnings() : previous_(qInstallMessageHandler(&DecoderWarnings::note)) { heard() = false; }
    ~DecoderWarnings() { qInstallMessageHandler(previous_); }
    DecoderWarnings(const DecoderWarnings &) = delete;
    DecoderWarnings &operator=(const DecoderWarnings &) = delete;

    bool any() const { return heard(); }

private:
    static bool &heard()
    {
        thread_local bool flag = false;
        return flag;
    }
    static void note(QtMsgType type, const QMessageLogContext &, const QString &)
    {
        heard() = heard() || type == QtWarningMsg || type == QtCriticalMsg;
    }

    QtMessageHandler previous_;
};

QImage decode(const QByteArray &bytes, const char *format)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    reader.setAllocationLimit(DecoderBudgetMb);
    const DecoderWarnings warnings;
    QImage image = reader.read();
    return warnings.any() ? QImage() : image;
}

// Every pixel opaque: what is transparent shows the matte, as it would in a box of
// that back colour.
QImage overMatte(const QImage &image, const QColor &matte)
{
    QImage opaque(image.size(), QImage::Format_RGB32);
    opaque.fill(matte);
    QPainter painter(&opaque);
    painter.drawImage(0, 0, image);
    return opaque;
}

} // namespace

PictureRead readPictureFile(const QString &path, QSize wanted, const QColor &matte)
{
    const std::optional<QByteArray> data = readRegularFile(path);
    return data ? readPictureData(*data, wanted, matte) : PictureRead{};
}

PictureRead readPictureData(const QByteArray &data, QSize wanted, const QColor &matte)
{
    const Format *format = nullptr;
    for (const Format &candidate : Formats)
        if (data.startsWith(candidate.signature))
            format = &candidate;
    if (!format)
        return {};
    const std::optional<Checked> checked = format->check(data);
    if (!checked || checked->size.isEmpty())
        return {};
    if (checked->size != wanted)
        return {PictureRead::Status::WrongSize, {}, checked->size};
    const QImage image = decode(checked->forDecoder, format->decoder);
    if (image.size() != wanted)
        return {};
    return {PictureRead::Status::Read, overMatte(image, matte), wanted};
}
