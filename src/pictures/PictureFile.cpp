#include "pictures/PictureFile.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QtEndian>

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

// A PNG chunk whose length runs past the end of the file would make the decoder
// reserve that length before it notices; such a file is no picture we read.
bool pngChunkLengthsFit(const QByteArray &data)
{
    static constexpr char Signature[] = "\x89PNG\r\n\x1a\n";
    if (!data.startsWith(QByteArrayView(Signature, 8)))
        return true;
    qsizetype at = 8;
    while (at + 8 <= data.size()) {
        const quint32 length = qFromBigEndian<quint32>(data.constData() + at);
        const qsizetype remaining = data.size() - at - 12;
        if (remaining < 0 || length > static_cast<quint64>(remaining))
            return false;
        if (QByteArrayView(data.constData() + at + 4, 4) == "IEND")
            break;
        at += 12 + static_cast<qsizetype>(length);
    }
    return true;
}

} // namespace

std::optional<QImage> loadPictureFile(const QString &path)
{
    std::optional<QByteArray> data = readRegularFile(path);
    if (!data || data->isEmpty() || !pngChunkLengthsFit(*data))
        return std::nullopt;

    QBuffer buffer(&*data);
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
