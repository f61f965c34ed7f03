#include "pictures/PictureFile.h"

#include "pictures/FormatChecks.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QTransform>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

namespace {

// A 200 x 200 picture is far smaller in any of the formats read; larger files are
// not read at all, which keeps a hostile file's cost to a few megabytes.
constexpr qint64 MaxFileBytes = 16 * 1024 * 1024;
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

// Every index of a palette picture names a colour of its palette. Qt's conversions,
// some of them on its thread pool, look indices up in the palette unchecked.
bool indicesInPalette(const QImage &image)
{
    if (image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB)
        return image.colorCount() >= 2;
    if (image.format() != QImage::Format_Indexed8)
        return true;
    const int colours = image.colorCount();
    for (int y = 0; y < image.height(); ++y) {
        const uchar *row = image.constScanLine(y);
        if (std::any_of(row, row + image.width(), [colours](uchar index) { return index >= colours; }))
            return false;
    }
    return true;
}

// A 16-bit picture with its colour key made transparent, sample for sample.
QImage keyed(const QImage &image, QRgba64 key)
{
    QImage clear = image.convertToFormat(QImage::Format_RGBA64);
    for (int y = 0; y < clear.height(); ++y) {
        auto *row = reinterpret_cast<QRgba64 *>(clear.scanLine(y));
        for (int x = 0; x < clear.width(); ++x)
            if (row[x].red() == key.red() && row[x].green() == key.green() && row[x].blue() == key.blue())
                row[x] = QRgba64::fromRgba64(0, 0, 0, 0);
    }
    return clear;
}

// The picture as a viewer shows it, by its EXIF orientation: mirrored or flipped as
// stored, then turned a quarter clockwise where the orientation says so.
QImage oriented(const QImage &image, int orientation)
{
    // By orientation 1 to 8: mirror (left to right), flip (top to bottom), turn.
    static constexpr struct { bool mirror, flip, turn; } Steps[] = {
        {false, false, false}, {true, false, false}, {true, true, false}, {false, true, false},
        {false, true, true},   {false, false, true}, {true, false, true}, {true, true, true},
    };
    if (orientation < 2 || orientation > 8)
        return image;
    const auto &step = Steps[orientation - 1];
    QImage shown = image.mirrored(step.mirror, step.flip);
    return step.turn ? shown.transformed(QTransform().rotate(90)) : shown;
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
    const std::optional<CheckedPicture> checked = checkPictureData(data, wanted);
    if (!checked || checked->size.isEmpty())
        return {};
    if (checked->size != wanted)
        return {PictureRead::Status::WrongSize, {}, checked->size};
    QImage decoded = decode(checked->forDecoder, checked->decoder);
    if (!indicesInPalette(decoded))
        return {};
    if (checked->colourKey)
        decoded = keyed(decoded, *checked->colourKey);
    const QImage image = oriented(decoded, checked->orientation);
    if (image.size() != wanted)
        return {};
    return {PictureRead::Status::Read, overMatte(image, matte), wanted};
}
