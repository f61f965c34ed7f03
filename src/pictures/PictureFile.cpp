#include "pictures/PictureFile.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A 200 x 200 picture is far smaller in any format; larger files are not read.
constexpr qint64 MaxFileBytes = 64 * 1024 * 1024;
// Pictures are decoded only up to this many pixels (about 256 MB as 32-bit pixels).
constexpr qint64 MaxPixels = 8192LL * 8192LL;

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

// The checks below look at a file's structure before any decoder sees it. Qt's
// decoders hand back a half-grey picture from a truncated JPEG, BMP or GIF, and its
// PNG decoder reserves whatever a chunk's length claims; a file that fails here
// is no picture we read.

// Multi-byte fields; callers have checked that the bytes are there.
quint32 byteAt(const QByteArray &d, qsizetype at) { return quint8(d[at]); }
quint16 be16(const QByteArray &d, qsizetype at) { return quint16(byteAt(d, at) << 8 | byteAt(d, at + 1)); }
quint32 be32(const QByteArray &d, qsizetype at) { return quint32(be16(d, at)) << 16 | be16(d, at + 2); }
quint16 le16(const QByteArray &d, qsizetype at) { return quint16(byteAt(d, at) | byteAt(d, at + 1) << 8); }
quint32 le32(const QByteArray &d, qsizetype at) { return le16(d, at) | quint32(le16(d, at + 2)) << 16; }

// Every chunk fits in the file, up to IEND.
bool pngIsWhole(const QByteArray &data)
{
    qsizetype at = 8;
    while (at + 12 <= data.size()) {
        const quint32 length = be32(data, at);
        if (length > quint64(data.size() - at - 12))
            return false;
        if (QByteArrayView(data.constData() + at + 4, 4) == "IEND")
            return true;
        at += 12 + qsizetype(length);
    }
    return false;
}

// The segments before the first scan fit in the file, and an end-of-image marker
// follows the scan (entropy-coded data never holds FF D9).
bool jpegIsWhole(const QByteArray &data)
{
    qsizetype at = 2;
    while (at + 4 <= data.size()) {
        if (quint8(data[at]) != 0xff)
            return false;
        const quint8 marker = quint8(data[at + 1]);
        if (marker == 0xff) {
            ++at;
            continue;
        }
        const qsizetype length = be16(data, at + 2);
        if (length < 2 || at + 2 + length > data.size())
            return false;
        if (marker == 0xda)
            return data.indexOf(QByteArrayView("\xff\xd9", 2), at + 2 + length) >= 0;
        at += 2 + length;
    }
    return false;
}

// An uncompressed bitmap holds every row its header announces.
bool bmpIsWhole(const QByteArray &data)
{
    if (data.size() < 54)
        return false;
    const quint32 pixelsAt = le32(data, 10);
    const quint32 headerSize = le32(data, 14);
    if (headerSize < 40)
        return true; // old OS/2 headers: left to the decoder's own checks
    const qint64 width = qint32(le32(data, 18));
    const qint64 height = qAbs(qint64(qint32(le32(data, 22))));
    const quint16 bits = le16(data, 28);
    const quint32 compression = le32(data, 30);
    if (compression != 0 && compression != 3)
        return true; // run-length data has no fixed size
    const qint64 rowBytes = (qAbs(width) * bits + 31) / 32 * 4;
    const qint64 available = qint64(data.size()) - qint64(pixelsAt);
    // Divided rather than multiplied: the header's numbers may be anything.
    return rowBytes > 0 && available >= 0 && height <= available / rowBytes;
}

// The blocks up to the end of the first image's data are all in the file.
bool gifIsWhole(const QByteArray &data)
{
    if (data.size() < 13)
        return false;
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
    while (at < data.size()) {
        const quint8 block = quint8(data[at]);
        if (block == 0x21 && at + 2 <= data.size()) {
            at = skipSubBlocks(at + 2);
        } else if (block == 0x2c && at + 10 <= data.size()) {
            at += 10 + colourTable(quint8(data[at + 9])) + 1; // descriptor, table, code size
            return at <= data.size() && skipSubBlocks(at) > 0;
        } else {
            return false;
        }
        if (at < 0)
            return false;
    }
    return false;
}

bool looksWhole(const QByteArray &data)
{
    if (data.startsWith("\x89PNG\r\n\x1a\n"))
        return pngIsWhole(data);
    if (data.startsWith("\xff\xd8"))
        return jpegIsWhole(data);
    if (data.startsWith("BM"))
        return bmpIsWhole(data);
    if (data.startsWith("GIF87a") || data.startsWith("GIF89a"))
        return gifIsWhole(data);
    return true;
}

} // namespace

std::optional<QImage> loadPictureFile(const QString &path)
{
    const std::optional<QByteArray> data = readRegularFile(path);
    return data ? loadPictureData(*data) : std::nullopt;
}

std::optional<QImage> loadPictureData(const QByteArray &data)
{
    if (data.isEmpty() || !looksWhole(data))
        return std::nullopt;
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(static_cast<int>(MaxPixels * 4 / (1024 * 1024)));
    const QSize size = reader.size();
    if (size.isValid() && static_cast<qint64>(size.width()) * size.height() > MaxPixels)
        return std::nullopt;
    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image.convertToFormat(QImage::Format_RGB32);
}
